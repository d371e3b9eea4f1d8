// Bad invocations of bx-host: a non-zero exit with one line of explanation, never a crash, and
// the output file as it was before (here: a file that must keep its bytes), with nothing else
// left in its folder.
#include "HostRun.h"

#include <gtest/gtest.h>

namespace
{
// One row of the table below: a command line and the failure it has to produce.
struct BadCall
{
    // Also used as the test's name suffix, so it must be unique and made of letters and digits.
    const char* name;
    std::vector<std::string> args;   // "@name" stands for a file in the fixture's folder
    // In the table, 1 goes with files, parameters or values that cannot be used, and 2 with a
    // command line that is itself malformed.
    int exitCode;
    // A fragment the error line must contain, which shows that the call failed for the intended
    // reason and not for some other one.
    const char* says;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo (const BadCall& c, std::ostream* os) { *os << c.name; }

// Gives each test a fresh folder of good and bad input files, and remembers its listing so that
// stray files left by a run can be detected.
class BxHostErrors : public ::testing::TestWithParam<BadCall>
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("bx-host-errors");
        // createTempFile only picks an unused name; the folder itself is made here.
        ASSERT_TRUE (folder.createDirectory());

        // Half a second, 24000 frames, of valid stereo. The other WAV files each depart from it in
        // what a case needs: rate, length (12000 frames) or channel count.
        const auto stereo = bxtest::steppedSine (2, 48000.0, 440.0, { 0.5f }, 0.5);
        bxtest::writeWav (folder.getChildFile ("in.wav"), stereo, 48000.0);
        bxtest::writeWav (folder.getChildFile ("sc44k.wav"), bxtest::steppedSine (1, 44100.0, 440.0, { 0.5f }, 0.5), 44100.0);
        bxtest::writeWav (folder.getChildFile ("short.wav"), bxtest::steppedSine (2, 48000.0, 440.0, { 0.5f }, 0.25), 48000.0);
        bxtest::writeWav (folder.getChildFile ("six.wav"), bxtest::steppedSine (6, 48000.0, 440.0, { 0.5f }, 0.5), 48000.0);
        // These exist but have the wrong content, so they reach the checks that come after a
        // missing-file test.
        folder.getChildFile ("junk.wav").replaceWithText ("not audio at all");
        folder.getChildFile ("notes.txt").replaceWithText ("not a plug-in");
        folder.getChildFile ("empty.vst3").createDirectory();
        // Stands for an earlier result. Its text is compared after the run, so even opening it for
        // writing and truncating it would show.
        folder.getChildFile ("out.wav").replaceWithText ("the previous render");

        // Taken last, once every fixture file exists; otherwise the fixture's own files would
        // count as leftovers.
        before = listing();
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Names directly inside the folder, sorted because the order in which a directory is read is
    // not fixed.
    juce::StringArray listing() const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
            names.add (f.getFileName());
        // A second pass collects the dot files that the first one skips, so a hidden temporary
        // file left behind is noticed as well.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    // Turns "@in.wav" into the full path of in.wav in the folder and leaves other words as they
    // are. "@plugin" is tested first, since it would otherwise be taken for a file of that name.
    std::vector<std::string> expand (const std::vector<std::string>& args) const
    {
        std::vector<std::string> out;
        for (const auto& a : args)
            out.push_back (a == "@plugin" ? std::string (BX_VST3_BUNDLE_PATH)
                           : a.rfind ("@", 0) == 0 ? folder.getChildFile (a.substr (1)).getFullPathName().toStdString()
                                                   : a);
        return out;
    }

    juce::File folder;
    juce::StringArray before;
};
}

TEST_P (BxHostErrors, FailsCleanlyWithOneLine)
{
    const auto& c = GetParam();
    const auto run = bxtest::runHost (expand (c.args));

    // runHost reports -1 for a process ended by a signal, so a crash cannot match the expected 1
    // or 2.
    EXPECT_EQ (run.exitCode, c.exitCode) << run.err;
    // This must stop the test: with empty text, find gives npos and size() - 1 wraps round to the
    // same value, so the next check would pass.
    ASSERT_FALSE (run.err.empty());
    // The first newline has to be the last character, which means exactly one line, properly
    // ended.
    EXPECT_EQ (run.err.find ('\n'), run.err.size() - 1) << "more than one line:\n" << run.err;
    EXPECT_NE (run.err.find (c.says), std::string::npos) << run.err;

    EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), "the previous render");
    EXPECT_EQ (listing(), before);
}

// Each row should be wrong in one respect only, so that its message can be tied to one check. Rows
// that get as far as naming an output use the existing out.wav, except where the output path is
// itself the fault.
INSTANTIATE_TEST_SUITE_P (Calls, BxHostErrors, ::testing::Values (
    BadCall { "MissingInput", { "render", "@plugin", "--in", "@missing.wav", "--out", "@out.wav" }, 1, "no such file" },
    BadCall { "InputIsNotAudio", { "render", "@plugin", "--in", "@junk.wav", "--out", "@out.wav" }, 1, "not a WAV" },
    BadCall { "PluginIsAPlainFile", { "render", "@notes.txt", "--in", "@in.wav", "--out", "@out.wav" }, 1, "not a plug-in" },
    BadCall { "PluginBundleIsEmpty", { "render", "@empty.vst3", "--in", "@in.wav", "--out", "@out.wav" }, 1, "not a plug-in" },
    BadCall { "PluginIsMissing", { "render", "@gone.vst3", "--in", "@in.wav", "--out", "@out.wav" }, 1, "no such plug-in" },
    BadCall { "UnknownParameter", { "render", "@plugin", "--in", "@in.wav", "--out", "@out.wav", "--set", "ratio=4" }, 1, "unknown parameter 'ratio'" },
    BadCall { "UnknownChoice", { "render", "@plugin", "--in", "@in.wav", "--out", "@out.wav", "--set", "mode=Loud" }, 1, "'Loud' is not a value of 'Mode'" },
    BadCall { "ValueIsNotANumber", { "render", "@plugin", "--in", "@in.wav", "--out", "@out.wav", "--set", "peak=lots" }, 1, "not a value of 'Peak Reduction'" },
    BadCall { "SidechainAtAnotherRate", { "render", "@plugin", "--in", "@in.wav", "--sidechain", "@sc44k.wav", "--out", "@out.wav" }, 1, "44100 Hz" },
    BadCall { "SidechainShorter", { "render", "@plugin", "--in", "@in.wav", "--sidechain", "@short.wav", "--out", "@out.wav" }, 1, "shorter than the input" },
    BadCall { "SidechainIsMissing", { "render", "@plugin", "--in", "@in.wav", "--sidechain", "@none.wav", "--out", "@out.wav" }, 1, "sidechain file" },
    BadCall { "SixChannelInput", { "render", "@plugin", "--in", "@six.wav", "--out", "@out.wav" }, 1, "does not take 6-channel audio" },
    BadCall { "SixChannelSidechain", { "render", "@plugin", "--in", "@in.wav", "--sidechain", "@six.wav", "--out", "@out.wav" }, 1, "6-channel sidechain" },
    BadCall { "StateFileMissing", { "render", "@plugin", "--in", "@in.wav", "--out", "@out.wav", "--state", "@none.state" }, 1, "state file" },
    BadCall { "OutputFolderMissing", { "render", "@plugin", "--in", "@in.wav", "--out", "@nowhere/out.wav" }, 1, "does not exist" },
    BadCall { "NoOutputGiven", { "render", "@plugin", "--in", "@in.wav" }, 2, "needs --out" },
    BadCall { "BlockOfZero", { "render", "@plugin", "--in", "@in.wav", "--out", "@out.wav", "--block", "0" }, 2, "--block" },
    BadCall { "SetWithoutValue", { "render", "@plugin", "--in", "@in.wav", "--out", "@out.wav", "--set", "peak" }, 2, "ID=VALUE" },
    BadCall { "UnknownOption", { "render", "@plugin", "--in", "@in.wav", "--out", "@out.wav", "--loud" }, 2, "'--loud'" },
    BadCall { "UnknownCommand", { "mix", "@plugin" }, 2, "unknown command" }),
    [] (const auto& tested) { return std::string (tested.param.name); });

// JUCE's LV2 host reads ~/.lv2 (here the test's own home) and the system's folders whatever
// bundle is named, and holds one copy of a plug-in: a copy installed there hides the bundle
// named, and bx-host says so instead of finding "nothing to load".
TEST_F (BxHostErrors, Lv2BundleHiddenByAnInstalledCopySaysSo)
{
    const juce::File built (BX_LV2_BUNDLE_PATH);
    const auto installed = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".lv2").getChildFile (built.getFileName());
    // Checked before anything is copied, because the .lv2 folder is deleted below; in a real home
    // that would remove the user's installed plug-ins.
    ASSERT_FALSE (installed.exists()) << "the test's home is not its own";
    ASSERT_TRUE (installed.getParentDirectory().createDirectory());
    ASSERT_TRUE (built.copyDirectoryTo (installed));

    const auto run = bxtest::runHost (expand ({ "render", BX_LV2_BUNDLE_PATH, "--in", "@in.wav", "--out", "@out.wav" }));
    // Removed before the expectations, so the copy cannot hide the bundle from later tests that
    // share this home.
    installed.getParentDirectory().deleteRecursively();

    EXPECT_EQ (run.exitCode, 1) << run.err;
    EXPECT_NE (run.err.find ("is also installed in ~/.lv2 or /usr/lib/lv2"), std::string::npos) << run.err;
    EXPECT_EQ (folder.getChildFile ("out.wav").loadFileAsString(), "the previous render");
}
