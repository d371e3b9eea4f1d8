#pragma once

#include "family/ui/CachedText.h"
#include "family/ui/FamilyLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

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

        // Repaints when what a paint would draw differs from what was last drawn or asked for:
        // an owner may call it on every tick, and a view with nothing new costs nothing.
        void refresh();

        // Draws what lies behind the view, in the view's coordinates; once set the view is
        // opaque, so nothing behind it is painted again when it repaints. A backdrop that is
        // kept as a picture draws paintFixedParts() into it too; the view then leaves them out.
        void setBackdrop (std::function<void (juce::Graphics&)> paintBehind);

        // What the view draws that never moves at a given size and theme: the rule under the
        // bars' title, the titles, the cell's body and outline, its unit. Nothing else the view
        // draws reaches these, so they may be drawn before everything else.
        void paintFixedParts (juce::Graphics& g) const;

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
        // The fields that decide the picture: the history with its guides and caption, and the
        // light cell as the opacities and the number it draws (its smoothed readings creep for a
        // long time without moving a pixel). Each part repaints alone when only it changed.
        struct Drawn
        {
            struct Plot
            {
                std::array<float, points> in {}, out {}, gr {};
                int focus = -1;
                juce::String caption;
                bool showThreshold = false;
                float thresholdMarkDb = 0.0f, mixShown = 0.0f, colourShown = 0.0f, emphasisShown = 0.0f, grRangeDb = 0.0f;

                bool operator== (const Plot&) const = default;
            };

            struct Number
            {
                juce::String held;
                bool heldBright = false;

                bool operator== (const Number&) const = default;
            };

            Plot plot;
            std::array<int, 3> glow {};
            Number number;
            bool dark = false;
        };

        // The light cell's three glows (outer, middle, core) as opacities, from the readings.
        std::array<float, 3> glowOpacities() const;
        Drawn drawn() const;
        // Where the history, its guides and caption are drawn; where the light cell's glows
        // are, and its number below them (the glows follow every tick of a moving reduction,
        // the number only its held peak).
        juce::Rectangle<int> plotArea() const;
        // What of the plot area changes from one plot to the next: all of it when either shows
        // a guide, caption or threshold; else the rows the history's shapes reach in either, the bars'
        // from the top and the levels' down to the foot (the rows between stay as they were).
        juce::RectangleList<int> changedPlotArea (const Drawn::Plot& before, const Drawn::Plot& after) const;
        juce::RectangleList<int> historyRows (const Drawn::Plot& plot) const;
        juce::Rectangle<int> glowArea() const;
        juce::Rectangle<int> numberArea() const;

        Drawn shown;
        // The light cell's number, as both the tick's comparison and the paint show it.
        const juce::String& heldText() const;
        mutable CachedText heldCache;
        std::function<void (juce::Graphics&)> backdrop;

        const FamilyPalette& colours() const;
        void paintHistory (juce::Graphics& g, const FamilyPalette& p) const;
        void paintEmphasisInset (juce::Graphics& g, const FamilyPalette& p) const;
        void paintCaption (juce::Graphics& g, const FamilyPalette& p) const;
        void paintLightCell (juce::Graphics& g, const FamilyPalette& p) const;
    };
}
