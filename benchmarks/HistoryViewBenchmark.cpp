// Cost of one paint of the gain-reduction history view as the window draws it while audio
// plays: a click every half second decaying over 300 ms, with the reduction it causes, at the
// window's scales of 100 % and 250 %, into an image of the view's size in device pixels. The
// view paints over a backdrop kept as a still picture, as in the window (here a plain card),
// with the view's fixed parts kept in that picture (second argument 1) or drawn on every paint (0).
#include "family/ui/FamilyLookAndFeel.h"
#include "family/ui/GrView.h"
#include "family/ui/StillImage.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void fillHistory (family::GrView& view, int shift)
{
    for (int i = 0; i < family::GrView::points; ++i)
    {
        const int t = (i + shift) % 100;  // 100 points to a click
        const float decay = std::exp (-(float) t / 20.0f);
        view.inLevels[(size_t) i] = t < 60 ? -6.0f + 20.0f * std::log10 (std::max (decay, 1.0e-6f)) : -120.0f;
        view.grLevels[(size_t) i] = 8.0f * std::exp (-(float) t / 45.0f);
        view.outLevels[(size_t) i] = view.inLevels[(size_t) i] - view.grLevels[(size_t) i];
    }

    view.live = true;
    view.grHoldDb = 7.9f;
    view.grQuickDb = 5.0f;
    view.grSlowFallDb = 6.0f;
}

void historyPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const float scale = (float) state.range (0) / 100.0f;
    const bool kept = state.range (1) != 0;
    FamilyLookAndFeel look;
    family::GrView view;
    family::StillImage backdrop { true };
    view.look = &look;
    view.setBounds (0, 0, 608, 238);

    view.setBackdrop ([&] (juce::Graphics& g)
    {
        backdrop.draw (g, view, [&] (juce::Graphics& ig)
        {
            ig.fillAll (look.palette.card);
            if (kept)
                view.paintFixedParts (ig);
        });

        if (! kept)
            view.paintFixedParts (g);
    });
    juce::Image image (juce::Image::ARGB, (int) std::ceil (608 * scale), (int) std::ceil (238 * scale), true);
    int shift = 0;

    for (auto _ : state)
    {
        fillHistory (view, shift++);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
}

BENCHMARK (historyPaint)->ArgsProduct ({ { 100, 250 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
