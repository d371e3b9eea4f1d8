/*
 * These tests run the plug-ins' shared user settings against real files in a test configuration
 * folder. The fixture empties that folder and drops the cached help value before each of its
 * tests, which then write through the public setters or the raw helper and read back through the
 * getters or by parsing the XML. The help tests pass their own millisecond times, so the cache can
 * be checked without waiting. The two-writer test starts this same executable twice and lets each
 * copy run the disabled writer test at the end, so parent and children share one key count and one
 * naming scheme.
 */
#include "family/settings/SharedSettings.h"
#include "family/settings/ThemeState.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <unistd.h>

namespace
{
// The number of keys each child writes and the parent looks for: with two children, 120 keys must
// survive.
constexpr int writerKeys = 60;

class SharedSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bxtest::clearConfigFolder();
        // The help value outlives the file it was read from. Without this reset a value cached by
        // an earlier test could answer for up to 500 ms of the times passed in, although the
        // folder has been emptied.
        family::detail::resetHelpCache();
    }

    // Changes one key straight in the file, past the typed setters. It therefore leaves the help
    // cache as it was, which lets the help tests use it as a write from another process.
    static void write (const juce::PropertiesFile::Options& o, const juce::String& key, const juce::var& value)
    {
        family::updateSettings (o, [&] (auto& f) { f.setValue (key, value); });
    }

    static juce::PropertiesFile::Options older()
    {
        return ThemeState::options (family::olderFolderName, family::olderApplicationName);
    }
};
}

TEST_F (SharedSettingsTest, OptionsDescribeTheSharedFile)
{
    const auto o = family::sharedSettingsOptions();
    EXPECT_EQ (o.applicationName, "Plugins");
    // On Linux the options carry the XDG folder, so that even the framework's own default file
    // for them is the one file every writer uses.
    EXPECT_EQ (o.folderName, bxtest::configFolder().getChildFile ("Marrowick").getFullPathName());
    EXPECT_EQ (o.getDefaultFile(), bxtest::configFolder().getChildFile ("Marrowick/Plugins.settings"));
    EXPECT_EQ (o.filenameSuffix, ".settings");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    // The family's own path lookup has to give the same file as the framework's default above, or
    // code opening it one way would miss what the other way wrote.
    EXPECT_EQ (family::settingsFileFor (o), bxtest::configFolder().getChildFile ("Marrowick/Plugins.settings"));
}

TEST_F (SharedSettingsTest, NoFileGivesEveryDefault)
{
    EXPECT_FALSE (ThemeState::readUserDefault());
    EXPECT_FALSE (family::truePeakPreferred());
    EXPECT_TRUE (family::helpOn());
    EXPECT_DOUBLE_EQ (family::storedScale(), 1.0);
}

TEST_F (SharedSettingsTest, WritesAreOnDiskInTheFrameworkFormat)
{
    // The file is parsed as soon as the setter returns, so the setter has to save by itself and
    // not leave it to the 3000 ms delay in the options.
    family::setTruePeakPreferred (true);
    auto xml = juce::parseXML (family::settingsFileFor (family::sharedSettingsOptions()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");
    auto* value = xml->getChildByAttribute ("name", "truePeak");
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getStringAttribute ("val"), "1");
    EXPECT_TRUE (family::truePeakPreferred());
}

TEST_F (SharedSettingsTest, ScaleIsClampedAndCorruptScaleReadsAsOne)
{
    // Finite numbers are held between 0.7 and 2.5. The text "abc" reads as 0, which the lower
    // bound lifts to 0.7, while "nan" and "inf" are not finite and give the default of 1.0.
    const struct { juce::var stored; double expected; } cases[] = {
        { 3.0, 2.5 }, { 0.5, 0.7 }, { 1.75, 1.75 }, { "abc", 0.7 }, { "nan", 1.0 }, { "inf", 1.0 },
    };

    for (const auto& c : cases)
    {
        write (family::sharedSettingsOptions(), "scale", c.stored);
        EXPECT_DOUBLE_EQ (family::storedScale(), c.expected) << c.stored.toString();
    }
}

TEST_F (SharedSettingsTest, EveryWriterReachesTheOneFileUnderXdgConfigHome)
{
    const auto shared = bxtest::configFolder().getChildFile ("Marrowick/Plugins.settings");
    // The theme is attached to both the tree and the lock, so they are declared before it and
    // destroyed after it.
    juce::ValueTree tree ("STATE");
    std::mutex lock;
    ThemeState theme;
    theme.attach (tree, lock);

    const struct { const char* key; std::function<void()> write; } writers[] = {
        { "darkMode", [&] { theme.toggle(); } },
        { "help",     [] { family::toggleHelp(); } },
        { "scale",    [] { family::storeScale (1.5); } },
        { "truePeak", [] { family::setTruePeakPreferred (true); } },
    };

    // The file is not cleared between writers. Each one has a key of its own, so finding that key
    // shows that this writer reached the file, whatever the earlier ones left there.
    for (const auto& w : writers)
    {
        w.write();
        auto xml = juce::parseXML (shared);
        ASSERT_NE (xml, nullptr) << w.key;
        EXPECT_NE (xml->getChildByAttribute ("name", w.key), nullptr) << w.key;
    }

    // Nothing lands where the framework's default for a plain folder name would put it.
    EXPECT_FALSE (juce::File ("~/Marrowick").exists());
}

TEST_F (SharedSettingsTest, ThemeDefaultFallsBackToTheOlderFile)
{
    write (older(), "darkMode", true);
    ASSERT_TRUE (bxtest::configFolder().getChildFile ("Vesk/Vesk.settings").existsAsFile());
    EXPECT_TRUE (ThemeState::readUserDefault());

    // A stored false has to win over the older file's true: the fallback applies when the shared
    // file has no value, not when its value is false.
    write (family::sharedSettingsOptions(), "darkMode", false);
    EXPECT_FALSE (ThemeState::readUserDefault());
}

TEST_F (SharedSettingsTest, ThemeSwitchWritesOnlyTheSharedFile)
{
    write (older(), "darkMode", true);

    const auto olderFile = bxtest::configFolder().getChildFile ("Vesk/Vesk.settings");
    const auto olderBefore = olderFile.loadFileAsString();

    juce::ValueTree tree ("STATE");
    std::mutex lock;
    ThemeState theme;
    theme.attach (tree, lock);
    // The tree carries no theme yet, so the dark state checked next comes from this fallback,
    // which was itself read from the older file.
    theme.setFallback (ThemeState::readUserDefault());
    ASSERT_TRUE (theme.isDark());

    theme.toggle();

    EXPECT_FALSE (theme.isDark());
    EXPECT_EQ (tree["darkMode"].toString(), "0");
    // The older file still says true, so false here can come only from the shared file that the
    // switch wrote.
    EXPECT_FALSE (ThemeState::readUserDefault());
    EXPECT_EQ (olderFile.loadFileAsString(), olderBefore);
}

TEST_F (SharedSettingsTest, TreeThemeAcceptsTheWordsASavedProjectMayCarry)
{
    const struct { const char* text; bool dark; } cases[] = {
        { "1", true }, { "0", false }, { " TRUE ", true }, { "yes", true }, { "no", false }, { "", false },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree tree ("STATE");
        tree.setProperty ("darkMode", c.text, nullptr);
        std::mutex lock;
        ThemeState theme;
        theme.attach (tree, lock);
        // The fallback is the opposite of the expected result, so a text that was ignored in
        // favour of the fallback would fail the check.
        theme.setFallback (! c.dark);
        EXPECT_EQ (theme.isDark(), c.dark) << c.text;
    }
}

TEST_F (SharedSettingsTest, HelpIsReadAtMostOnceEvery500Milliseconds)
{
    // The first read finds no file, gives the default and starts the window at 1000. A read at
    // 1400 is inside the 500 ms, one at 1600 is past it.
    const juce::uint32 t0 = 1000;
    EXPECT_TRUE (family::detail::helpOnAt (t0));

    write (family::helpSettingsOptions(), "help", false);  // another process switches help off
    EXPECT_TRUE (family::detail::helpOnAt (t0 + 400));     // still the cached value
    EXPECT_FALSE (family::detail::helpOnAt (t0 + 600));    // read again
}

TEST_F (SharedSettingsTest, HelpCacheSurvivesTheCounterWrapping)
{
    // This is 256 ms before the 32-bit counter wraps, so the later reads come at 44 and 444.
    // Unsigned subtraction still gives 300 and 700 ms elapsed, whereas comparing the times
    // directly would take 44 for an earlier moment.
    const juce::uint32 nearWrap = 0xffffff00u;
    EXPECT_TRUE (family::detail::helpOnAt (nearWrap));
    write (family::helpSettingsOptions(), "help", false);

    EXPECT_TRUE (family::detail::helpOnAt (nearWrap + 300u));   // wrapped past zero, 300 ms later
    EXPECT_FALSE (family::detail::helpOnAt (nearWrap + 700u));  // 700 ms later
}

TEST_F (SharedSettingsTest, HelpSwitchIsSeenAtOnceWithinTheWindow)
{
    EXPECT_TRUE (family::detail::helpOnAt (5000));
    // The read at 5200 is within 500 ms of the one at 5000, so the new state is seen only if the
    // switch itself renews or drops the cached value.
    family::detail::toggleHelpAt (5100);
    EXPECT_FALSE (family::detail::helpOnAt (5200));

    auto xml = juce::parseXML (bxtest::configFolder().getChildFile ("Marrowick/Plugins.settings"));
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByAttribute ("name", "help"), nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("name", "help")->getStringAttribute ("val"), "0");
}

// Files that other programs, a hand edit, a crash or a full disk may leave behind: each key
// reads by its own rule, the default where nothing can be read, and a write afterwards works.
TEST_F (SharedSettingsTest, BadFilesReadAsDefaultsAndNeverCrash)
{
    const auto file = bxtest::configFolder().getChildFile ("Marrowick/Plugins.settings");

    juce::MemoryBlock noise;
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    juce::Random random (42);
    noise.setSize (10 << 20);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // None of the 30000 tags is closed. A parser that calls itself for each level would go that
    // deep, so this input tries the stack as well as the syntax.
    juce::String deep;
    for (int i = 0; i < 30000; ++i)
        deep << "<a>";

    // The text is well formed but its scale is not a number, so that key reads as 0.7 while the
    // other two keep their values. The truncated case takes the first 60 characters, which end
    // just after "val" in the first entry, before its value.
    const juce::String good = "<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"truePeak\" val=\"1\"/>"
                              "<VALUE name=\"scale\" val=\"abc\"/><VALUE name=\"darkMode\" val=\"1\"/></PROPERTIES>";

    const struct
    {
        const char* name;
        std::function<void()> make;
        bool truePeak, dark;
        double scale;
    } cases[] = {
        { "not XML",          [&] { file.replaceWithText ("darkMode=1\ntruePeak=1\n"); }, false, false, 1.0 },
        { "truncated",        [&] { file.replaceWithText (good.substring (0, 60)); },     false, false, 1.0 },
        { "empty",            [&] { file.replaceWithText (""); },                          false, false, 1.0 },
        { "10 MB of noise",   [&] { file.replaceWithData (noise.getData(), noise.getSize()); }, false, false, 1.0 },
        { "NUL bytes",        [&] { juce::MemoryBlock z (4096, true); file.replaceWithData (z.getData(), z.getSize()); }, false, false, 1.0 },
        { "a folder",         [&] { file.createDirectory(); },                             false, false, 1.0 },
        { "deeply nested",    [&] { file.replaceWithText ("<PROPERTIES>" + deep); },       false, false, 1.0 },
        { "wrong value type", [&] { file.replaceWithText (good); },                        true,  true,  0.7 },
    };

    for (const auto& c : cases)
    {
        bxtest::clearConfigFolder();
        // The makers write directly into this folder, which the clearing may have removed.
        file.getParentDirectory().createDirectory();
        c.make();

        EXPECT_EQ (family::truePeakPreferred(), c.truePeak) << c.name;
        EXPECT_EQ (ThemeState::readUserDefault(), c.dark) << c.name;
        EXPECT_DOUBLE_EQ (family::storedScale(), c.scale) << c.name;
        EXPECT_TRUE (family::detail::helpOnAt (1)) << c.name;
        // The read above cached its result at time 1, and the next case asks at time 1 again.
        // Without the reset it would get this case's answer and never look at its own file.
        family::detail::resetHelpCache();

        // A write afterwards lands in a readable file, unless a folder stands in its place.
        family::setTruePeakPreferred (! c.truePeak);
        if (! file.isDirectory())
        {
            // The value written is the opposite of the one the case read, so a write that was lost
            // cannot pass for one that worked.
            EXPECT_EQ (family::truePeakPreferred(), ! c.truePeak) << c.name;
        }
    }
}

// A save replaces the file by renaming a complete temporary file over it: whoever holds the old
// file open (or a crash at any moment) sees either the old or the new content, never a part.
TEST_F (SharedSettingsTest, SavesReplaceTheFileAtomically)
{
    family::setTruePeakPreferred (true);
    const auto file = bxtest::configFolder().getChildFile ("Marrowick/Plugins.settings");
    const auto before = file.loadFileAsString();
    const auto link = file.getSiblingFile ("before.link");
    // A hard link is a second name for the same inode. A save that wrote into the file in place
    // would show through the link, whereas a rename leaves the link holding the old content.
    ASSERT_EQ (::link (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    family::storeScale (2.0);

    EXPECT_EQ (link.loadFileAsString(), before);  // the old inode is untouched
    EXPECT_TRUE (file.loadFileAsString().contains ("scale"));
    // The new file has to carry over the keys that this save did not touch.
    EXPECT_TRUE (family::truePeakPreferred());
}

TEST_F (SharedSettingsTest, TwoProcessesWritingAtOnceLoseNothing)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // The writer test is disabled, so the child needs the first flag to run it at all and the
    // filter to run nothing else.
    const juce::StringArray command { self, "--gtest_also_run_disabled_tests",
                                      "--gtest_filter=SettingsWriter.DISABLED_Write" };

    // Each child learns its key prefix from the environment it inherits at start.
    juce::ChildProcess a, b;
    ::setenv ("BX_TEST_CHILD", "1", 1);
    ::setenv ("BX_SETTINGS_WRITER", "a", 1);
    ASSERT_TRUE (a.start (command));
    ::setenv ("BX_SETTINGS_WRITER", "b", 1);
    ASSERT_TRUE (b.start (command));
    ::unsetenv ("BX_SETTINGS_WRITER");
    ::unsetenv ("BX_TEST_CHILD");

    // Both children are already running before the first wait, so their writes can overlap.
    ASSERT_TRUE (a.waitForProcessToFinish (120000));
    ASSERT_TRUE (b.waitForProcessToFinish (120000));
    EXPECT_EQ (a.getExitCode(), 0u);
    EXPECT_EQ (b.getExitCode(), 0u);

    // If both children loaded the same content, the later save would drop the key the other had
    // just added. The prefixes keep a0 to a59 apart from b0 to b59, so such a loss shows as a
    // missing key and not as an overwritten value.
    auto file = family::openSettings (family::sharedSettingsOptions());
    for (const char* who : { "a", "b" })
        for (int i = 0; i < writerKeys; ++i)
            EXPECT_TRUE (file->containsKey (juce::String (who) + juce::String (i))) << who << i;
}

// The child process of the test above (disabled, so it never runs on its own): writes its
// own keys, one load-change-save each.
TEST (SettingsWriter, DISABLED_Write)
{
    const juce::String who = juce::SystemStats::getEnvironmentVariable ("BX_SETTINGS_WRITER", "x");

    // One update for each key gives the two processes 60 chances each to collide; a single update
    // holding all the keys would hardly test the locking between them.
    for (int i = 0; i < writerKeys; ++i)
        family::updateSettings (family::sharedSettingsOptions(),
                                [&] (auto& f) { f.setValue (who + juce::String (i), i); });
}
