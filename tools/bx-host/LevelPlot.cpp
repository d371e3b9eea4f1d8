/*
 * Draws two stacked panels over the same time span, levels above and gain reduction below, and
 * saves such a picture as a PNG. Each panel holds its pixel area together with its time and
 * decibel range, and both the curves and the grid go through that one mapping, which keeps them in
 * step. The tracks arrive already measured; a reduction of NaN marks a window without a value and
 * becomes a gap.
 */
#include "LevelPlot.h"
#include "AtomicFile.h"
#include "Failure.h"

#include <cmath>

namespace bxhost
{
namespace
{
    constexpr int width = 1400, height = 860;
    constexpr float left = 90.0f, right = 30.0f;
    constexpr float levelFloorDb = -60.0f;

    const juce::Colour ink { 0xff202020 }, grid { 0xffdddddd }, inputColour { 0xff9db4cc },
                       outputColour { 0xff1f4e96 }, reductionColour { 0xffc8372d };

    juce::Font font (float size, bool bold = false)
    {
        return juce::Font (juce::FontOptions (size, bold ? juce::Font::bold : juce::Font::plain));
    }

    // Maps time and decibels to pixels inside one panel.
    struct Panel
    {
        juce::Rectangle<float> area;
        double seconds;
        float topDb, bottomDb;

        float x (double t) const   { return area.getX() + (float) (t / seconds) * area.getWidth(); }
        // Values outside the range are held at the panel's edge, so silence lies on the floor
        // instead of running into the panel below. In the level panel, 0 to -60 dB over 430 pixels
        // from 60 down, -30 dB lands at 60 + 0.5 * 430 = 275.
        float y (float db) const
        {
            const float clamped = juce::jlimit (std::min (topDb, bottomDb), std::max (topDb, bottomDb), db);
            return area.getY() + (topDb - clamped) / (topDb - bottomDb) * area.getHeight();
        }
    };

    // The text is laid out in a 400 by 24 box centred on the point, then turned a quarter
    // anticlockwise about it, so that it reads upwards. The saved state undoes the rotation on
    // return; without it all later drawing would be turned too.
    void drawVerticalLabel (juce::Graphics& g, const juce::String& text, float x, float centreY)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, x, centreY));
        g.drawText (text, juce::Rectangle<float> (x - 200.0f, centreY - 12.0f, 400.0f, 24.0f), juce::Justification::centred);
    }

    void drawFrame (juce::Graphics& g, const Panel& p, float dbStep, const juce::String& yLabel, bool timeLabels)
    {
        g.setFont (font (15.0f));

        // Grid lines sit on whole multiples of the step, from the first one inside the range: a
        // panel down to -15 dB with 6 dB steps starts at ceil(-2.5) * 6 = -12, then -6 and 0.
        for (float db = std::ceil (std::min (p.topDb, p.bottomDb) / dbStep) * dbStep; db <= std::max (p.topDb, p.bottomDb); db += dbStep)
        {
            g.setColour (grid);
            g.drawHorizontalLine ((int) p.y (db), p.area.getX(), p.area.getRight());
            g.setColour (ink);
            g.drawText (juce::String (std::abs (db) < 0.01f ? 0.0f : db, 0),
                        juce::Rectangle<float> (p.area.getX() - 50.0f, p.y (db) - 9.0f, 44.0f, 18.0f), juce::Justification::centredRight);
        }

        const double tickStep = p.seconds <= 15.0 ? 1.0 : p.seconds <= 60.0 ? 5.0 : 30.0;
        // The tolerance keeps a tick that falls exactly on the end, should repeated addition
        // overshoot it slightly.
        for (double t = 0.0; t <= p.seconds + 1e-9; t += tickStep)
        {
            g.setColour (grid);
            g.drawVerticalLine ((int) p.x (t), p.area.getY(), p.area.getBottom());
            if (timeLabels)
            {
                g.setColour (ink);
                g.drawText (juce::String (t, 0), juce::Rectangle<float> (p.x (t) - 30.0f, p.area.getBottom() + 4.0f, 60.0f, 18.0f),
                            juce::Justification::centred);
            }
        }

        g.setColour (ink);
        g.drawRect (p.area, 1.0f);
        drawVerticalLabel (g, yLabel, 22.0f, p.area.getCentreY());
    }

    juce::Path line (const Panel& p, const LevelTrack& track)
    {
        juce::Path path;
        for (size_t i = 0; i < track.db.size(); ++i)
        {
            const float x = p.x ((double) i * track.hopSeconds), y = p.y (track.db[i]);
            if (i == 0) path.startNewSubPath (x, y); else path.lineTo (x, y);
        }
        return path;
    }

    // Closes the curve into an area: down from the last point, back along the bottom to the left
    // edge, and up to the first. An empty track gives an empty path.
    juce::Path filledDown (const Panel& p, const LevelTrack& track)
    {
        auto path = line (p, track);
        if (! track.db.empty())
        {
            path.lineTo (p.x ((double) (track.db.size() - 1) * track.hopSeconds), p.area.getBottom());
            path.lineTo (p.area.getX(), p.area.getBottom());
            path.closeSubPath();
        }
        return path;
    }

    void drawLegendEntry (juce::Graphics& g, juce::Colour colour, const juce::String& text, float x, float y)
    {
        g.setColour (colour);
        g.fillRect (x, y + 5.0f, 26.0f, 8.0f);
        g.setColour (ink);
        g.drawText (text, juce::Rectangle<float> (x + 32.0f, y, 200.0f, 18.0f), juce::Justification::centredLeft);
    }
}

juce::Image plotLevels (const LevelTrack& input, const LevelTrack& output, const Reduction& reduction,
                        const juce::String& title, const juce::String& levelLabel)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);

    // The span is the number of windows times the hop, with lower limits so that an empty track
    // cannot make Panel::x divide by zero. Ten seconds at 48 kHz in 20 ms windows every 5 ms are
    // 1997 windows, or 9.985 s.
    const double seconds = std::max (1e-3, (double) std::max<size_t> (1, input.db.size()) * input.hopSeconds);

    g.setColour (ink);
    g.setFont (font (22.0f, true));
    g.drawText (title, juce::Rectangle<float> (left, 12.0f, (float) width - left - right, 30.0f), juce::Justification::centredLeft);

    // Levels: the input as a pale area, the output as a line over it.
    const Panel levels { { left, 60.0f, (float) width - left - right, 430.0f }, seconds, 0.0f, levelFloorDb };
    drawFrame (g, levels, 10.0f, levelLabel, false);
    g.setColour (inputColour.withAlpha (0.7f));
    g.fillPath (filledDown (levels, input));
    g.setColour (outputColour);
    g.strokePath (line (levels, output), juce::PathStrokeType (1.6f));

    g.setFont (font (15.0f));
    g.setColour (juce::Colours::white.withAlpha (0.85f));
    g.fillRect (levels.area.getRight() - 130.0f, levels.area.getY() + 8.0f, 120.0f, 48.0f);
    drawLegendEntry (g, inputColour, "input", levels.area.getRight() - 124.0f, levels.area.getY() + 11.0f);
    drawLegendEntry (g, outputColour, "output", levels.area.getRight() - 124.0f, levels.area.getY() + 33.0f);

    // Gain reduction hangs down from 0 dB, to a depth rounded up to 3 dB steps.
    const float depth = std::max (6.0f, std::ceil (reduction.peak / 3.0f) * 3.0f);
    // A peak of 7.2 dB gives a depth of 9 dB; a peak under 6 dB still gets 6, so slight reductions
    // are not blown up to fill the panel. Past 12 dB the grid widens to 6 dB steps.
    const Panel gr { { left, 530.0f, (float) width - left - right, 250.0f }, seconds, 0.0f, -depth };
    drawFrame (g, gr, depth > 12.0f ? 6.0f : 3.0f, "gain reduction (dB)", true);

    // Holds one closed shape for each run of windows that have a value. A NaN ends the run by
    // returning to the 0 dB line at the last x, which leaves the gap blank instead of bridging it.
    juce::Path area;
    bool open = false;
    float lastX = gr.area.getX();
    for (size_t i = 0; i < reduction.db.size(); ++i)
    {
        const float x = gr.x ((double) i * input.hopSeconds);
        if (std::isnan (reduction.db[i]))
        {
            if (open) { area.lineTo (lastX, gr.y (0.0f)); area.closeSubPath(); open = false; }
            continue;
        }

        // A negative reduction, where the output is louder than the input, is drawn at 0 dB.
        const float y = gr.y (-std::max (0.0f, reduction.db[i]));
        if (! open) { area.startNewSubPath (x, gr.y (0.0f)); open = true; }
        area.lineTo (x, y);
        lastX = x;
    }
    // A run that lasts to the final window has no NaN after it to close it.
    if (open) { area.lineTo (lastX, gr.y (0.0f)); area.closeSubPath(); }

    g.setColour (reductionColour.withAlpha (0.75f));
    g.fillPath (area);

    g.setColour (ink);
    g.setFont (font (16.0f));
    g.drawText ("time (s)", juce::Rectangle<float> (left, 806.0f, (float) width - left - right, 22.0f), juce::Justification::centred);
    g.setFont (font (14.0f));
    g.drawText ("gain reduction = input level - output level per window; blank where the input is below "
                    + juce::String (reduction.gateDb, 0) + " dBFS",
                juce::Rectangle<float> (left, 832.0f, (float) width - left - right, 20.0f), juce::Justification::centredLeft);

    return image;
}

void savePng (const juce::Image& image, const juce::File& file)
{
    // The inner block destroys the stream, which flushes and closes it, before the commit. A
    // failed write throws, so the commit is not reached.
    AtomicFile out (file);
    {
        juce::FileOutputStream stream (out.temporary());
        juce::PNGImageFormat png;
        if (stream.failedToOpen() || ! png.writeImageToStream (image, stream))
            throw Failure ("cannot write " + file.getFullPathName().toStdString() + ": writing the PNG failed");
    }
    out.commit();
}
}
