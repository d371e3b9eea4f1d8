#include "family/settings/SharedSettings.h"
#include "family/settings/ThemeState.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
constexpr int writerKeys = 60;

class SharedSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bxtest::clearConfigFolder();
        family::detail::resetHelpCache();
    }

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
    EXPECT_EQ (o.folderName, "Marrowick");
    EXPECT_EQ (o.filenameSuffix, ".settings");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_EQ (o.millisecondsBeforeSaving, 3000);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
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
    const struct { juce::var stored; double expected; } cases[] = {
        { 3.0, 2.5 }, { 0.5, 0.7 }, { 1.75, 1.75 }, { "abc", 0.7 }, { "nan", 1.0 }, { "inf", 1.0 },
    };

    for (const auto& c : cases)
    {
        write (family::sharedSettingsOptions(), "scale", c.stored);
        EXPECT_DOUBLE_EQ (family::storedScale(), c.expected) << c.stored.toString();
    }
}

TEST_F (SharedSettingsTest, ThemeDefaultFallsBackToTheOlderFile)
{
    write (older(), "darkMode", true);
    EXPECT_TRUE (ThemeState::readUserDefault());

    write (family::sharedSettingsOptions(), "darkMode", false);
    EXPECT_FALSE (ThemeState::readUserDefault());
}

TEST_F (SharedSettingsTest, ThemeSwitchWritesOnlyTheSharedFile)
{
    write (older(), "darkMode", true);

    juce::ValueTree tree ("STATE");
    ThemeState theme;
    theme.attach (tree);
    theme.setFallback (ThemeState::readUserDefault());
    ASSERT_TRUE (theme.isDark());

    theme.toggle();

    EXPECT_FALSE (theme.isDark());
    EXPECT_EQ (tree["darkMode"].toString(), "0");
    EXPECT_FALSE (ThemeState::readUserDefault());
    EXPECT_TRUE (family::openSettings (older())->getBoolValue ("darkMode", false));

    // Another instance keeps its own theme; a new one starts with the new default.
    juce::ValueTree otherTree ("STATE");
    otherTree.setProperty ("darkMode", true, nullptr);
    ThemeState other;
    other.attach (otherTree);
    other.setFallback (true);
    EXPECT_TRUE (other.isDark());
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
        ThemeState theme;
        theme.attach (tree);
        theme.setFallback (! c.dark);
        EXPECT_EQ (theme.isDark(), c.dark) << c.text;
    }
}

TEST_F (SharedSettingsTest, HelpIsReadAtMostOnceEvery500Milliseconds)
{
    const juce::uint32 t0 = 1000;
    EXPECT_TRUE (family::detail::helpOnAt (t0));

    write (family::helpSettingsOptions(), "help", false);  // another process switches help off
    EXPECT_TRUE (family::detail::helpOnAt (t0 + 400));     // still the cached value
    EXPECT_FALSE (family::detail::helpOnAt (t0 + 600));    // read again
}

TEST_F (SharedSettingsTest, HelpCacheSurvivesTheCounterWrapping)
{
    const juce::uint32 nearWrap = 0xffffff00u;
    EXPECT_TRUE (family::detail::helpOnAt (nearWrap));
    write (family::helpSettingsOptions(), "help", false);

    EXPECT_TRUE (family::detail::helpOnAt (nearWrap + 300u));   // wrapped past zero, 300 ms later
    EXPECT_FALSE (family::detail::helpOnAt (nearWrap + 700u));  // 700 ms later
}

TEST_F (SharedSettingsTest, HelpSwitchIsSeenAtOnceWithinTheWindow)
{
    EXPECT_TRUE (family::detail::helpOnAt (5000));
    family::detail::toggleHelpAt (5100);
    EXPECT_FALSE (family::detail::helpOnAt (5200));
    EXPECT_FALSE (family::openSettings (family::helpSettingsOptions())->getBoolValue ("help", true));
}

TEST_F (SharedSettingsTest, TwoProcessesWritingAtOnceLoseNothing)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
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

    ASSERT_TRUE (a.waitForProcessToFinish (120000));
    ASSERT_TRUE (b.waitForProcessToFinish (120000));
    EXPECT_EQ (a.getExitCode(), 0u);
    EXPECT_EQ (b.getExitCode(), 0u);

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

    for (int i = 0; i < writerKeys; ++i)
        family::updateSettings (family::sharedSettingsOptions(),
                                [&] (auto& f) { f.setValue (who + juce::String (i), i); });
}
