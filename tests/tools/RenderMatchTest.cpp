// bx-host renders through the built VST3 bundle what TarnAudioProcessor, driven directly in
// this process, renders from the same input with the same settings.
#include "HostRun.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace
{
// A value as bx-host is given it, and the same value as a plain number for the processor.
struct Setting
{
    std::string hostKey, hostValue;
    juce::String id;
    float plain;
};

struct Case
{
    const char* name;
    int mainChannels, sideChannels;
    double rate;
    int block;
    std::vector<Setting> settings;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

// Sample-for-sample equality up to float rounding.
constexpr float tolerance = 1.0e-6f;

juce::AudioChannelSet setFor (int channels)
{
    return channels == 0 ? juce::AudioChannelSet::disabled()
                         : channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
}

juce::AudioBuffer<float> renderDirect (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* side,
                                       double rate, int block, const std::vector<Setting>& settings)
{
    TarnAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setFor (main.getNumChannels()));
    layout.inputBuses.add (setFor (side != nullptr ? side->getNumChannels() : 0));
    layout.outputBuses.add (setFor (main.getNumChannels()));
    EXPECT_TRUE (processor.setBusesLayout (layout));

    processor.setNonRealtime (true);
    processor.prepareToPlay (rate, block);

    for (const auto& s : settings)
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == s.id)
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (s.plain));

    const int mainChannels = main.getNumChannels();
    const int sideChannels = side != nullptr ? side->getNumChannels() : 0;
    juce::AudioBuffer<float> out (mainChannels, main.getNumSamples());
    juce::MidiBuffer midi;

    for (int start = 0; start < main.getNumSamples(); start += block)
    {
        const int n = std::min (block, main.getNumSamples() - start);
        juce::AudioBuffer<float> buffer (mainChannels + sideChannels, n);
        for (int ch = 0; ch < mainChannels; ++ch)
            buffer.copyFrom (ch, 0, main, ch, start, n);
        for (int ch = 0; ch < sideChannels; ++ch)
            buffer.copyFrom (mainChannels + ch, 0, *side, ch, start, n);

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < mainChannels; ++ch)
            out.copyFrom (ch, start, buffer, ch, 0, n);
    }
    return out;
}

// JUCE's VST3 wrapper follows the plug-in's block with data of its own: an int64 zero, its
// private data (empty while the plug-in has a bypass parameter of its own), that data's size as
// an int64, then this marker. It reads a block without the marker as the plug-in's alone.
const juce::String vst3Marker ("JUCEPrivateData");

// Splits a VST3 component block into the plug-in's own block and what the wrapper appended.
std::pair<juce::MemoryBlock, juce::MemoryBlock> splitVst3Block (const juce::MemoryBlock& block)
{
    const auto size = block.getSize();
    const auto markerSize = (size_t) vst3Marker.length();
    const auto* bytes = static_cast<const char*> (block.getData());
    if (size < markerSize + 16 || juce::String (bytes + size - markerSize, markerSize) != vst3Marker)
        return { block, {} };

    const auto privateSize = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + size - markerSize - 8);
    if (privateSize > size - markerSize - 16)
        return { block, {} };

    const auto own = size - markerSize - 16 - privateSize;
    return { juce::MemoryBlock (bytes, own), juce::MemoryBlock (bytes + own, size - own) };
}

// Where each format's state file holds the plug-in's block as MemoryBlock base64 text: JUCE's
// VST3 hosting writes it in the IComponent element of XML behind a "VC2!" header that counts
// the XML's bytes; the LV2 wrapper stores it as the StateString property in Turtle.
const juce::String lv2Key ("StateString> \""), quote ("\"");

bool isVst3 (const std::string& plugin) { return plugin == BX_VST3_BUNDLE_PATH; }

std::unique_ptr<juce::XmlElement> readVst3State (const juce::File& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
    auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    EXPECT_TRUE (xml != nullptr && xml->getChildByName ("IComponent") != nullptr) << file.getFullPathName();
    return xml;
}

juce::MemoryBlock decode (const juce::String& base64)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (block.fromBase64Encoding (base64)) << base64;
    return block;
}

// The plug-in's own block in a state file, without the VST3 wrapper's data.
juce::MemoryBlock ownBlock (const juce::File& file, const std::string& plugin)
{
    if (isVst3 (plugin))
    {
        const auto xml = readVst3State (file);
        return xml == nullptr ? juce::MemoryBlock() : splitVst3Block (decode (xml->getChildElementAllSubText ("IComponent", {}))).first;
    }

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains (lv2Key)) << text;
    return decode (text.fromFirstOccurrenceOf (lv2Key, false, false).upToFirstOccurrenceOf (quote, false, false));
}

// Puts `own` in place of the plug-in's block in a state file; a VST3 file keeps its wrapper's data.
void replaceOwnBlock (const juce::File& file, const std::string& plugin, const juce::MemoryBlock& own)
{
    if (isVst3 (plugin))
    {
        const auto xml = readVst3State (file);
        if (xml == nullptr)
            return;
        auto* component = xml->getChildByName ("IComponent");
        auto block = own;
        const auto wrapperData = splitVst3Block (decode (component->getAllSubText())).second;
        block.append (wrapperData.getData(), wrapperData.getSize());
        component->deleteAllTextElements();
        component->addTextElement (block.toBase64Encoding());

        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (*xml, data);
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
        return;
    }

    const auto text = file.loadFileAsString();
    const auto start = text.indexOf (lv2Key) + lv2Key.length();
    const auto end = text.indexOf (start, quote);
    ASSERT_TRUE (start >= lv2Key.length() && end > start) << text;
    // nullptr keeps the file's line endings (replaceWithText would write CRLF).
    EXPECT_TRUE (file.replaceWithText (text.replaceSection (start, end - start, own.toBase64Encoding()), false, false, nullptr));
}

class BxHostRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (juce::File (BX_VST3_BUNDLE_PATH).isDirectory());
        folder = juce::File::createTempFile ("bx-host-render");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const char* name) const { return folder.getChildFile (name); }

    // Renders `main` (and `side`) with bx-host; the extra words follow --in/--out.
    juce::AudioBuffer<float> renderWithHost (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* side,
                                             double rate, std::vector<std::string> extra, bxtest::HostRun* run = nullptr,
                                             const std::string& plugin = BX_VST3_BUNDLE_PATH)
    {
        bxtest::writeWav (file ("in.wav"), main, rate);
        std::vector<std::string> args { "render", plugin, "--in", file ("in.wav").getFullPathName().toStdString(),
                                        "--out", file ("out.wav").getFullPathName().toStdString() };
        if (side != nullptr)
        {
            bxtest::writeWav (file ("side.wav"), *side, rate);
            args.insert (args.end(), { "--sidechain", file ("side.wav").getFullPathName().toStdString() });
        }
        args.insert (args.end(), extra.begin(), extra.end());

        const auto result = bxtest::runHost (args);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        if (run != nullptr)
            *run = result;

        double outRate = 0.0;
        auto out = bxtest::readWav (file ("out.wav"), &outRate);
        EXPECT_EQ (outRate, rate);
        return out;
    }

    juce::File folder;
};

class BxHostRenderCases : public BxHostRender, public ::testing::WithParamInterface<Case> {};
}

TEST_P (BxHostRenderCases, MatchesTheProcessorDrivenDirectly)
{
    const auto& c = GetParam();

    // Without a sidechain the main signal itself steps through the threshold; with one, a quiet
    // main signal is pulled down only by the loud key.
    const auto main = c.sideChannels == 0
                          ? bxtest::steppedSine (c.mainChannels, c.rate, 1000.0, { 0.05f, 0.7f, 0.2f, 0.9f }, 0.3)
                          : bxtest::steppedSine (c.mainChannels, c.rate, 1000.0, { 0.03f, 0.03f, 0.03f, 0.03f }, 0.3);
    const auto side = bxtest::bursts (c.sideChannels, c.rate, main.getNumSamples() / c.rate);

    std::vector<std::string> extra { "--block", std::to_string (c.block) };
    for (const auto& s : c.settings)
        extra.insert (extra.end(), { "--set", s.hostKey + "=" + s.hostValue });

    const auto* sidePtr = c.sideChannels > 0 ? &side : nullptr;
    const auto direct = renderDirect (main, sidePtr, c.rate, c.block, c.settings);

    // The VST3 and the LV2 build, each hosted as a DAW hosts them, render what the processor
    // renders. LV2 has fixed ports (stereo in and out, a stereo sidechain that may stay
    // unconnected), so it takes only the stereo cases.
    const bool lv2Takes = c.mainChannels == 2 && c.sideChannels != 1;
    for (const std::string plugin : { BX_VST3_BUNDLE_PATH, BX_LV2_BUNDLE_PATH })
    {
        if (plugin == BX_LV2_BUNDLE_PATH && ! lv2Takes)
            continue;

        const auto hosted = renderWithHost (main, sidePtr, c.rate, extra, nullptr, plugin);
        ASSERT_EQ (hosted.getNumChannels(), c.mainChannels) << plugin;
        ASSERT_EQ (hosted.getNumSamples(), main.getNumSamples()) << plugin;
        EXPECT_LE (bxtest::largestDifference (hosted, direct), tolerance) << plugin;
    }

    // The case exercises the compressor: it takes at least 1 dB off.
    EXPECT_LT (bxtest::rmsDb (direct), bxtest::rmsDb (main) - 1.0);
}

INSTANTIATE_TEST_SUITE_P (Cases, BxHostRenderCases, ::testing::Values (
    Case { "StereoSine", 2, 0, 48000.0, 512, { { "peak", "60", "peak", 60.0f } } },
    Case { "MonoSineLimitOddBlocks", 1, 0, 44100.0, 100, { { "peak", "70", "peak", 70.0f }, { "mode", "Limit", "mode", 1.0f } } },
    Case { "MonoSidechainOnStereo", 2, 1, 48000.0, 256, { { "peak", "60", "peak", 60.0f }, { "scFilter", "150", "scFilter", 150.0f } } },
    Case { "StereoSidechainOnMono", 1, 2, 48000.0, 512, { { "peak", "55", "peak", 55.0f }, { "Input Gain", "-3dB", "inGain", -3.0f } } },
    Case { "StereoSidechainOnStereo", 2, 2, 48000.0, 512, { { "peak", "55", "peak", 55.0f }, { "scFilter", "90", "scFilter", 90.0f } } }),
    [] (const auto& tested) { return std::string (tested.param.name); });

TEST_F (BxHostRender, SavedStateCarriesTheSettingsToTheNextRender)
{
    const auto main = bxtest::steppedSine (2, 48000.0, 700.0, { 0.1f, 0.8f, 0.3f }, 0.3);
    const auto state = file ("tarn.state").getFullPathName().toStdString();
    const auto direct = renderDirect (main, nullptr, 48000.0, 512, { { "", "", "peak", 65.0f }, { "", "", "mode", 1.0f } });

    for (const std::string plugin : { BX_VST3_BUNDLE_PATH, BX_LV2_BUNDLE_PATH })
    {
        renderWithHost (main, nullptr, 48000.0, { "--set", "peak=65", "--set", "mode=1", "--save-state", state }, nullptr, plugin);
        const auto restored = renderWithHost (main, nullptr, 48000.0, { "--state", state }, nullptr, plugin);
        EXPECT_LE (bxtest::largestDifference (restored, direct), tolerance) << plugin;
    }
}

TEST_F (BxHostRender, StateSavedInOneFormatRestoresInTheOther)
{
    const auto main = bxtest::steppedSine (2, 48000.0, 700.0, { 0.1f, 0.8f, 0.3f }, 0.3);
    const auto direct = renderDirect (main, nullptr, 48000.0, 512, { { "", "", "peak", 65.0f }, { "", "", "mode", 1.0f } });
    const std::string vst3 = BX_VST3_BUNDLE_PATH, lv2 = BX_LV2_BUNDLE_PATH;

    // Each format saves the settings, and the defaults into a file that will carry the other
    // format's block: rendering at the defaults differs, so only that block can make it match.
    std::map<std::string, juce::File> withSettings, atDefaults;
    for (const auto& plugin : { vst3, lv2 })
    {
        const auto tag = isVst3 (plugin) ? std::string ("vst3") : std::string ("lv2");
        withSettings[plugin] = file ((tag + "-set.state").c_str());
        atDefaults[plugin] = file ((tag + "-default.state").c_str());
        renderWithHost (main, nullptr, 48000.0, { "--set", "peak=65", "--set", "mode=1", "--save-state",
                                                  withSettings[plugin].getFullPathName().toStdString() }, nullptr, plugin);
        const auto defaults = renderWithHost (main, nullptr, 48000.0, { "--save-state", atDefaults[plugin].getFullPathName().toStdString() },
                                              nullptr, plugin);
        ASSERT_GT (bxtest::largestDifference (defaults, direct), 1.0e-3f) << plugin;
    }

    // Settings mean the same in both formats: the plug-in's own blocks are byte for byte equal.
    const auto vst3Own = ownBlock (withSettings[vst3], vst3), lv2Own = ownBlock (withSettings[lv2], lv2);
    EXPECT_GT (vst3Own.getSize(), 0u);
    EXPECT_EQ (vst3Own.toBase64Encoding().toStdString(), lv2Own.toBase64Encoding().toStdString());

    for (const auto& [from, to] : { std::pair (vst3, lv2), std::pair (lv2, vst3) })
    {
        replaceOwnBlock (atDefaults[to], to, ownBlock (withSettings[from], from));
        const auto restored = renderWithHost (main, nullptr, 48000.0, { "--state", atDefaults[to].getFullPathName().toStdString() },
                                              nullptr, to);
        EXPECT_LE (bxtest::largestDifference (restored, direct), tolerance) << from << " -> " << to;
    }
}

TEST_F (BxHostRender, OutOfRangeValueIsClampedWithAWarning)
{
    const auto main = bxtest::steppedSine (2, 48000.0, 1000.0, { 0.1f, 0.8f }, 0.3);
    bxtest::HostRun run;
    const auto hosted = renderWithHost (main, nullptr, 48000.0, { "--set", "peak=150" }, &run);

    EXPECT_NE (run.err.find ("warning"), std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("clamped"), std::string::npos) << run.err;
    const auto direct = renderDirect (main, nullptr, 48000.0, 512, { { "", "", "peak", 100.0f } });
    EXPECT_LE (bxtest::largestDifference (hosted, direct), tolerance);
}
