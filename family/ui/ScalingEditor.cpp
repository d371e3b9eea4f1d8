#include "ScalingEditor.h"
#include "FramePacer.h"

#include "family/settings/SharedSettings.h"

#include <cmath>

namespace family
{
ScalingEditor::ScalingEditor (juce::AudioProcessor& p, std::unique_ptr<juce::Component> c)
    : juce::AudioProcessorEditor (p), content (std::move (c))
{
    const int contentWidth = std::max (1, content->getWidth());
    const int contentHeight = std::max (1, content->getHeight());

    setLookAndFeel (&look);
    addAndMakeVisible (canvas);
    canvas.addAndMakeVisible (*content);

    // A tip window of the content moves up to the canvas, so that the tips of the strip and
    // the meters open beside the pointer too (a child is drawn only inside its parent).
    for (auto* child : content->getChildren())
        if (auto* tips = dynamic_cast<juce::TooltipWindow*> (child))
        {
            canvas.addChildComponent (tips);
            break;
        }

    if ((host = dynamic_cast<IoHost*> (&p)) != nullptr)
    {
        look.setDark (host->ioDark());
        strip = std::make_unique<IoStrip> (*host);
        inputMeter = std::make_unique<LevelMeter> (*host, false, 58, 14);
        outputMeter = std::make_unique<LevelMeter> (*host, true, 58, 14);
        canvas.addAndMakeVisible (*strip);
        canvas.addAndMakeVisible (*inputMeter);
        canvas.addAndMakeVisible (*outputMeter);
    }

    const bool meters = inputMeter != nullptr;
    baseWidth = contentWidth + (meters ? 2 * meterWidth : 0);
    baseHeight = contentHeight + (strip != nullptr ? stripHeight : 0);

    canvas.setSize (baseWidth, baseHeight);
    content->setBounds (meters ? meterWidth : 0, 0, contentWidth, contentHeight);

    if (meters)
    {
        inputMeter->setBounds (0, 0, meterWidth, contentHeight);
        outputMeter->setBounds (contentWidth + meterWidth, 0, meterWidth, contentHeight);
    }

    if (strip != nullptr)
        strip->setBounds (0, contentHeight, baseWidth, stripHeight);

    // A content that paces its frames ticks the meters too, so that the window repaints once
    // per frame rather than once per timer.
    if (auto* pacer = dynamic_cast<FramePacer*> (content.get()); pacer != nullptr && meters)
    {
        inputMeter->stopTimer();
        outputMeter->stopTimer();
        pacer->alsoEachFrame = [this]
        {
            inputMeter->timerCallback();
            outputMeter->timerCallback();
        };
    }

    // The canvas is drawn scaled, and the renderer only leaves out what lies under opaque
    // children drawn unscaled: opaque, this window keeps the host's wrapper from filling the
    // whole repainted area before the canvas covers it again.
    setOpaque (true);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
    setResizeLimits (baseWidth * 7 / 10, baseHeight * 7 / 10, baseWidth * 5 / 2, baseHeight * 5 / 2);

    // Clamped, and 1 for an entry that is not a finite number.
    const double scale = family::storedScale();
    setSize (juce::roundToInt (baseWidth * scale), juce::roundToInt (baseHeight * scale));

    if (host != nullptr)
        startTimer (125);
}

ScalingEditor::~ScalingEditor()
{
    if (auto* pacer = dynamic_cast<FramePacer*> (content.get()))
        pacer->alsoEachFrame = nullptr;

    // Hosts may impose any size (the format wrapper sets bounds without the constrainer): only
    // a scale that sizes a real window is remembered.
    const double scale = std::min ((double) getWidth() / baseWidth, (double) getHeight() / baseHeight);

    if (std::isfinite (scale) && scale > 0.0)
        family::storeScale (scale);

    setLookAndFeel (nullptr);
}

void ScalingEditor::timerCallback()
{
    // The corner follows the theme as the strip does.
    if (const bool dark = host->ioDark(); dark != look.dark)
    {
        look.setDark (dark);
        if (resizableCorner != nullptr)
            resizableCorner->repaint();
    }
}

void ScalingEditor::paint (juce::Graphics& g)
{
    // Black where the canvas does not reach (a host may impose any shape), as the wrappers
    // paint behind an editor; the canvas's whole pixels are its own.
    const float s = fittingScale();
    if (std::isfinite (s) && s > 0.0f)
        g.excludeClipRegion (juce::Rectangle<float> (0.0f, 0.0f, (float) baseWidth * s, (float) baseHeight * s)
                                 .getLargestIntegerWithin());

    g.fillAll (juce::Colours::black);
}

juce::PropertiesFile::Options ScalingEditor::sharedOptions() const
{
    return family::sharedSettingsOptions();
}

float ScalingEditor::fittingScale() const noexcept
{
    return std::min ((float) getWidth() / (float) baseWidth, (float) getHeight() / (float) baseHeight);
}

void ScalingEditor::resized()
{
    // The smaller of the two factors, so the whole canvas stays inside a window of any shape;
    // a window without area keeps the transform it had.
    const float s = fittingScale();

    if (std::isfinite (s) && s > 0.0f)
        canvas.setTransform (juce::AffineTransform::scale (s));

    canvas.setBounds (0, 0, baseWidth, baseHeight);
}
}
