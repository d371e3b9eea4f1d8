/*
 * Fills shapes with the current solid colour straight into the software renderer's ARGB image,
 * blending runs of pixels four at a time where SSE2 is there. Ready-made rows of points are walked
 * directly when a single clip rectangle holds them; paths and edge tables are first clipped as
 * regions and then iterated with the same filler. The two overloads that return a bool give false
 * before anything is drawn, so the caller can take another way; the one for tables falls back to
 * the renderer itself.
 */
#include "SolidFill.h"

#include <algorithm>

#if defined(__SSE2__)
  #include <emmintrin.h>
#endif

namespace family
{
namespace
{
    using Region = juce::RenderingHelpers::ClipRegions::EdgeTableRegion<SoftwareRendererState>;
    using RectangleClip = juce::RenderingHelpers::ClipRegions::RectangleListRegion<SoftwareRendererState>;
    using RendererFiller = juce::RenderingHelpers::EdgeTableFillers::SolidColour<juce::PixelARGB, false>;

    // The table's units: 256 to a device pixel.
    constexpr int unit = 256;

    // The renderer's solid filler for an ARGB target, with its runs done here. A run's pixel
    // becomes, component by component, min (255, colour + ((pixel * (256 - alpha)) >> 8)), the
    // colour premultiplied: PixelARGB::blend, which the renderer runs per pixel; a run at full
    // alpha is the colour stored, as its replaceLine stores it. Lone pixels go to its filler.
    class RunFiller
    {
    public:
        // Keeps a reference to the target, which must outlive the filler. No pixel may be sent
        // before setEdgeTableYPos, as the line pointer is null until then.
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
            // A copy, so that one run's level does not carry over into the next. The colour is
            // premultiplied, so the level scales all four components.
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
            // Sixteen bits suffice: the largest product is below 255 * 256 = 65280, and the shift
            // is the unsigned one. With alpha 128, a colour component of 100 over a pixel's 200
            // gives ((200 * 128) >> 8) + 100 = 200.
            const auto keep = _mm_set1_epi16 ((short) (0x100 - p.getAlpha()));
            const auto add = _mm_unpacklo_epi8 (_mm_set1_epi32 ((int) p.getNativeARGB()), zero);

            for (; i + 4 <= width; i += 4)
            {
                auto* at = reinterpret_cast<__m128i*> (dest + i);
                // Unaligned load and store, because a run may start at any pixel.
                const auto d = _mm_loadu_si128 (at);
                const auto lo = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (d, zero), keep), 8), add);
                const auto hi = _mm_add_epi16 (_mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (d, zero), keep), 8), add);
                // Packing saturates at 255, which is the min of the formula above.
                _mm_storeu_si128 (at, _mm_packus_epi16 (lo, hi));
            }
           #endif

            // The last one to three pixels of a run, or the whole run without SSE2.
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
        // Clips the shape and leaves the state's own clip as it is for later drawing; null means
        // that nothing of the shape is left.
        shape = state.clip->applyClipTo (shape);
        if (shape == nullptr)
            return;

        const auto colour = state.fillType.colour.getPixelARGB();
        const juce::Image::BitmapData target (state.image, juce::Image::BitmapData::readWrite);
        auto* region = dynamic_cast<Region*> (shape.get());

        // The filler needs an edge table to iterate and pixels packed without gaps, since it steps
        // through a line as an array of PixelARGB; otherwise the renderer fills the clipped shape.
        if (region == nullptr || target.pixelStride != (int) sizeof (juce::PixelARGB))
        {
            shape->fillAllWithColour (state, colour, false);
            return;
        }

        RunFiller filler (target, colour);
        region->edgeTable.iterate (filler);
    }
}

// Each row pairs its y in device pixels with the index of its first point; its points end where
// the next row's begin. They must be in order of x, each level holding up to the next point. True
// means the rows are dealt with, even if there was nothing to draw.
bool fillSolid (SoftwareRendererState& state, const std::vector<std::pair<int, size_t>>& rows,
                const std::vector<LevelPoint>& points)
{
    if (! fillsHere (state) || state.clip == nullptr)
        return false;

    const auto* clip = dynamic_cast<const RectangleClip*> (state.clip.get());
    if (clip == nullptr || rows.empty())
        return clip != nullptr;

    // Every pixel a row reaches: from its first point's to its last point's.
    const auto end = [&] (size_t row) { return row + 1 < rows.size() ? rows[row + 1].second : points.size(); };
    juce::Rectangle<int> reach;
    // Points from x = 640 to 1100 reach pixels 2 to 4, a width of 3. A row without points adds
    // nothing.
    for (size_t r = 0; r < rows.size(); ++r)
        if (const auto first = rows[r].second, last = end (r); last > first)
            reach = reach.getUnion ({ points[first].x / unit, rows[r].first, points[last - 1].x / unit - points[first].x / unit + 1, 1 });

    // The walk below does no clipping of its own, so one rectangle must hold the whole reach; rows
    // spread over two adjoining clip rectangles are refused.
    const bool inside = std::any_of (clip->clip.begin(), clip->clip.end(), [&] (const auto& r) { return r.contains (reach); });
    const juce::Image::BitmapData target (state.image, juce::Image::BitmapData::readWrite);
    if (! inside || target.pixelStride != (int) sizeof (juce::PixelARGB))
        return false;

    RunFiller filler (target, state.fillType.colour.getPixelARGB());

    // The renderer's walk of a table's row (EdgeTable::iterate): a segment within one pixel
    // adds to it; else the pixel where it starts is drawn with what gathered, then the run of
    // whole pixels after it, and the part in its last pixel is carried on.
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto first = rows[r].second, last = end (r);
        // A span needs a point at each end.
        if (last - first < 2)
            continue;

        filler.setEdgeTableYPos (rows[r].first);
        int x = points[first].x, gathered = 0;

        auto drawGathered = [&] (int pixel)
        {
            // The sum is level times width in 256ths of a pixel, so dividing by 256 gives the
            // pixel's mean level: a whole pixel at level 255 comes back as 255.
            gathered /= unit;
            if (gathered >= 255)
                filler.handleEdgeTablePixelFull (pixel);
            else if (gathered > 0)
                filler.handleEdgeTablePixel (pixel, gathered);
        };

        for (auto i = first; i + 1 < last; ++i)
        {
            const int level = points[i].level, endX = points[i + 1].x, endOfRun = endX / unit;

            if (endOfRun == x / unit)
            {
                gathered += (endX - x) * level;
            }
            else
            {
                // A span from x = 640 to 1100 at level 128 gathers 128 * 128 = 16384 here, so
                // pixel 2 is drawn at 64. Pixel 3 is a run of one at 128, and 76 * 128 = 9728 is
                // carried into pixel 4, drawn at 38 after the loop.
                gathered += (unit - (x & (unit - 1))) * level;
                drawGathered (x / unit);

                if (const int runStart = x / unit + 1; level > 0 && endOfRun > runStart)
                    filler.handleEdgeTableLine (runStart, endOfRun - runStart, level);

                gathered = (endX & (unit - 1)) * level;
            }

            x = endX;
        }

        // The carried part has no later span to draw it. When the row ends on a pixel boundary it
        // is zero and nothing is drawn, so the pixel beyond stays untouched.
        drawGathered (x / unit);
    }

    return true;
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
    // Tested first, so that no table is built for a path wholly outside the clip.
    if (shape.getBoundsTransformed (t).getSmallestIntegerContainer().intersects (clipRect))
        fill (*state, *new Region (clipRect, shape, t));

    return true;
}

void fillSolid (SoftwareRendererState& state, const juce::EdgeTable& table)
{
    // The table is already in device pixels, hence the zero offsets. The other branch clips a
    // region made from it, as the table itself is const.
    if (! fillsHere (state))
        state.fillEdgeTable (table, 0.0f, 0);
    else if (state.clip != nullptr)
        fill (state, *new Region (table));
}
}
