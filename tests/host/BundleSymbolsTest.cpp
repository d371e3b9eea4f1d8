// What the shipped binaries carry: each exports only its format's entry points, and none of the
// plug-in hosting or audio-file code that the tools beside them use is linked in.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
struct Binary
{
    const char* name;
    juce::File file;
    const char* exports;  // sorted, space-separated
};

std::vector<Binary> binaries()
{
    return {
        { "VST3", bxtest::bundle().getChildFile ("Contents/x86_64-linux/BX Tarn.so"), "GetPluginFactory ModuleEntry ModuleExit" },
        { "LV2", juce::File (BX_LV2_BUNDLE_PATH).getChildFile ("libBX Tarn.so"), "lv2_descriptor lv2ui_descriptor" },
    };
}

juce::StringArray symbols (const juce::File& binary, const juce::StringArray& nmOptions)
{
    juce::ChildProcess nm;
    juce::StringArray command { "nm" };
    command.addArray (nmOptions);
    command.add (binary.getFullPathName());

    if (! nm.start (command))
        return {};

    return juce::StringArray::fromLines (nm.readAllProcessOutput().trim());
}
}

TEST (Bundle, ExportsOnlyTheFormatsEntryPoints)
{
    for (const auto& b : binaries())
    {
        ASSERT_TRUE (b.file.existsAsFile()) << b.name;

        juce::StringArray exported;
        for (const auto& line : symbols (b.file, { "-D", "--defined-only", "--format=posix" }))
        {
            const auto name = line.upToFirstOccurrenceOf (" ", false, false);
            const auto type = line.fromFirstOccurrenceOf (" ", false, false).substring (0, 1);

            if (type == "T" || type == "W" || type == "D" || type == "B" || type == "V" || type == "i")
                exported.add (name);
        }

        exported.sort (false);
        EXPECT_EQ (exported.joinIntoString (" "), b.exports) << b.name;
    }
}

TEST (Bundle, CarriesNoHostingOrAudioFileCode)
{
    for (const auto& b : binaries())
    {
        const auto all = symbols (b.file, { "-C", "--defined-only" }).joinIntoString ("\n");
        ASSERT_TRUE (all.contains ("TarnAudioProcessor")) << b.name;  // the table is readable at all

        for (const char* unwanted : { "juce::VST3PluginFormat", "juce::LV2PluginFormat", "lilv_world_new",
                                      "juce::WavAudioFormat", "juce::AudioFormatManager" })
            EXPECT_FALSE (all.contains (unwanted)) << b.name << ": " << unwanted;
    }
}

// The standalone application opens libjack itself when it starts, so that it starts (and uses
// ALSA) on a machine without JACK installed: the binary names no JACK library as a dependency.
TEST (Bundle, StandaloneNeedsNoJackLibraryToStart)
{
    const juce::File app (BX_STANDALONE_PATH);
    ASSERT_TRUE (app.existsAsFile());

    juce::ChildProcess readelf;
    ASSERT_TRUE (readelf.start (juce::StringArray { "readelf", "-d", app.getFullPathName() }));
    const auto dynamic = readelf.readAllProcessOutput();

    ASSERT_TRUE (dynamic.contains ("(NEEDED)")) << dynamic;
    EXPECT_FALSE (dynamic.contains ("libjack")) << dynamic;
}
