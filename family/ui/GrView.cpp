#include "GrView.h"
#include "RectangleUnion.h"
#include "SolidFill.h"

#include <cmath>
#include <vector>

namespace family
{
namespace
{
    // The view's proportions, from its size.
    struct Geometry
    {
        float w, h, side, plotW, dx, y0, levelH, grMax;

        Geometry (float width, float height)
            : w (width), h (height),
              side (std::min (width, 104.0f)),
              plotW (std::max (width - side - 14.0f, 0.0f)),
              dx (plotW / (float) GrView::points),
              y0 (0.38f * height),
              levelH (std::max (height - y0, 0.0f)),
              grMax (std::max (0.38f * height - 26.0f, 0.0f))
        {
        }

        // -48 dBFS at the bottom edge, 0 dBFS at y0; nothing is drawn above y0.
        float levelY (float db) const  { return h - juce::jlimit (0.0f, 1.0f, (db + 48.0f) / 48.0f) * levelH; }
        float barLength (float gr, float range) const  { return juce::jlimit (0.0f, 1.0f, gr / range) * grMax; }
        float pointX (int i) const  { return ((float) i + 0.5f) * dx; }
    };

    // Where the light cell sits, beside the history.
    struct Cell
    {
        int x, width, bottom;
        float cx, height;

        explicit Cell (const Geometry& geo)
            : x ((int) (geo.w - geo.side)), width ((int) geo.side),
              bottom ((int) (26.0f + (geo.h - 88.0f))),
              cx ((geo.w - geo.side) + geo.side / 2.0f), height (geo.h - 88.0f)
        {
        }

        // The outer glow, the largest of the three.
        juce::Rectangle<float> outerGlow() const  { return { cx - 35.0f, 29.0f, 70.0f, std::max (height - 6.0f, 0.0f) }; }
    };

    // An opacity computed at run time, as the fixed ones: limited to 0...1 first.
    juce::Colour at (juce::Colour c, float opacity)
    {
        return c.withAlpha (juce::jlimit (0.0f, 1.0f, opacity));
    }

    juce::Font kerned (float size, bool light, float kerning)
    {
        return familyFont (size, light).withExtraKerningFactor (kerning);
    }

    // A value the engine published, as the view may trust it: not finite reads as silence.
    float level (float db)  { return std::isfinite (db) ? db : -120.0f; }
    float reduction (float db)  { return std::isfinite (db) ? db : 0.0f; }

    const juce::PathStrokeType roundStroke (float width)
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    // The renderer sizes a shape's table of edges by the clip's bounds and grows it by copying,
    // so a shape filled with the whole view as its clip pays for every row of the view. With
    // the clip narrowed to the shape's own bounds (wide enough to keep its partial pixels) the
    // same pixels come out, and only the shape's rows are paid for.
    juce::Rectangle<int> around (const juce::Path& shape, float margin)
    {
        return shape.getBounds().expanded (margin + 2.0f).getSmallestIntegerContainer();
    }

    void fillWithin (juce::Graphics& g, const juce::Path& shape)
    {
        if (shape.isEmpty())
            return;

        juce::Graphics::ScopedSaveState state (g);
        if (g.reduceClipRegion (around (shape, 0.0f)) && ! fillSolid (g, shape))
            g.fillPath (shape);
    }

    // Rectangles side by side as one shape: through their rows' spans where the renderer
    // allows it (the same pixels, without two edges per rectangle and row), else as a path.
    void fillUnion (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& rectangles)
    {
        if (fillRectangleUnion (g, rectangles))
            return;

        juce::Path shape;
        for (const auto& r : rectangles)
            shape.addRectangle (r);
        fillWithin (g, shape);
    }

    // As Graphics::fillRoundedRectangle, which fills this path.
    void fillRounded (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        juce::Path shape;
        shape.addRoundedRectangle (r, corner);
        if (! fillSolid (g, shape))
            g.fillRoundedRectangle (r, corner);
    }

    void strokeWithin (juce::Graphics& g, const juce::Path& line, float width)
    {
        juce::Graphics::ScopedSaveState state (g);
        if (! g.reduceClipRegion (around (line, width)))
            return;

        // The renderer strokes a line by filling its outline, made at the physical scale.
        juce::Path outline;
        roundStroke (width).createStrokedPath (outline, line, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
        if (! fillSolid (g, outline))
            g.strokePath (line, roundStroke (width));
    }
}

GrView::GrView()
{
    // Silence until the editor's first copy: a level of 0 would draw as full scale.
    inLevels.fill (silenceDb);
    outLevels.fill (silenceDb);
    grLevels.fill (0.0f);
}

const FamilyPalette& GrView::colours() const
{
    return look != nullptr ? look->palette : familyPalette (*this);
}

void GrView::setBackdrop (std::function<void (juce::Graphics&)> paintBehind)
{
    backdrop = std::move (paintBehind);
    setOpaque (backdrop != nullptr);
}

std::array<float, 3> GrView::glowOpacities() const
{
    // 12 dB of reduction or more lights the cell fully.
    const float s = live ? juce::jlimit (0.0f, 1.0f, reduction (grSlowFallDb) / 12.0f) : 0.0f;
    const float q = live ? juce::jlimit (0.0f, 1.0f, reduction (grQuickDb) / 12.0f) : 0.0f;
    return { 0.1f + 0.3f * s, 0.16f + 0.44f * (s + q) / 2.0f, 0.18f + 0.8f * q };
}

GrView::Drawn GrView::drawn() const
{
    Drawn d;
    auto& plot = d.plot;
    plot.in = inLevels;
    plot.out = outLevels;
    plot.gr = grLevels;
    plot.focus = focus;
    plot.caption = caption;
    plot.showThreshold = showThreshold;
    plot.thresholdMarkDb = thresholdMarkDb;
    plot.mixShown = mixShown;
    plot.colourShown = colourShown;
    plot.emphasisShown = emphasisShown;
    plot.grRangeDb = grRangeDb;
    d.dark = look != nullptr && look->dark;

    const auto glow = glowOpacities();
    for (size_t i = 0; i < glow.size(); ++i)
        d.glow[i] = at (juce::Colours::black, glow[i]).getAlpha();

    const float held = reduction (grHoldDb);
    d.number.held = heldText();
    d.number.heldBright = live && held > 0.05f;
    return d;
}

const juce::String& GrView::heldText() const
{
    return heldCache.of (reduction (grHoldDb), [] (float held) { return juce::String (held, 1); });
}

juce::Rectangle<int> GrView::plotArea() const
{
    // The history ends at plotW; the output line's caps and the colour grain reach less than
    // 2 px beyond it, well inside the 14-px gap before the light cell.
    const Geometry geo ((float) getWidth(), (float) getHeight());
    return { 0, 0, std::min (getWidth(), (int) std::ceil (geo.plotW) + 7), getHeight() };
}

juce::Rectangle<int> GrView::glowArea() const
{
    // The outer glow, with a pixel around it for its edges' partial pixels.
    const Cell cell (Geometry ((float) getWidth(), (float) getHeight()));
    return cell.outerGlow().getSmallestIntegerContainer().expanded (1).getIntersection (getLocalBounds());
}

juce::Rectangle<int> GrView::numberArea() const
{
    // Below the glows, which end 3 px above the body's foot; the number's box starts 6 px below it.
    const Geometry geo ((float) getWidth(), (float) getHeight());
    const int left = std::max (0, (int) (geo.w - geo.side) - 2), top = Cell (geo).bottom + 4;
    return juce::Rectangle<int> (left, top, getWidth() - left, getHeight() - top).getIntersection (getLocalBounds());
}

juce::RectangleList<int> GrView::historyRows (const Drawn::Plot& plot) const
{
    const Geometry geo ((float) getWidth(), (float) getHeight());
    const int right = plotArea().getRight();
    // Two pixels around each for the shapes' partial pixels at every scale.
    constexpr int margin = 2;
    juce::RectangleList<int> rows;

    float longest = 0.0f;
    for (const float gr : plot.gr)
        if (const float len = geo.barLength (reduction (gr), plot.grRangeDb); len > 0.5f)
            longest = std::max (longest, len);
    if (longest > 0.0f)
        rows.add (juce::Rectangle<int>::leftTopRightBottom (0, 18 - margin, right, (int) std::ceil (18.0f + longest) + margin));

    // The input area's top and the output line's, half its width above its highest point.
    float top = geo.h;
    for (size_t i = 0; i < (size_t) points; ++i)
        top = std::min ({ top, geo.levelY (level (plot.in[i])), geo.levelY (level (plot.out[i])) - 0.8f });
    rows.add (juce::Rectangle<int>::leftTopRightBottom (0, (int) std::floor (top) - margin, right, getHeight()));

    return rows;
}

juce::RectangleList<int> GrView::changedPlotArea (const Drawn::Plot& before, const Drawn::Plot& after) const
{
    if (before.focus != none || after.focus != none || before.showThreshold || after.showThreshold)
        return plotArea();

    auto rows = historyRows (before);
    rows.add (historyRows (after));
    rows.clipTo (plotArea());
    return rows;
}

void GrView::refresh()
{
    auto now = drawn();
    const bool plot = ! (now.plot == shown.plot), glow = now.glow != shown.glow, number = ! (now.number == shown.number);

    if (! plot && ! glow && ! number && now.dark == shown.dark)
        return;

    // The parts that moved, each alone; the editor's tick asks for all of a frame's repaints
    // together, and the peer paints them in one pass.
    if (now.dark != shown.dark)
    {
        repaint();
    }
    else
    {
        auto areas = plot ? changedPlotArea (shown.plot, now.plot) : juce::RectangleList<int>();
        if (glow)
            areas.add (glowArea());
        if (number)
            areas.add (numberArea());
        for (const auto& r : areas)
            repaint (r);
    }

    shown = std::move (now);
}

void GrView::paint (juce::Graphics& g)
{
    if (backdrop != nullptr)
        backdrop (g);
    else
        paintFixedParts (g);

    const auto& p = colours();
    paintHistory (g, p);

    if (focus == emphasis && emphasisShown >= 0.0f)
        paintEmphasisInset (g, p);

    if (focus != none && caption.isNotEmpty())
        paintCaption (g, p);

    paintLightCell (g, p);
}

void GrView::paintHistory (juce::Graphics& g, const FamilyPalette& p) const
{
    const Geometry geo ((float) getWidth(), (float) getHeight());

    // Input area.
    juce::Path inputArea;
    inputArea.startNewSubPath (0.0f, geo.h);
    for (int i = 0; i < points; ++i)
        inputArea.lineTo (geo.pointX (i), geo.levelY (level (inLevels[(size_t) i])));
    inputArea.lineTo (geo.plotW, geo.h);
    inputArea.closeSubPath();
    g.setColour (focus == emphasis ? p.accent.withAlpha (0.28f) : p.line.withAlpha (0.42f));
    fillWithin (g, inputArea);

    // Threshold marker with its plate.
    if (showThreshold)
    {
        const float y = geo.levelY (thresholdMarkDb);
        g.setColour (p.accent);
        g.drawLine (0.0f, y, geo.plotW, y, 2.0f);

        g.setColour (p.card.withAlpha (0.9f));
        g.fillRoundedRectangle (3.0f, y - 17.0f, 84.0f, 14.0f, 4.0f);
        g.setColour (p.textDim);
        g.setFont (kerned (10.5f, false, 0.1f));
        g.drawText ("THRESHOLD", 6, (int) y - 16, 80, 12, juce::Justification::centredLeft, true);
    }

    // Output path, and the band between input and output while Mode has focus.
    juce::Path output;
    output.startNewSubPath (geo.pointX (0), geo.levelY (level (outLevels[0])));
    for (int i = 1; i < points; ++i)
        output.lineTo (geo.pointX (i), geo.levelY (level (outLevels[(size_t) i])));

    if (focus == mode)
    {
        juce::Path band;
        band.startNewSubPath (geo.pointX (0), geo.levelY (level (inLevels[0])));
        for (int i = 1; i < points; ++i)
            band.lineTo (geo.pointX (i), geo.levelY (level (inLevels[(size_t) i])));
        for (int i = points - 1; i >= 0; --i)
            band.lineTo (geo.pointX (i), geo.levelY (level (outLevels[(size_t) i])));
        band.closeSubPath();
        g.setColour (p.accent.withAlpha (0.55f));
        fillWithin (g, band);
    }

    const bool mixFocus = focus == colourOrMix && colourShown < 0.0f;
    if (mixFocus)
    {
        const float opacity = mixShown < 0.0f ? 0.2f : 0.2f + 0.8f * std::min (1.0f, mixShown);
        g.setColour (at (p.accent, opacity));
        strokeWithin (g, output, 2.6f);
    }
    else
    {
        g.setColour (p.text.withAlpha (0.85f));
        strokeWithin (g, output, 1.6f);
    }

    // Colour grain: the same dots at every paint, spread wider with more Color.
    if (focus == colourOrMix && colourShown >= 0.0f)
    {
        juce::Random random (7);
        g.setColour (p.leafAccent.withAlpha (0.9f));
        for (int i = 0; i < points; i += 2)
        {
            const float u1 = random.nextFloat(), u2 = random.nextFloat(), u3 = random.nextFloat();
            const float x = geo.pointX (i) + 3.0f * geo.dx * (u1 - 0.5f);
            const float y = geo.levelY (level (outLevels[(size_t) i])) + (3.5f * colourShown + 0.5f) * 2.0f * (u2 - 0.5f) * u3;
            g.fillRect (x, y, 1.6f, 1.6f);
        }
    }

    // Gain-reduction bars hanging from y = 18, then their caps. Neighbours overlap by 0.4 px
    // so that a run reads as one band; each pass is filled as one shape, so the overlaps are
    // not drawn twice (at 0.55 they would show as darker stripes).
    const float barWidth = std::max (geo.dx + 0.4f, 1.0f);
    std::vector<juce::Rectangle<float>> bars, caps;
    bars.reserve (points);
    caps.reserve (points);
    for (int i = 0; i < points; ++i)
    {
        if (const float len = geo.barLength (reduction (grLevels[(size_t) i]), grRangeDb); len > 0.5f)
        {
            bars.emplace_back ((float) i * geo.dx, 18.0f, barWidth, len);
            caps.emplace_back ((float) i * geo.dx, 18.0f + len - 1.3f, barWidth, 1.3f);
        }
    }
    g.setColour (p.accent.withAlpha (0.55f));
    fillUnion (g, bars);
    g.setColour (p.accent);
    fillUnion (g, caps);

    // The threshold's plate and the colour grain can reach this rule, so it is drawn here.
    g.setColour (p.line);
    g.drawLine (0.0f, geo.grMax + 22.0f, geo.plotW, geo.grMax + 22.0f, 1.0f);
}

void GrView::paintFixedParts (juce::Graphics& g) const
{
    const auto& p = colours();
    const Geometry geo ((float) getWidth(), (float) getHeight());

    g.setColour (p.line);
    g.drawLine (0.0f, 16.0f, geo.plotW, 16.0f, 1.0f);

    g.setColour (p.textDim);
    g.setFont (kerned (10.5f, false, 0.1f));
    g.drawText ("GAIN TAKEN OFF", 2, 1, 140, 12, juce::Justification::centredLeft, true);

    const Cell cell (geo);

    g.setFont (kerned (10.5f, false, 0.12f));
    g.drawText ("LIGHT CELL", cell.x, 2, cell.width, 14, juce::Justification::centred, true);

    // The glows sit 3 px and more inside the body, clear of its outline.
    const juce::Rectangle<float> body (cell.cx - 38.0f, 26.0f, 76.0f, std::max (cell.height, 0.0f));
    g.setColour (p.line);
    g.fillRoundedRectangle (body, 14.0f);
    g.setColour (p.textDim.withAlpha (0.5f));
    g.drawRoundedRectangle (body, 14.0f, 1.2f);

    g.setColour (p.textDim);
    g.setFont (familyFont (12.0f, true));
    g.drawText ("dB", cell.x, cell.bottom + 36, cell.width, 16, juce::Justification::centred, true);
}

void GrView::paintEmphasisInset (juce::Graphics& g, const FamilyPalette& p) const
{
    const Geometry geo ((float) getWidth(), (float) getHeight());
    const juce::Rectangle<float> inset (8.0f, geo.y0 + 8.0f, 150.0f, 84.0f);
    g.setColour (p.card.withAlpha (0.94f));
    g.fillRoundedRectangle (inset, 8.0f);
    g.setColour (p.line);
    g.drawRoundedRectangle (inset, 8.0f, 1.2f);

    const float base = geo.y0 + 50.0f;
    g.setColour (p.textDim.withAlpha (0.5f));
    g.drawLine (20.0f, base, 146.0f, base, 1.0f);

    // The detector's lift: a high shelf at 2.5 kHz of up to 12 dB, on a 20 Hz...20 kHz axis.
    const float liftDb = 12.0f * std::min (1.0f, emphasisShown);
    juce::Path curve;
    for (int i = 0; i <= 60; ++i)
    {
        const float f = 20.0f * std::pow (1000.0f, (float) i / 60.0f);
        const float lift = liftDb / (1.0f + (2500.0f / f) * (2500.0f / f));
        const juce::Point<float> pt (20.0f + 126.0f * (float) i / 60.0f, base - 26.0f * juce::jlimit (-1.0f, 1.0f, lift / 14.0f));
        if (i == 0)
            curve.startNewSubPath (pt);
        else
            curve.lineTo (pt);
    }
    g.setColour (p.accent);
    g.strokePath (curve, roundStroke (3.5f));
}

void GrView::paintCaption (juce::Graphics& g, const FamilyPalette& p) const
{
    const Geometry geo ((float) getWidth(), (float) getHeight());
    float cy = focus == peakReduction ? geo.levelY (thresholdMarkDb) - 11.0f : geo.y0 + 22.0f;
    cy = std::max (cy, geo.y0 + 12.0f);

    const auto font = kerned (10.5f, false, 0.05f);
    const float tw = juce::GlyphArrangement::getStringWidth (font, caption);
    const juce::Rectangle<float> plate (geo.plotW - 2.0f - (tw + 12.0f), cy - 7.5f, tw + 12.0f, 15.0f);

    g.setColour (p.card.withAlpha (0.92f));
    g.fillRoundedRectangle (plate, 7.5f);
    g.setColour (p.accent);
    g.setFont (font);
    g.drawText (caption, plate, juce::Justification::centred, true);
}

void GrView::paintLightCell (juce::Graphics& g, const FamilyPalette& p) const
{
    const Cell cell (Geometry ((float) getWidth(), (float) getHeight()));

    const auto glow = glowOpacities();
    g.setColour (at (p.accent, glow[0]));
    fillRounded (g, cell.outerGlow(), 12.0f);
    g.setColour (at (p.accent, glow[1]));
    fillRounded (g, { cell.cx - 26.0f, 40.0f, 52.0f, std::max (cell.height - 28.0f, 0.0f) }, 9.0f);
    g.setColour (at (p.accent.brighter (0.35f), glow[2]));
    fillRounded (g, { cell.cx - 16.0f, 52.0f, 32.0f, std::max (cell.height - 52.0f, 0.0f) }, 6.0f);

    const float held = reduction (grHoldDb);
    g.setColour (live && held > 0.05f ? p.text : p.textDim);
    g.setFont (familyFont (26.0f, true));
    g.drawText (heldText(), cell.x, cell.bottom + 6, cell.width, 30, juce::Justification::centred, true);
}
}
