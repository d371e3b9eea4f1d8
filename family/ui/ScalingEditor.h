#pragma once

#include "IoStrip.h"
#include "LevelMeter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace family
{
    // The window the host receives: one canvas laid out once at base size (the content, with
    // the I/O strip below and the meters beside it when the processor is an IoHost), drawn
    // scaled uniformly to the window. It keeps its aspect ratio, stays within 70 % to 250 % and
    // remembers its scale for the user's next window. Its resize corner is drawn in the theme,
    // and the content's pop-up help opens over the whole canvas.
    class ScalingEditor : public juce::AudioProcessorEditor,
                          private juce::Timer
    {
    public:
        ScalingEditor (juce::AudioProcessor& processor, std::unique_ptr<juce::Component> content);
        ~ScalingEditor() override;

        void resized() override;
        void paint (juce::Graphics&) override;

        juce::PropertiesFile::Options sharedOptions() const;

        // The scale at which the canvas fits the window, or none for a window without area.
        float fittingScale() const noexcept;

        static constexpr int meterWidth = 64;
        static constexpr int stripHeight = 78;

        // Holds the palette the resize corner is drawn with.
        FamilyLookAndFeel look;
        juce::Component canvas;
        std::unique_ptr<juce::Component> content;
        std::unique_ptr<IoStrip> strip;
        std::unique_ptr<LevelMeter> inputMeter, outputMeter;
        int baseWidth = 0, baseHeight = 0;

        // Every 125 ms: the corner follows the theme. Tests tick it directly.
        void timerCallback() override;

    private:
        IoHost* host = nullptr;
    };
}
