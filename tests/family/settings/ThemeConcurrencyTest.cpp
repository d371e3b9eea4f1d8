// The theme against a host saving and restoring the state tree on another thread: the switch
// and reads on one thread, copies and replacements of the tree (under the owner's lock, as the
// processor does) on the other. Built with ThreadSanitizer (bx_theme_tsan_tests).
#include "family/settings/ThemeState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

TEST (ThemeState, SwitchAndReadsRaceNothingWithSaveAndRestore)
{
    // The switch writes the user's settings file: keep it in a folder of this test's own.
    const auto home = juce::File::createTempFile ("theme-home");
    home.createDirectory();
    ::setenv ("XDG_CONFIG_HOME", home.getFullPathName().toRawUTF8(), 1);

    juce::ValueTree state ("STATE");
    std::mutex lock;
    ThemeState theme;
    theme.attach (state, lock);
    theme.setFallback (false);

    constexpr int rounds = 300;
    std::atomic<bool> done { false };

    std::thread host ([&] {
        for (int i = 0; i < rounds; ++i)
        {
            juce::ValueTree saved;
            {
                const std::lock_guard<std::mutex> guard (lock);
                saved = state.createCopy();
            }

            juce::ValueTree restored ("STATE");
            restored.setProperty ("darkMode", i % 2 == 0 ? "1" : "0", nullptr);

            const std::lock_guard<std::mutex> guard (lock);
            state = restored;
            theme.followTree();
        }
        done = true;
    });

    while (! done.load())
    {
        theme.toggle();
        (void) theme.isDark();
    }
    host.join();

    // After the last restore ("0") and whatever toggles followed, the theme and the tree agree.
    const std::lock_guard<std::mutex> guard (lock);
    EXPECT_EQ (theme.isDark(), ThemeState::parseDarkMode (state["darkMode"]));
    home.deleteRecursively();
}
