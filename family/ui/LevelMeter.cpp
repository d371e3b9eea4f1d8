#include "LevelMeter.h"

#include "family/dsp/IoStage.h"
#include "family/settings/SharedSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace family
{
namespace
{
    // Text centred on the middle of `box`, never cut short where the face runs wider than the
    // box (the fallback faces do).
    void drawCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box)
    {
        g.drawText (text, box.expanded (24.0f, 0.0f), juce::Justification::centred, false);
    }

    const char* const helpTail =
        " The bar is the peak level, the line the loudest peak of the last two seconds. The number is the "
        "loudest peak so far: click it to start again. The red mark above the bars lights for three seconds "
        "when a sample goes over 0 dB or sits flat at full scale. The small word under the title says whether "
        "it shows the highest sample (peak) or the true peak (true pk) (what the sound reaches between the "
        "samples once it is played, as streaming services measure it): click it to change.";
}

LevelMeter::LevelMeter (IoHost& h, bool output, int top, int bottom)
    : host (h), isOutput (output), topInset (top), bottomInset (bottom)
{
    // Its gradient covers it: nothing behind it needs drawing when it repaints.
    setOpaque (true);
    look.setDark (host.ioDark());
    setTooltip (juce::String (output ? "Output level: the sound this plug-in sends out (after Out and Gain Match)."
                                     : "Input level: the sound this plug-in hears (after the In slider).")
                + helpTail);

    // The tap kept filling while no window was open: what it holds now belongs to that time.
    tap().discard();
    startTimer (33);
}

MeterTap& LevelMeter::tap() const noexcept
{
    auto& stage = host.ioStage();
    return isOutput ? stage.outputTap : stage.inputTap;
}

bool LevelMeter::pictureMode()
{
    static const bool on = std::getenv ("BX_PICTURE") != nullptr;
    return on;
}

float LevelMeter::displayDb (float peak, bool picture) noexcept
{
    float d = 20.0f * std::log10 (std::max (1.0e-6f, peak));

    if (picture && d > -14.0f)
        d = -14.0f + 10.0f * (1.0f - std::exp (-(d + 14.0f) / 10.0f));

    return d;
}

juce::String LevelMeter::numberText (float peak)
{
    return peak <= 0.00001f ? juce::String ("-inf") : juce::String (20.0f * std::log10 (peak), 1);
}

float LevelMeter::fraction (float db) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f);
}

void LevelMeter::followPreference()
{
    // Only a change of the file moves the engine's flag: a click here whose write was lost
    // must not be undone by the file's old value.
    const bool preferred = family::truePeakPreferred();

    if (preferenceRead != preferred)
        host.ioStage().truePeak.exchange (preferred);

    preferenceRead = preferred;
}

void LevelMeter::timerCallback()
{
    if (look.dark != host.ioDark())
        look.setDark (host.ioDark());

    if (tickCount++ % 20 == 19)
        followPreference();

    const auto reading = tap().take();
    channelsShown = reading.channels >= 2 ? 2 : 1;
    const bool picture = pictureMode();

    if (reading.clipped && ! picture)
        clipTicks = clipMarkTicks;
    else if (clipTicks > 0)
        --clipTicks;

    for (int ch = 0; ch < 2; ++ch)
    {
        // A peak meter: the bar is the block's largest level, never its average.
        const float p = reading.peak[ch];
        const float d = displayDb (p, picture);

        barDb[ch] = barDb[ch] < d ? d : std::max (barDb[ch] - barFallDb, d);

        if (d >= holdDb[ch])
        {
            holdDb[ch] = d;
            holdTicks[ch] = 0;
        }
        else if (holdTicks[ch]++ >= holdTicksBeforeFall)
        {
            holdDb[ch] = std::max (holdDb[ch] - holdFallDb, d);
        }

        const float candidate = picture ? std::pow (10.0f, d / 20.0f) : p;
        peakSoFar = std::max (peakSoFar, candidate);
    }

    refresh();
}

float LevelMeter::barTop() const noexcept  { return (float) (topInset + 48); }
float LevelMeter::barHeight() const noexcept  { return (float) (getHeight() - topInset - bottomInset - 48); }
float LevelMeter::yOf (float db) const noexcept  { return barTop() + barHeight() - fraction (db) * barHeight(); }

LevelMeter::Drawn LevelMeter::drawn() const
{
    Drawn d;
    d.dark = look.dark;
    d.truePeak = host.ioStage().truePeak.load();
    d.clip = clipTicks > 0;
    d.channels = channelsShown;
    d.number = shownNumber();

    for (int ch = 0; ch < 2; ++ch)
    {
        d.levelTop[ch] = yOf (barDb[ch]);
        d.holdTop[ch] = holdDb[ch] > -60.0f ? yOf (holdDb[ch]) : -1.0f;
    }

    return d;
}

juce::Rectangle<int> LevelMeter::headerArea() const noexcept
{
    return { 0, 0, getWidth(), topInset + 48 };
}

juce::Rectangle<int> LevelMeter::barArea() const noexcept
{
    // From the clip marks 6 px above the bars to the hold line 1 px below their foot, and
    // a pixel either side of both bars for the hold lines and the edges' anti-aliasing.
    const int left = (int) firstBarX() - 2;
    const int top = (int) barTop() - 7;
    return { left, top, 24, (int) std::ceil (barTop() + barHeight()) + 2 - top };
}

juce::Rectangle<int> LevelMeter::barRows (float a, float b) const noexcept
{
    // Two pixels either way hold a bar top's partial row and a hold line's 2-px height.
    const auto area = barArea();
    const int top = (int) std::floor (std::min (a, b)) - 2;
    const int bottom = (int) std::ceil (std::max (a, b)) + 2;
    return area.getIntersection ({ area.getX(), top, area.getWidth(), bottom - top });
}

void LevelMeter::refresh()
{
    const auto now = drawn();

    if (now.dark != shown.dark || now.channels != shown.channels)
    {
        still.forget();
        repaint();
    }
    else
    {
        if (now.number != shown.number || now.clip != shown.clip || now.truePeak != shown.truePeak)
            repaint (headerArea());

        if (now.clip != shown.clip)
        {
            repaint (barArea());
        }
        else
        {
            // Only the rows between where a bar's top or a hold line was and where it is now:
            // a falling bar moves a few pixels a tick, and the rest of the column stays.
            juce::RectangleList<int> moved;

            for (int ch = 0; ch < 2; ++ch)
            {
                if (now.levelTop[ch] != shown.levelTop[ch])
                    moved.add (barRows (now.levelTop[ch], shown.levelTop[ch]));

                if (now.holdTop[ch] != shown.holdTop[ch])
                    for (const float y : { now.holdTop[ch], shown.holdTop[ch] })
                        if (y >= 0.0f)
                            moved.add (barRows (y, y));
            }

            for (const auto& rows : moved)
                repaint (rows);
        }
    }

    shown = now;
}

void LevelMeter::paint (juce::Graphics& g)
{
    still.draw (g, *this, [this] (juce::Graphics& sg) { paintStill (sg); });
    paintMoving (g);
}

void LevelMeter::paintStill (juce::Graphics& g)
{
    const auto& palette = look.palette;
    const int t = topInset;
    const float x0 = firstBarX();

    g.setGradientFill (juce::ColourGradient::vertical (palette.backgroundTop, 0.0f, palette.backgroundBottom, (float) getHeight()));
    g.fillRect (getLocalBounds());

    g.setColour (palette.textDim);
    g.setFont (familyFont (10.5f, false).withExtraKerningFactor (0.14f));
    drawCentred (g, isOutput ? "OUT" : "IN", { x0 - 2.0f, (float) t, 23.0f, 14.0f });

    g.setFont (familyFont (9.5f, false));

    for (const int v : { 0, -6, -12, -24, -36, -48, -60 })
    {
        const float y = yOf ((float) v);
        // Input: right of the bars, from x0 + 19 to x0 + 22; output: left of them, from x0 - 4
        // up to the first bar at x0.
        const float tickFrom = isOutput ? x0 - 4.0f : x0 + 19.0f;
        const float tickTo = isOutput ? x0 : x0 + 22.0f;
        g.setColour (palette.textDim.withAlpha ((juce::uint8) 89));
        g.drawLine (tickFrom, y, tickTo, y, 1.0f);

        g.setColour (palette.textDim);
        g.drawText (juce::String (v), juce::Rectangle<int> (isOutput ? 0 : 45, (int) y - 6, 19, 12),
                    isOutput ? juce::Justification::centredRight : juce::Justification::centredLeft, false);
    }

    // The bars' tracks; nothing that moves overlaps a tick or a label.
    for (int ch = 0; ch < channelsShown; ++ch)
    {
        g.setColour (palette.line);
        g.fillRoundedRectangle (x0 + 11.0f * (float) ch, barTop(), 8.0f, barHeight(), 2.5f);
    }
}

void LevelMeter::paintMoving (juce::Graphics& g)
{
    const auto& palette = look.palette;
    const int t = topInset;
    const float x0 = firstBarX();
    const float barTop = this->barTop();
    const float barBottom = barTop + barHeight();

    const bool truePeak = host.ioStage().truePeak.load();
    g.setColour (truePeak ? palette.accent : palette.textDim);
    g.setFont (familyFont (9.5f, false).withExtraKerningFactor (0.08f));
    drawCentred (g, truePeak ? "true pk" : "peak", { x0 - 12.0f, (float) (t + 14), 43.0f, 12.0f });

    g.setColour (clipTicks > 0 ? palette.alert : palette.text.withAlpha ((juce::uint8) 217));
    g.setFont (familyFont (11.5f, true));
    drawCentred (g, shownNumber(), { x0 - 4.0f, (float) (t + 28), 27.0f, 16.0f });

    for (int ch = 0; ch < channelsShown; ++ch)
    {
        const float x = x0 + 11.0f * (float) ch;

        const float levelTop = yOf (barDb[ch]);
        if (barBottom - levelTop >= 0.5f)
        {
            g.setColour (palette.accent);
            g.fillRect (juce::Rectangle<float> (x, levelTop, 8.0f, barBottom - levelTop));
        }

        if (holdDb[ch] > -60.0f)
        {
            g.setColour (palette.text.withAlpha ((juce::uint8) 230));
            g.fillRect (juce::Rectangle<float> (x - 1.0f, yOf (holdDb[ch]) - 1.0f, 10.0f, 2.0f));
        }

        g.setColour (clipTicks > 0 ? palette.alert : palette.textDim.withAlpha ((juce::uint8) 64));
        g.fillRoundedRectangle (x, barTop - 6.0f, 8.0f, 3.0f, 1.5f);
    }
}

void LevelMeter::mouseDown (const juce::MouseEvent& e)
{
    // The right button is the host's; the meter has no parameter to offer it.
    if (e.mods.isPopupMenu())
        return;

    const int t = topInset;

    if (e.y >= t + 13 && e.y < t + 27)
    {
        const bool truePeak = ! host.ioStage().truePeak.load();
        host.ioStage().truePeak.exchange (truePeak);
        family::setTruePeakPreferred (truePeak);
        // What the file says now; it still holds the old value when the write was lost.
        preferenceRead = family::truePeakPreferred();
        reset();
    }
    else if (e.y >= t + 27 && e.y < t + 46)
    {
        reset();
    }
}

void LevelMeter::reset()
{
    peakSoFar = 0.0f;
    clipTicks = 0;
    holdDb[0] = holdDb[1] = -70.0f;  // below the drawn range until the next level
    refresh();
}
}
