/*
 * Pins down what a host sees of the processor: its identity, its parameter list and the bus
 * layouts it accepts. Each test builds its own processor, so values set in one cannot reach
 * another. Parameters are looked up by ID through two helpers, one giving the parameter object,
 * which works in normalised 0 to 1 values, and one giving the current value in plain units. Most
 * tests write through the first and check through the second, so the conversion between the two is
 * tested along the way.
 */
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
juce::RangedAudioParameter* param (TarnAudioProcessor& p, const char* id)
{
    return p.ioState().getParameter (id);
}

// Reads the plain value, such as 28 for "peak", not the normalised one. The id must be a
// registered one, since the pointer is dereferenced directly.
float raw (TarnAudioProcessor& p, const char* id)
{
    return p.ioState().getRawParameterValue (id)->load();
}
}

TEST (Processor, IdentityAndCapabilities)
{
    TarnAudioProcessor p;
    EXPECT_EQ (p.getName(), "BX Tarn");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_STREQ (p.ioOutputId(), "outGain");
    EXPECT_TRUE (p.ioHasMatch());
    ASSERT_NE (p.getBypassParameter(), nullptr);
    // Same object, not just an equal value: the host's bypass control and the "bypass" parameter
    // cannot drift apart.
    EXPECT_EQ (p.getBypassParameter(), param (p, "bypass"));

    // Declared after the processor, so the editor is destroyed first, as JUCE requires.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
    EXPECT_GT (editor->getHeight(), 0);
}

TEST (Parameters, TwelveInOrderWithTheirRangesDefaultsAndLabels)
{
    struct Row { const char* id; const char* name; float start, end, step, def; const char* label; const char* text; };
    // The order of the rows is part of the test, because parameter i is compared with row i. The
    // texts carry no unit, which is in the label, and show a decimal only where the step is 0.1.
    const Row rows[] = {
        { "peak", "Peak Reduction", 0, 100, 0.1f, 28, "", "28.0" },
        { "mode", "Mode", 0, 1, 1, 0, "", "Compress" },
        { "emphasis", "Emphasis", 0, 100, 1, 0, "%", "0" },
        { "colour", "Color", 0, 100, 1, 25, "%", "25" },
        { "mix", "Mix", 0, 100, 1, 100, "%", "100" },
        { "inGain", "Input Gain", -24, 24, 0.1f, 0, "dB", "0.0" },
        { "outGain", "Output Gain", -24, 24, 0.1f, 0, "dB", "0.0" },
        { "gainMatch", "Gain Match", 0, 1, 1, 0, "", "Off" },
        { "bypass", "Bypass", 0, 1, 1, 0, "", "Off" },
        { "scFilter", "Sidechain Filter", 20, 1000, 1, 20, "Hz", "20" },
        { "scListen", "Sidechain Listen", 0, 1, 1, 0, "", "Off" },
        { "delta", "Delta", 0, 1, 1, 0, "", "Off" },
    };

    TarnAudioProcessor p;
    const auto& all = p.getParameters();
    // Stops the test on a wrong count, so that the loop below stays inside both lists.
    ASSERT_EQ (all.size(), 12);

    for (int i = 0; i < 12; ++i)
    {
        const auto& r = rows[i];
        auto* rp = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (rp, nullptr);
        SCOPED_TRACE (r.id);
        EXPECT_EQ (rp->getParameterID(), r.id);
        EXPECT_EQ (rp->getVersionHint(), 1);
        EXPECT_EQ (rp->getName (100), r.name);
        EXPECT_EQ (rp->getLabel(), r.label);
        EXPECT_FLOAT_EQ (rp->getNormalisableRange().start, r.start);
        EXPECT_FLOAT_EQ (rp->getNormalisableRange().end, r.end);
        EXPECT_FLOAT_EQ (rp->getNormalisableRange().interval, r.step);
        // Nothing has been set on this processor yet, so the current value is the default.
        EXPECT_FLOAT_EQ (raw (p, r.id), r.def);
        EXPECT_EQ (rp->getCurrentValueAsText(), r.text);
        EXPECT_TRUE (rp->isAutomatable());
        EXPECT_FALSE (rp->isMetaParameter());
    }
}

TEST (Parameters, SidechainFilterPutsOneHundredTwentyHertzAtMidTravel)
{
    // JUCE raises the linear proportion to the power of the skew. 120 Hz lies at 100 / 980 = 0.102
    // of the range, and 0.102^0.304 = 0.5, hence a skew of about 0.304.
    const double skew = std::log (0.5) / std::log ((120.0 - 20.0) / (1000.0 - 20.0));
    TarnAudioProcessor p;
    auto* sc = param (p, "scFilter");
    EXPECT_NEAR (sc->getNormalisableRange().skew, skew, 1e-6);
    sc->setValueNotifyingHost (0.5f);
    EXPECT_NEAR (raw (p, "scFilter"), 120.0f, 1.0f);
}

TEST (Parameters, ValuesAreSnappedToTheStepAndClampedToTheRange)
{
    TarnAudioProcessor p;
    // Takes a plain value and goes through the normalised one, the way a host sets it.
    auto set = [&] (const char* id, float plain) {
        auto* rp = param (p, id);
        rp->setValueNotifyingHost (rp->convertTo0to1 (plain));
    };

    // The step is 0.1, so 33.33 lands on 33.3.
    set ("peak", 33.33f);
    EXPECT_NEAR (raw (p, "peak"), 33.3f, 1e-4f);
    set ("inGain", -30.0f);
    EXPECT_FLOAT_EQ (raw (p, "inGain"), -24.0f);

    auto* mode = param (p, "mode");
    mode->setValueNotifyingHost (mode->getValueForText ("Limit"));
    EXPECT_FLOAT_EQ (raw (p, "mode"), 1.0f);
}

// Main input and output must match and be mono or stereo; the sidechain may be absent, disabled,
// mono or stereo, whatever the main width.
TEST (BusLayouts, AcceptsMonoAndStereoWithAnyUsableSidechain)
{
    using Set = juce::AudioChannelSet;
    // A side of nullopt adds no sidechain bus at all, while disabled() adds one without channels.
    // Both have to be accepted.
    const struct { Set in, out; std::optional<Set> side; bool accepted; } cases[] = {
        { Set::mono(), Set::mono(), Set::disabled(), true },
        { Set::mono(), Set::mono(), Set::mono(), true },
        { Set::mono(), Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::stereo(), Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), std::nullopt, true },
        { Set::stereo(), Set::mono(), Set::disabled(), false },
        { Set::mono(), Set::stereo(), Set::disabled(), false },
        { Set::createLCR(), Set::createLCR(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), Set::disabled(), false },
        { Set::disabled(), Set::stereo(), Set::disabled(), false },
        { Set::stereo(), Set::stereo(), Set::createLCR(), false },
    };

    TarnAudioProcessor p;

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        // The order of adding sets the bus index: main input first, sidechain second.
        if (c.side)
            layout.inputBuses.add (*c.side);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " / " << c.out.getDescription();
    }
}
