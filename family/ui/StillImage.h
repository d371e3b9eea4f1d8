#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace family
{
    // A picture of what a component draws that does not move (backgrounds, cards, captions),
    // drawn once into an image at the device's pixel grid and then copied, not drawn again, on
    // each paint. It is kept for one physical scale and one sub-pixel position of the component,
    // so a copy lands on the same pixels a direct drawing would; it redraws itself when either
    // or the size changes, and after forget() (a theme change).
    class StillImage
    {
    public:
        using Painter = std::function<void (juce::Graphics&)>;

        // An opaque picture (one whose painter covers every pixel, edges included) is drawn
        // without alpha and kept with full alpha: copying it is then a copy of rows rather
        // than a blend per pixel.
        explicit StillImage (bool opaque = false) : format (opaque ? juce::Image::RGB : juce::Image::ARGB) {}

        // Paints `paintStill` for `owner` through the image; `g` may be the owner's context or
        // a child's with its origin moved back to the owner's.
        void draw (juce::Graphics& g, const juce::Component& owner, const Painter& paintStill);

        void forget() noexcept  { image = {}; }

        // How many times the picture has been drawn into its image (for tests).
        int renders = 0;

    private:
        juce::Image::PixelFormat format;
        juce::Image image;
        float scale = 0.0f;
        juce::Point<float> offset;
        juce::Rectangle<int> size;
    };
}
