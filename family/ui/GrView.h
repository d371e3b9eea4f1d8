#pragma once

#include "family/ui/FamilyLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace family
{
    // What the compressor has been doing over the last 400 history points: input level as an
    // area, output level as a line over it, gain reduction as bars hanging from the top, and a
    // light cell whose glow follows the current reduction. A passive surface: the editor fills
    // the fields from its timer, paint only reads them.
    class GrView : public juce::Component,
                   public juce::SettableTooltipClient
    {
    public:
        static constexpr int points = 400;
        // The level the engine publishes for silence (its floor), where the levels start.
        static constexpr float silenceDb = -120.0f;

        // Which control the guides and caption are for.
        enum Focus { none = 0, peakReduction = 1, emphasis = 3, colourOrMix = 4, mode = 5 };

        GrView();

        void paint (juce::Graphics& g) override;

        const FamilyLookAndFeel* look = nullptr;
        float grRangeDb = 20.0f;
        int focus = none;
        juce::String caption;
        bool showThreshold = false;
        float thresholdMarkDb = 0.0f;
        float mixShown = 1.0f;
        float colourShown = -1.0f;
        float emphasisShown = -1.0f;
        std::array<float, points> inLevels {};
        std::array<float, points> outLevels {};
        std::array<float, points> grLevels {};
        float grHoldDb = 0.0f;
        float grSlowFallDb = 0.0f;
        float grQuickDb = 0.0f;
        bool live = false;
        float grSmoothDb = 0.0f;  // kept for the editor's timer, not drawn
        int holdTicks = 0;        // likewise

    private:
        const FamilyPalette& colours() const;
        void paintHistory (juce::Graphics& g, const FamilyPalette& p) const;
        void paintEmphasisInset (juce::Graphics& g, const FamilyPalette& p) const;
        void paintCaption (juce::Graphics& g, const FamilyPalette& p) const;
        void paintLightCell (juce::Graphics& g, const FamilyPalette& p) const;
    };
}
