/*
 * Builds the window, draws its unmoving picture and polls the processor from a timer. Parameter
 * edits go out through the attachments; levels and gain reduction come back through atomics, which
 * each tick copies into the history view, so the audio side is never made to wait for the window.
 * The tick counts stalled blocks first, as the history and the readings depend on that count, and
 * refreshes the view once its fields are filled. Layout rectangles set in resized are what the
 * still picture is drawn from.
 */
#include "PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    juce::String percentText (double value)  { return juce::String (juce::roundToInt (value)) + " %"; }

    // A published reduction as the readings may trust it: one that is not finite reads as none.
    float shownReduction (float db)  { return std::isfinite (db) ? db : 0.0f; }

    // The vendor's emblem: a peak over still water, in the accent colour.
    void drawEmblem (juce::Graphics& g, const FamilyPalette& p, juce::Rectangle<float> box)
    {
        // With the box at y = 20, the peak stands from 21 to 34 and the two waves lie at 38 and
        // 42, the lower one fainter.
        juce::Path peak;
        peak.addTriangle (box.getX(), box.getY() + 14.0f, box.getCentreX(), box.getY() + 1.0f,
                          box.getRight(), box.getY() + 14.0f);
        g.setColour (p.accent);
        g.fillPath (peak);

        for (int i = 0; i < 2; ++i)
        {
            juce::Path wave;
            const float y = box.getY() + 18.0f + 4.0f * (float) i;
            wave.startNewSubPath (box.getX(), y);
            wave.cubicTo (box.getX() + 4.0f, y - 2.0f, box.getCentreX() - 2.0f, y - 2.0f, box.getCentreX(), y);
            wave.cubicTo (box.getCentreX() + 2.0f, y + 2.0f, box.getRight() - 4.0f, y + 2.0f, box.getRight(), y);
            g.setColour (p.accent.withAlpha (i == 0 ? 1.0f : 0.55f));
            g.strokePath (wave, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
}

// Members initialise in the order the class declares them: the knobs come before their
// attachments, which bind to them here and are destroyed first. The sidechain lambda captures
// `this` before `sidechainShown` has its value, which works because the control does not call it
// while being built.
TarnAudioProcessorEditor::TarnAudioProcessorEditor (TarnAudioProcessor& p)
    : processor (p),
      deltaControl (p.ioState()),
      sidechainControl (p.ioState(), [this] { return sidechainShown; }),
      tooltipWindow (this),
      modeSwitch (p.ioState(), "mode", { "Compress", "Limit" }),
      attachPeak (std::make_unique<SliderAttachment> (p.ioState(), "peak", peakKnob)),
      attachEmphasis (std::make_unique<SliderAttachment> (p.ioState(), "emphasis", emphasisKnob)),
      attachColour (std::make_unique<SliderAttachment> (p.ioState(), "colour", colourKnob)),
      attachMix (std::make_unique<SliderAttachment> (p.ioState(), "mix", mixKnob)),
      lastBlockCount (p.history().blockCounter.load (std::memory_order_acquire))
{
    // The component keeps a pointer to `look`, not a copy, so the destructor has to clear it.
    setLookAndFeel (&look);

    setUpKnob (peakKnob, "peak", 28.0, [] (double v) { return juce::String (v, 1); },
               "How much of the sound is held down. It is the threshold: more Peak Reduction, a lower threshold, more of the sound compressed. The gain to make up for it is the Out slider along the bottom.",
               false);
    setUpKnob (emphasisKnob, "emphasis", 0.0, percentText,
               "Lifts the highs in what the compressor listens to, so the high end (sibilance, cymbals) is held down more firmly than the rest. At 0 it listens to the whole sound the same.",
               false);
    setUpKnob (colourKnob, "colour", 25.0, percentText,
               "A warm saturation after the compressor, more of it the harder the compressor is working. At 0 it is only the compressor.",
               true);
    setUpKnob (mixKnob, "mix", 100.0, percentText,
               "How much of the compressed sound is blended with the original. Below 100 % is parallel compression: the body comes up while the original's punch stays.",
               false);

    modeSwitch.setTooltip ("Compress: a gentle ratio of about 3 to 1 with a very wide knee, for smoothing and leveling. Limit: about 10 to 1, firm, for catching peaks. The release is two-stage and remembers how long the compressor has been working: half of it goes quickly, the rest creeps away.");
    addAndMakeVisible (modeSwitch);

    grView.look = &look;
    // The view draws the still picture behind itself, so it can be opaque: its 30 repaints a
    // second then never reach this editor's paint. Its part lies inside the gradient, which
    // covers every pixel, so it is kept opaque.
    grView.setBackdrop ([this] (juce::Graphics& g)
    {
        viewBackdrop.draw (g, grView, [this] (juce::Graphics& ig)
        {
            {
                // Shifts the editor's picture by the view's position, (46, 74) in the normal
                // layout, so the part behind the view lands at its origin. The saved state ends
                // with this block, so the fixed parts after it are drawn in the view's own
                // coordinates.
                juce::Graphics::ScopedSaveState state (ig);
                ig.setOrigin (-grView.getPosition());
                paintStill (ig);
            }
            grView.paintFixedParts (ig);
        });
    });
    grView.setTooltip ("What the compressor is doing, over the last few seconds. Grey: the level coming in. The line: the level going out. The orange bars hanging from the top are the gain being taken off, and the number on the right is the amount now. The release is slow and remembers how long the compressor has been working.");
    addAndMakeVisible (grView);

    // The click changes just the shared theme state; the colours follow at the next tick, in
    // followTheme, as they do for a change made elsewhere.
    themeButton.onClick = [this] { processor.themeState().toggle(); };
    addAndMakeVisible (themeButton);
    addAndMakeVisible (helpButton);
    addAndMakeVisible (deltaControl);
    addAndMakeVisible (sidechainControl);

    // Applied before the first tick, so followTheme finds `look.dark` already in step and does not
    // throw the pictures away at once.
    look.setDark (processor.themeState().isDark());
    sendLookAndFeelChange();
    // Comes after the last addAndMakeVisible, when all the buttons are in the tree under this
    // component.
    family::noKeysOnButtons (*this);

    // setSize calls resized, which places the children and fills the rectangles paintStill reads,
    // so the children are set up before it.
    setSize (contentWidth, contentHeight);
    // `true` asks for events from nested children as well; without it a press on a knob would not
    // reach the tracker.
    addMouseListener (&holdTracker, true);
    // About 30 ticks a second. Limits and fall rates below are counted in ticks, so another
    // interval changes their timing: the stall limit of 6 is about 0.2 s.
    startTimer (33);
}

TarnAudioProcessorEditor::~TarnAudioProcessorEditor()
{
    // Both calls drop pointers to members that are destroyed before the Component base is.
    removeMouseListener (&holdTracker);
    setLookAndFeel (nullptr);
}

void TarnAudioProcessorEditor::setUpKnob (family::Knob& knob, const char* parameterId, double doubleClickValue,
                                          std::function<juce::String (double)> text, const char* help, bool leaf)
{
    knob.parameter = processor.ioState().getParameter (parameterId);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 18);
    knob.setTextBoxIsEditable (true);
    // Has to run after the slider attachment exists: the attachment installs its own double-click
    // value and text function, and this one and the next lines replace them.
    knob.setDoubleClickReturnValue (true, doubleClickValue);
    knob.textFromValueFunction = std::move (text);
    knob.setTooltip (help);
    if (leaf)
        knob.getProperties().set ("leaf", true);
    // Redraws the text box with the new function; the attachment had already filled it using the
    // old one.
    knob.updateText();
    addAndMakeVisible (knob);
}

void TarnAudioProcessorEditor::resized()
{
    const int w = getWidth(), h = getHeight();

    themeButton.setBounds (w - 52, 20, 28, 28);
    helpButton.setBounds (w - 86, 20, 28, 28);
    deltaControl.setBounds (206, 17, 62, 28);
    sidechainControl.setBounds (280, 17, 232, 28);

    // At 700 x 520 this is 652 x 270 and ends at y = 328, so the control row runs from 332 to 486.
    // The view sits inside it, 22 in from each side and 16 from top and bottom.
    const juce::Rectangle<int> historyArea { 24, 58, w - 48, h - 250 };
    grView.setBounds (46, 74, std::max (0, w - 92), std::max (0, h - 282));

    controlRow = { 34, historyArea.getBottom() + 4, w - 68, 154 };
    modeCell = { 34, controlRow.getY(), 214, 154 };
    modeSwitch.setBounds (56, historyArea.getBottom() + 66, 170, 38);

    // The mode cell takes 214 and the knobs share the rest: (632 - 214) / 4 gives 104 in whole
    // pixels, with 2 left over at the right. Each knob is then 80 x 92.
    const int column = (controlRow.getWidth() - 214) / 4;
    juce::Slider* knobs[] = { &peakKnob, &emphasisKnob, &colourKnob, &mixKnob };
    for (int i = 0; i < 4; ++i)
    {
        knobCells[(size_t) i] = { 248 + i * column, controlRow.getY(), column, 154 };
        const auto& cell = knobCells[(size_t) i];
        knobs[i]->setBounds (cell.getX() + 12, cell.getY() + 32, std::max (0, column - 24), std::max (0, 154 - 62));
    }
}

void TarnAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Nothing here moves: it is drawn once into the still image, and each paint copies it.
    still.draw (g, *this, [this] (juce::Graphics& ig) { paintStill (ig); });
}

// Drawn into two cached images, the editor's own and the view's backdrop. What it shows may depend
// on size, layout and `look` alone; anything else that can change needs a forget() on both, as
// followTheme does.
void TarnAudioProcessorEditor::paintStill (juce::Graphics& g)
{
    const auto& p = look.palette;
    const int w = getWidth(), h = getHeight();

    g.setGradientFill (juce::ColourGradient (p.backgroundTop, 0.0f, 0.0f, p.backgroundBottom, 0.0f, (float) h, false));
    g.fillAll();

    drawEmblem (g, p, { 30.0f, 20.0f, 16.0f, 24.0f });

    g.setColour (p.text);
    g.setFont (familyFont (21.0f, true).withExtraKerningFactor (0.1f));
    g.drawText ("bx tarn", 58, 18, 200, 28, juce::Justification::centredLeft, true);

    g.setColour (p.textDim);
    g.setFont (familyFont (11.0f, true));
    g.drawText ("brindle audio", w - 298, 22, 200, 20, juce::Justification::centredRight, true);

    // The card behind the history and the knobs.
    const juce::Rectangle<float> card (24.0f, 58.0f, (float) (w - 48), (float) (h - 82));
    g.setColour (p.card.withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (p.textDim.withAlpha ((juce::uint8) (look.dark ? 0x38 : 0x33)));
    // Inset by half a pixel, so the 1-pixel stroke covers whole pixels and stays sharp.
    g.drawRoundedRectangle (card.getX() + 0.5f, card.getY() + 0.5f, std::max (0.0f, card.getWidth() - 1.0f),
                            std::max (0.0f, card.getHeight() - 1.0f), 10.0f, 1.0f);

    // The knob panel, raised by its shadow (radius 10, 2 down).
    juce::Path panel;
    panel.addRoundedRectangle (controlRow.toFloat(), 12.0f);
    // The strength scales the shadow up to a cap: 4 gives 0.2, an alpha of 51, and from 12 up it
    // stays at 0.6, or 153.
    const auto shadowAlpha = (juce::uint8) juce::roundToInt (std::min (0.6f, 0.05f * p.shadowStrength) * 255.0f);
    // The shadow goes down before the panel's fill; afterwards it would darken the panel's face.
    juce::DropShadow (juce::Colours::black.withAlpha (shadowAlpha), 10, { 0, 2 }).drawForPath (g, panel);
    g.setColour (p.card.withAlpha ((juce::uint8) 0x99));
    g.fillPath (panel);
    g.setColour (p.textDim.withAlpha ((juce::uint8) 0x4c));
    g.strokePath (panel, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const int captionTop = controlRow.getY() + 12;
    family::drawCaption (g, look, "Mode", { modeCell.getX(), captionTop, modeCell.getWidth(), 14 });
    // In the order resized fills knobCells from its list of knobs; a change to one needs the same
    // change in the other.
    const char* names[] = { "Peak reduction", "Emphasis", "Color", "Mix" };
    for (int i = 0; i < 4; ++i)
    {
        const auto& cell = knobCells[(size_t) i];
        family::drawCaption (g, look, names[i], { cell.getX(), captionTop, cell.getWidth(), 14 });
    }

    g.setColour (p.line);
    g.drawLine ((float) modeCell.getRight(), (float) (controlRow.getY() + 18), (float) modeCell.getRight(),
                (float) (controlRow.getBottom() - 18), 1.0f);
}

void TarnAudioProcessorEditor::timerCallback()
{
    followTheme();
    processor.showHostBypass();
    helpButton.followHelp();

    const auto blocks = processor.history().blockCounter.load (std::memory_order_acquire);
    // Compared for equality alone, so the counter may wrap. One new block resets the count, and
    // from six ticks without one the audio counts as stopped.
    stalledTicks = blocks == lastBlockCount ? stalledTicks + 1 : 0;
    lastBlockCount = blocks;

    followSidechain();
    updateFocus();
    updateHistory();
    updateReadings();
    grView.refresh();
    paceFrame();
}

void TarnAudioProcessorEditor::followTheme()
{
    // `look.dark` is the theme last applied, so the costly part runs on a change alone. Both
    // images hold the old colours and must be forgotten, or they would be copied to the screen
    // again.
    if (const bool dark = processor.themeState().isDark(); dark != look.dark)
    {
        look.setDark (dark);
        still.forget();
        viewBackdrop.forget();
        sendLookAndFeelChange();
    }
}

void TarnAudioProcessorEditor::followSidechain()
{
    // One sighting restores the count to 0. Three misses in a row still count as available, the
    // fourth does not, about 0.13 s after the last sighting. The cap stops the count from growing.
    ticksSinceSidechain = processor.sidechainStage().sidechainActive.load (std::memory_order_relaxed)
                              ? 0 : std::min (ticksSinceSidechain + 1, sidechainTicks);

    if (const bool available = ticksSinceSidechain < sidechainTicks; available != sidechainShown)
    {
        // Set before the repaint, since the control reads this flag through its callback when it
        // paints.
        sidechainShown = available;
        sidechainControl.repaint();
    }
}

juce::String TarnAudioProcessorEditor::valueText (juce::Slider& knob)
{
    // Goes through the knob's own text function, so the caption and the text box agree.
    return knob.getTextFromValue (knob.getValue());
}

void TarnAudioProcessorEditor::updateFocus()
{
    // Everything goes back to neutral on each tick, so a caption disappears on the tick after its
    // control is let go. Zero is a real knob position, hence -1 for Color and Emphasis when they
    // are not being shown.
    grView.focus = family::GrView::none;
    grView.caption = {};
    grView.mixShown = 1.0f;
    grView.colourShown = -1.0f;
    grView.emphasisShown = -1.0f;
    grView.showThreshold = false;

    if (! holdTracker.on (*this))
        return;

    auto proportion = [] (juce::Slider& k) { return (float) k.valueToProportionOfLength (k.getValue()); };

    // The first match wins, so at most one control sets the focus. Over any other part of the
    // window the neutral values stand.
    if (holdTracker.on (peakKnob))
    {
        grView.showThreshold = true;
        // Half a dB per unit, starting from -2: a knob at 28 gives -16 dB, at 27.5 it gives
        // -15.75. The caption prints this same number, so mark and text cannot differ.
        grView.thresholdMarkDb = -0.5f * (float) peakKnob.getValue() - 2.0f;
        grView.focus = family::GrView::peakReduction;
        // juce::String prints a number with at most six significant digits: -16, -15.75.
        grView.caption = family::guideText ("Peak reduction", valueText (peakKnob))
                         + "  (threshold " + juce::String (grView.thresholdMarkDb) + " dB)";
    }
    else if (holdTracker.on (emphasisKnob))
    {
        grView.focus = family::GrView::emphasis;
        grView.emphasisShown = proportion (emphasisKnob);
        grView.caption = family::guideText ("Emphasis", valueText (emphasisKnob));
    }
    else if (holdTracker.on (colourKnob))
    {
        // Color and Mix share this focus value; they differ in which field is filled, colourShown
        // here and mixShown below.
        grView.focus = family::GrView::colourOrMix;
        grView.colourShown = proportion (colourKnob);
        grView.caption = family::guideText ("Color", valueText (colourKnob));
    }
    else if (holdTracker.on (mixKnob))
    {
        grView.focus = family::GrView::colourOrMix;
        grView.mixShown = proportion (mixKnob);
        grView.caption = family::guideText ("Mix", valueText (mixKnob));
    }
    else if (holdTracker.on (modeSwitch))
    {
        grView.focus = family::GrView::mode;
        auto* mode = processor.ioState().getParameter ("mode");
        grView.caption = family::guideText ("Mode", mode->getCurrentValueAsText());
    }
}

void TarnAudioProcessorEditor::updateHistory()
{
    const auto& h = processor.history();
    grView.live = stalledTicks < stalledLimit;

    // An index out of range is never trusted; the copy starts at the oldest point. The view
    // itself reads values that are not finite as silence.
    const int written = h.historyWrite.load (std::memory_order_acquire);
    const int w = written >= 0 && written < GainReductionHistory::points ? written : 0;

    for (int i = 0; i < GainReductionHistory::points; ++i)
    {
        // Unrolls the ring: with w = 5 the copy reads slots 5, 6 and so on, wraps to 0 and ends at
        // slot 4, the newest.
        const auto j = (size_t) ((w + i) % GainReductionHistory::points);
        // Each point is read on its own, without a lock. A write that lands during the copy may
        // show in part of the arrays until the next tick copies them afresh.
        grView.inLevels[(size_t) i] = h.historyIn[j].load (std::memory_order_relaxed);
        grView.outLevels[(size_t) i] = h.historyOut[j].load (std::memory_order_relaxed);
        grView.grLevels[(size_t) i] = h.historyGr[j].load (std::memory_order_relaxed);
    }
}

void TarnAudioProcessorEditor::updateReadings()
{
    // A value that is not finite is skipped here, so it can never stay in the readings.
    const float now = shownReduction (processor.history().grNowDb.load (std::memory_order_relaxed));
    // With the audio stopped the target is 0, so the readings sink to rest instead of freezing at
    // their last value.
    const float g = stalledTicks < stalledLimit ? now : 0.0f;

    float& s = grView.grSmoothDb;
    // Rises by half the remaining distance and falls by a fixed 0.7 dB a tick, not below the
    // target: from 0 toward 6 it goes 3, 4.5, 5.25; from 6 toward 0 it goes 5.3, 4.6.
    s = g > s ? s + 0.5f * (g - s) : std::max (g, s - 0.7f);

    // Two more followers of the same target, both quicker up than down. Dropping from 10 to 0,
    // this one is at 9.5 after a tick and the quick one at 5.5.
    grView.grSlowFallDb += (grView.grSlowFallDb < g ? 0.5f : 0.05f) * (g - grView.grSlowFallDb);
    grView.grQuickDb += (grView.grQuickDb < g ? 0.85f : 0.45f) * (g - grView.grQuickDb);

    // Peak hold: a reading at or above the mark moves it and restarts the wait.
    if (s >= grView.grHoldDb)
    {
        grView.grHoldDb = s;
        grView.holdTicks = 0;
    }
    else if (grView.holdTicks++ >= 24)
    {
        // The count is tested before it is raised, so the mark rests for 24 ticks, about 0.8 s,
        // and starts down on the 25th. It then loses 0.12 dB a tick and stops at the smoothed
        // reading.
        grView.grHoldDb = std::max (s, grView.grHoldDb - 0.12f);
    }
}
