/*
 * Turns a bundle path set at build time into a plug-in instance in two steps, a scan for
 * descriptions and then creation from the first one found.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace bxtest
{
    // The built bundle, loaded through JUCE's VST3 hosting as a host would load it.
    inline juce::File bundle()  { return juce::File (BX_VST3_BUNDLE_PATH); }

    inline std::unique_ptr<juce::PluginDescription> describeBundle()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle().getFullPathName());
        // `found` deletes its descriptions on return, so the first is copied out; a scan that
        // finds none gives null.
        return found.isEmpty() ? nullptr : std::make_unique<juce::PluginDescription> (*found[0]);
    }

    // Scans the bundle again on each call; the caller owns the instance and must check for null,
    // since the text in `error` goes no further.
    inline std::unique_ptr<juce::AudioPluginInstance> loadBundle (double rate = 48000.0, int block = 512)
    {
        auto description = describeBundle();
        if (description == nullptr)
            return nullptr;

        juce::VST3PluginFormat format;
        juce::String error;
        return format.createInstanceFromDescription (*description, rate, block, error);
    }
}
