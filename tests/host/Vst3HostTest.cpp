/*
 * Loads the built VST3 bundle as a host would and checks it through JUCE's plug-in instance
 * interface. The fixture loads a new instance for each test, so changes to parameters, layout and
 * state don't carry over between them. The tests read identity and parameters, try bus layouts,
 * pass state from one instance to another and run audio. The audio tests set any layout they need
 * first, then call prepareToPlay before processBlock and releaseResources at the end. Sidechain
 * channels follow the main ones in the same buffer, and the output replaces the input there.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Set = juce::AudioChannelSet;

// The main set serves as both input and output, and the sidechain is always the second input bus;
// a disabled set keeps that bus in the list but switched off.
juce::AudioProcessor::BusesLayout layoutOf (Set main, Set side)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (main);
    layout.inputBuses.add (side);
    layout.outputBuses.add (main);
    return layout;
}

float rms (const juce::AudioBuffer<float>& b, int ch, int start, int n)
{
    return b.getRMSLevel (ch, start, n);
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

class Vst3Host : public ::testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so the tests can use plugin
    // without a null check.
    void SetUp() override
    {
        ASSERT_TRUE (bxtest::bundle().isDirectory()) << bxtest::bundle().getFullPathName();
        plugin = bxtest::loadBundle();
        ASSERT_NE (plugin, nullptr);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
}

TEST_F (Vst3Host, IdentityAsTheHostSeesIt)
{
    const auto d = plugin->getPluginDescription();
    EXPECT_EQ (d.name, "BX Tarn Comp");
    EXPECT_EQ (d.manufacturerName, "Brindle Audio");
    EXPECT_EQ (d.version, "1.2.9");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.category.startsWith ("Fx"));
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_F (Vst3Host, TwelveParametersWithTheHostsBypassFlagged)
{
    const char* names[] = { "Peak Reduction", "Mode", "Emphasis", "Color", "Mix", "Input Gain", "Output Gain",
                            "Gain Match", "Bypass", "Sidechain Filter", "Sidechain Listen", "Delta" };
    // Values on the host's 0 to 1 scale: a Peak Reduction of 28 out of 100 is 0.28, and both gains
    // start in the middle.
    const float defaults[] = { 28.0f / 100, 0, 0, 0.25f, 1, 0.5f, 0.5f, 0, 0, 0, 0, 0 };

    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), 12);

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (params[i]->getName (100), names[i]);
        EXPECT_NEAR (params[i]->getValue(), defaults[i], 1e-4f) << names[i];
    }

    EXPECT_EQ (params[0]->getText (params[0]->getValue(), 16), "28.0");
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter()->getName (100), "Bypass");

    // Set through the bypass pointer and read back at index 8, which shows that both are the same
    // parameter.
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
    EXPECT_EQ (params[8]->getValue(), 1.0f);
}

TEST_F (Vst3Host, AcceptsAndRefusesBusLayouts)
{
    const struct { Set main, side; bool accepted; } cases[] = {
        { Set::stereo(), Set::disabled(), true }, { Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },   { Set::mono(), Set::disabled(), true },
        { Set::mono(), Set::mono(), true },       { Set::mono(), Set::stereo(), true },
        { Set::create5point1(), Set::disabled(), false }, { Set::stereo(), Set::createLCR(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (plugin->setBusesLayout (layoutOf (c.main, c.side)), c.accepted)
            << c.main.getDescription() << " + " << c.side.getDescription();

    auto stereoToMono = layoutOf (Set::stereo(), Set::disabled());
    // Only the output changes, so the layout is refused for the mismatch: stereo and mono are each
    // accepted above when input and output agree.
    stereoToMono.outputBuses.getReference (0) = Set::mono();
    EXPECT_FALSE (plugin->setBusesLayout (stereoToMono));
}

TEST_F (Vst3Host, StateSavedThroughTheHostRestoresIntoASecondInstance)
{
    plugin->getParameters()[0]->setValueNotifyingHost (0.614f);
    plugin->getParameters()[1]->setValueNotifyingHost (1.0f);
    plugin->getParameters()[5]->setValueNotifyingHost (0.3f);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    auto second = bxtest::loadBundle();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    for (int i : { 0, 1, 5 })
        EXPECT_NEAR (second->getParameters()[i]->getValue(), plugin->getParameters()[i]->getValue(), 1e-6f);

    juce::MemoryBlock again;
    second->getStateInformation (again);
    // Compares the bytes, so saving, restoring and saving again must reproduce the state exactly,
    // not just within the tolerance above.
    EXPECT_EQ (again, saved);

    // A broken block through the host changes nothing.
    const char junk[] = "VC2!\x10\x00\x00\x00<STATE><PARAM id";
    // The length after the tag is 16, exactly the characters that follow, so the header fits and
    // it is the XML that breaks off inside an element.
    second->setStateInformation (junk, (int) sizeof (junk));
    juce::MemoryBlock afterJunk;
    second->getStateInformation (afterJunk);
    EXPECT_EQ (afterJunk, saved);
}

TEST_F (Vst3Host, ProcessesMainAudioWithTheSidechainBusEnabled)
{
    ASSERT_TRUE (plugin->setBusesLayout (layoutOf (Set::stereo(), Set::stereo())));
    plugin->prepareToPlay (48000.0, 512);

    // A quiet tone on the main bus; the sidechain first silent, then loud.
    auto run = [&] (float sideLevel) {
        juce::AudioBuffer<float> buffer (4, 512);
        juce::MidiBuffer midi;
        float lastRms = 0.0f;

        // 100 blocks are 51200 samples, about 1.07 s; only the last block's level is returned, so
        // the compressor has time to settle.
        for (int block = 0; block < 100; ++block)
        {
            for (int i = 0; i < 512; ++i)
            {
                const float s = 0.05f * std::sin (0.0575f * (float) (block * 512 + i));
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
                buffer.setSample (2, i, sideLevel * std::sin (0.03f * (float) i));
                buffer.setSample (3, i, sideLevel * std::sin (0.03f * (float) i));
            }

            plugin->processBlock (buffer, midi);
            EXPECT_TRUE (allFinite (buffer));
            lastRms = rms (buffer, 0, 0, 512);
        }
        return lastRms;
    };

    const float inputRms = 0.05f / std::sqrt (2.0f);
    // The plug-in isn't prepared again between the two runs, so the silent one comes first; gain
    // reduction left by the loud sidechain could lower it.
    EXPECT_NEAR (run (0.0f), inputRms, inputRms * 0.05f);   // the tone is far below the threshold
    EXPECT_LT (run (1.0f), inputRms * 0.5f);                  // the loud sidechain pulls it down
    plugin->releaseResources();
}

TEST_F (Vst3Host, SurvivesManyPreparationsRatesAndBlockSizes)
{
    ASSERT_TRUE (plugin->setBusesLayout (layoutOf (Set::stereo(), Set::mono())));
    juce::Random random (7);
    juce::MidiBuffer midi;

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int maxBlock : { 1, 64, 512, 4096 })
        {
            plugin->prepareToPlay (rate, maxBlock);

            for (int size : { 0, 1, 2, 3, 17, 64, 127, 511, 512, 1024, 4096 })
            {
                // prepareToPlay announced the largest block to expect, so bigger sizes are
                // skipped: with a maximum of 64, the sizes 0, 1, 2, 3, 17 and 64 run.
                if (size > maxBlock)
                    continue;

                juce::AudioBuffer<float> buffer (3, size);
                for (int ch = 0; ch < 3; ++ch)
                    for (int i = 0; i < size; ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

                plugin->processBlock (buffer, midi);
                ASSERT_TRUE (allFinite (buffer)) << rate << " Hz, block " << size;
            }

            juce::AudioBuffer<float> silence (3, maxBlock);
            silence.clear();
            plugin->processBlock (silence, midi);
            EXPECT_TRUE (allFinite (silence));
        }
    }

    plugin->releaseResources();
}

TEST_F (Vst3Host, ParameterChangesFromAnotherThreadWhileProcessing)
{
    plugin->prepareToPlay (48000.0, 256);
    std::atomic<bool> done { false };

    std::thread automation ([&] {
        juce::Random random (3);
        while (! done.load())
            for (auto* p : plugin->getParameters())
                p->setValueNotifyingHost (random.nextFloat());
    });

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Gathered in a flag because a fatal assertion inside the loop would return while the thread
    // is still joinable, and destroying such a std::thread ends the program.
    bool finite = true;

    for (int block = 0; block < 2000; ++block)
    {
        for (int i = 0; i < 256; ++i)
        {
            const float s = 0.5f * std::sin (0.01f * (float) (block * 256 + i));
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }

        plugin->processBlock (buffer, midi);
        finite = finite && allFinite (buffer);
    }

    // Has to come before join(), as the thread loops until it sees the flag. Joining here also
    // keeps the locals it captured by reference alive while it runs.
    done = true;
    automation.join();
    EXPECT_TRUE (finite);
    plugin->releaseResources();
}
