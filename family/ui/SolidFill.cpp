#include "SolidFill.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
  #include <emmintrin.h>
#endif

namespace family
{
namespace
{
    using Region = juce::RenderingHelpers::ClipRegions::EdgeTableRegion<SoftwareRendererState>;
    using RendererFiller = juce::RenderingHelpers::EdgeTableFillers::SolidColour<juce::PixelARGB, false>;

    // The renderer's solid filler for an ARGB target, with its runs done here. A run's pixel
    // becomes, component by component, min (255, colour + ((pixel * (256 - alpha)) >> 8)), the
    // colour premultiplied: PixelARGB::blend, which the renderer runs per pixel; a run at full
    // alpha is the colour stored, as its replaceLine stores it. Lone pixels go to its filler.
    class RunFiller
    {
    public:
        RunFiller (const juce::Image::BitmapData& target, juce::PixelARGB fill)
            : renderer (target, fill), data (target), colour (fill)
        {
        }

        void setEdgeTableYPos (int y) noexcept
        {
            renderer.setEdgeTableYPos (y);
            line = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
        }

        void handleEdgeTablePixel (int x, int level) const noexcept  { renderer.handleEdgeTablePixel (x, level); }
        void handleEdgeTablePixelFull (int x) const noexcept  { renderer.handleEdgeTablePixelFull (x); }

        void handleEdgeTableLine (int x, int width, int level) const noexcept
        {
            auto p = colour;
            p.multiplyAlpha (level);
            run (line + x, width, p);
        }

        void handleEdgeTableLineFull (int x, int width) const noexcept  { run (line + x, width, colour); }

    private:
        static void run (juce::PixelARGB* dest, int width, juce::PixelARGB p) noexcept
        {
            if (p.getAlpha() >= 0xff)
            {
                std::fill_n (dest, width, p);
                return;
            }

            int i = 0;
           #if defined(__SSE2__)
            const auto zero = _mm_setzero_si128();
            const auto keep = _mm_set1_epi16 ((short) (0x100 - p.getAlpha()));
            const auto add = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) p.getNativeARGB()), zero);

            for (; i + 4 <= width; i += 4)
            {
                auto* at = reinterpret_cast<__m128i*> (dest + i);
                const auto d = _mm_loadu_si128 (at);
                const auto lo = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (d, zero), keep), 8), add);
                const auto hi = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (d, zero), keep), 8), add);
                _mm_storeu_si128 (at, _mm_packus_epi16 (lo, hi));
            }
           #endif

            for (; i < width; ++i)
                dest[i].blend (p);
        }

        RendererFiller renderer;
        const juce::Image::BitmapData& data;
        juce::PixelARGB colour;
        juce::PixelARGB* line = nullptr;
    };

    bool fillsHere (const SoftwareRendererState& state)
    {
        return state.fillType.isColour() && state.image.getFormat() == juce::Image::ARGB;
    }

    // The renderer's fillShape for a solid colour, with its filler swapped for RunFiller.
    void fill (SoftwareRendererState& state, juce::ReferenceCountedObjectPtr<juce::RenderingHelpers::ClipRegions::Base<SoftwareRendererState>> shape)
    {
        shape = state.clip->applyClipTo (shape);
        if (shape == nullptr)
            return;

        const auto colour = state.fillType.colour.getPixelARGB();
        const juce::Image::BitmapData target (state.image, juce::Image::BitmapData::readWrite);
        auto* region = dynamic_cast<Region*> (shape.get());

        if (region == nullptr || target.pixelStride != (int) sizeof (juce::PixelARGB))
        {
            shape->fillAllWithColour (state, colour, false);
            return;
        }

        RunFiller filler (target, colour);
        region->edgeTable.iterate (filler);
    }
}

bool fillSolid (juce::Graphics& g, const juce::Path& shape)
{
    auto* state = softwareRendererState (g);
    if (state == nullptr || ! fillsHere (*state))
        return false;

    if (state->clip == nullptr || shape.isEmpty())
        return true;

    const auto t = state->transform.getTransformWith ({});
    const auto clipRect = state->clip->getClipBounds();
    if (shape.getBoundsTransformed (t).getSmallestIntegerContainer().intersects (clipRect))
        fill (*state, *new Region (clipRect, shape, t));

    return true;
}

void fillSolid (SoftwareRendererState& state, const juce::EdgeTable& table)
{
    if (! fillsHere (state))
        state.fillEdgeTable (table, 0.0f, 0);
    else if (state.clip != nullptr)
        fill (state, *new Region (table));
}
}
