#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace bxhost
{
// Loads plug-ins the way a host does: a path to a .vst3 bundle through JUCE's VST3 hosting, an
// LV2 bundle path or plug-in URI through its LV2 hosting. Keeps the formats alive for as long as
// the instances it made (the LV2 world must outlive its plug-ins).
class PluginLoader
{
public:
    PluginLoader();
    ~PluginLoader();

    // Throws Failure with a one-line reason when the text names no loadable plug-in.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& pathOrUri, double rate, int block);

    // What the host found before instantiating, e.g. for `info`.
    juce::PluginDescription describe (const juce::String& pathOrUri);

private:
    juce::AudioPluginFormat& formatFor (const juce::String& pathOrUri);

    std::unique_ptr<juce::VST3PluginFormat> vst3;
    std::unique_ptr<juce::LV2PluginFormat> lv2;
};

// The default plug-in of `demo`: the bundle in ~/.vst3 (scripts/run), else the system's (the package).
juce::File installedTarnBundle();
}
