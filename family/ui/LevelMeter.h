#pragma once

#include "FamilyLookAndFeel.h"
#include "IoHost.h"
#include "CachedText.h"
#include "StillImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace family
{
    struct MeterTap;

    // An input or output level meter: polls its tap every 33 ms, keeps its own display
    // ballistics (bar, hold line, loudest peak, clip mark) and owns the peak / true-peak switch.
    class LevelMeter : public juce::Component,
                       public juce::SettableTooltipClient,
                       public juce::Timer
    {
    public:
        LevelMeter (IoHost& host, bool isOutput, int topInset, int bottomInset);

        void timerCallback() override;
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        // True for the whole process when BX_PICTURE is in the environment: levels above
        // -14 dB are drawn compressed and clips are not marked, for calm screenshots.
        static bool pictureMode();

        // What the display makes of a peak (linear) in the given mode, in dB.
        static float displayDb (float peak, bool picture) noexcept;

        // The number: the loudest peak in dB with one decimal, or "-inf".
        static juce::String numberText (float peakSoFar);

        // The bar area's scale: 0 at -60 dB, 1 at 0 dB.
        static float fraction (float db) noexcept;

        static constexpr int clipMarkTicks = 90;
        static constexpr int holdTicksBeforeFall = 60;
        static constexpr float barFallDb = 1.2f;
        static constexpr float holdFallDb = 0.6f;

        IoHost& host;
        FamilyLookAndFeel look;
        const bool isOutput;
        const int topInset, bottomInset;

        int channelsShown = 2;
        int tickCount = 0;
        float peakSoFar = 0.0f;
        int clipTicks = 0;
        float barDb[2] { -120.0f, -120.0f };
        float holdDb[2] { -120.0f, -120.0f };
        int holdTicks[2] {};

        // What a paint would draw now, in the terms that move pixels: a tick whose picture is
        // the same as the last one's repaints nothing, and a change repaints only its part.
        struct Drawn
        {
            bool dark = false, truePeak = false, clip = false;
            int channels = 0;
            juce::String number;
            float levelTop[2] {}, holdTop[2] {};  // holdTop: -1 without a hold line

            bool operator== (const Drawn&) const = default;
        };

        Drawn drawn() const;

        // Where the number, the mode word and the title are; where the bars, the hold lines
        // and the clip marks are.
        juce::Rectangle<int> headerArea() const noexcept;
        juce::Rectangle<int> barArea() const noexcept;
        // The bar area's rows from y = a to y = b, with the pixels either side a paint touches.
        juce::Rectangle<int> barRows (float a, float b) const noexcept;

    private:
        MeterTap& tap() const noexcept;
        void followPreference();
        void reset();
        void refresh();
        float barTop() const noexcept;
        float barHeight() const noexcept;
        float yOf (float db) const noexcept;
        // The gradient, title, scale and tracks (kept in the still image), and the rest.
        void paintStill (juce::Graphics& g);
        void paintMoving (juce::Graphics& g);
        float firstBarX() const noexcept  { return isOutput ? 26.0f : 17.0f; }

        // numberText (peakSoFar), made again only when the peak moves.
        const juce::String& shownNumber() const  { return numberCache.of (peakSoFar, numberText); }
        mutable CachedText numberCache;

        // What was last painted or asked to be: the first refresh repaints everything.
        Drawn shown;
        // With its edges' partial pixels, which stay partial where the window's scale puts the
        // edges between pixels.
        StillImage still;

        // The "truePeak" preference as last read from the settings file.
        std::optional<bool> preferenceRead;
    };
}
