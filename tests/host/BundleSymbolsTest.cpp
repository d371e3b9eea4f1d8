// What the shipped binary carries: only the VST3 entry points are exported, and none of the
// plug-in hosting or audio-file code that the tools beside it use is linked in.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
juce::File bundleBinary()
{
    return bxtest::bundle().getChildFile ("Contents/x86_64-linux/BX Tarn.so");
}

juce::StringArray symbols (const juce::StringArray& nmOptions)
{
    juce::ChildProcess nm;
    juce::StringArray command { "nm" };
    command.addArray (nmOptions);
    command.add (bundleBinary().getFullPathName());

    if (! nm.start (command))
        return {};

    return juce::StringArray::fromLines (nm.readAllProcessOutput().trim());
}
}

TEST (Bundle, ExportsOnlyTheVst3EntryPoints)
{
    ASSERT_TRUE (bundleBinary().existsAsFile());

    juce::StringArray exported;
    for (const auto& line : symbols ({ "-D", "--defined-only", "--format=posix" }))
    {
        const auto name = line.upToFirstOccurrenceOf (" ", false, false);
        const auto type = line.fromFirstOccurrenceOf (" ", false, false).substring (0, 1);

        if (type == "T" || type == "W" || type == "D" || type == "B" || type == "V" || type == "i")
            exported.add (name);
    }

    exported.sort (false);
    EXPECT_EQ (exported.joinIntoString (" "), "GetPluginFactory ModuleEntry ModuleExit");
}

TEST (Bundle, CarriesNoHostingOrAudioFileCode)
{
    const auto all = symbols ({ "-C", "--defined-only" }).joinIntoString ("\n");
    ASSERT_TRUE (all.contains ("TarnAudioProcessor"));  // the table is readable at all

    for (const char* unwanted : { "juce::VST3PluginFormat", "juce::LV2PluginFormat", "lilv_world_new",
                                  "juce::WavAudioFormat",
                                  "juce::AudioFormatManager" })
        EXPECT_FALSE (all.contains (unwanted)) << unwanted;
}
