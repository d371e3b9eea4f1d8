// Test entry point: gives every test process its own empty home and configuration folders, so
// no test ever reads or writes the real user's settings, and starts JUCE's message manager.
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    bxtest::isolateUserFolders();
    ::testing::InitGoogleTest (&argc, argv);

    const juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    bxtest::removeUserFolders();
    return result;
}
