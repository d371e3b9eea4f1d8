// The plug-in's window as a VST3 host opens it, through JUCE's VST3 hosting (the view's size is
// what the plug-in reports to the host). Its size follows the stored scale within its limits,
// and closing it stores the scale it had.
#include "HostedPlugin.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// The shared settings file as the plug-in writes it (read here as plain XML, since this binary
// links no plug-in code).
juce::File settingsFile()  { return bxtest::configFolder().getChildFile ("Marrowick/Plugins.settings"); }

void storeScale (const char* value)
{
    settingsFile().getParentDirectory().createDirectory();
    settingsFile().replaceWithText (juce::String ("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"scale\" val=\"")
                                    + value + "\"/></PROPERTIES>\n");
}

double storedScale()
{
    auto xml = juce::parseXML (settingsFile());
    auto* value = xml != nullptr ? xml->getChildByAttribute ("name", "scale") : nullptr;
    return value != nullptr ? value->getDoubleAttribute ("val") : -1.0;
}

struct OpenWindow
{
    explicit OpenWindow (juce::AudioPluginInstance& plugin) : editor (plugin.createEditorIfNeeded()) {}
    ~OpenWindow()  { delete editor; }

    juce::AudioProcessorEditor* editor;
};
}

TEST (HostedWindow, OpensAtTheStoredScaleAndStoresItsScaleOnClose)
{
    const struct { const char* stored; int width, height; } cases[] = {
        { nullptr, 828, 598 }, { "2", 1656, 1196 }, { "0.5", 580, 419 }, { "nan", 828, 598 },
    };

    for (const auto& c : cases)
    {
        bxtest::clearConfigFolder();
        if (c.stored != nullptr)
            storeScale (c.stored);

        auto plugin = bxtest::loadBundle();
        ASSERT_NE (plugin, nullptr);
        {
            OpenWindow open (*plugin);
            ASSERT_NE (open.editor, nullptr);
            EXPECT_EQ (open.editor->getWidth(), c.width) << (c.stored ? c.stored : "none");
            EXPECT_EQ (open.editor->getHeight(), c.height) << (c.stored ? c.stored : "none");
        }

        // Closing stores the window's own scale, a sound number.
        EXPECT_NEAR (storedScale(), c.width / 828.0, 0.002) << (c.stored ? c.stored : "none");
    }
}
