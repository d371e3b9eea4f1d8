// `bx-host demo` through the built bundle: besides the input, the output and the picture, it
// renders the output once more with Match on, so that the two can be compared at equal loudness.
#include "HostRun.h"
#include "Levels.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
// The integrated loudness the demo printed on the line that starts with `label`.
double printedLufs (const std::string& out, const std::string& label)
{
    std::smatch m;
    const std::regex line ("  " + label + " (-?[0-9.]+) LUFS");
    return std::regex_search (out, m, line) ? std::stod (m[1]) : 0.0;
}

class Demo : public ::testing::Test
{
protected:
    void TearDown() override { dir.deleteRecursively(); }
    const juce::File dir = juce::File::createTempFile ("bx-host-demo");
};
}

TEST_F (Demo, WritesTheOutputWithMatchOnAtTheInputsLoudness)
{
    const auto run = bxtest::runHost ({ "demo", "--plugin", BX_VST3_BUNDLE_PATH, "--out-dir",
                                        dir.getFullPathName().toStdString(), "--set", "peak=50" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    for (auto name : { "demo-in.wav", "demo-out.wav", "demo-out-matched.wav", "demo.png" })
        EXPECT_TRUE (dir.getChildFile (name).existsAsFile()) << name;

    double rate = 0.0;
    const auto in = bxtest::readWav (dir.getChildFile ("demo-in.wav"), &rate);
    const auto out = bxtest::readWav (dir.getChildFile ("demo-out.wav"));
    const auto matched = bxtest::readWav (dir.getChildFile ("demo-out-matched.wav"));
    ASSERT_EQ (matched.getNumSamples(), in.getNumSamples());

    const double inLufs = bxhost::integratedLoudness (in, rate), outLufs = bxhost::integratedLoudness (out, rate),
                 matchedLufs = bxhost::integratedLoudness (matched, rate);

    // The figures printed are those of the files written.
    EXPECT_NEAR (printedLufs (run.out, "input: "), inLufs, 0.05) << run.out;
    EXPECT_NEAR (printedLufs (run.out, "output:"), outLufs, 0.05) << run.out;
    EXPECT_NEAR (printedLufs (run.out, "output with Match on:"), matchedLufs, 0.05) << run.out;

    // Compressed without makeup, the output is clearly quieter; with Match on it comes back to
    // the input's loudness, within what the match's settling over the first seconds leaves.
    EXPECT_LT (outLufs, inLufs - 3.0);
    EXPECT_NEAR (matchedLufs, inLufs, 1.5);
    EXPECT_GT (bxtest::largestDifference (matched, out), 0.01f);
}
