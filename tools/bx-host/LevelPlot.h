#pragma once

#include "Levels.h"

#include <juce_graphics/juce_graphics.h>

namespace bxhost
{
// The demo's picture: input and output level over time above, the gain reduction below, with
// labelled axes. Drawn in software, so it works without a display.
juce::Image plotLevels (const LevelTrack& input, const LevelTrack& output, const Reduction& reduction,
                        const juce::String& title, const juce::String& levelLabel);

void savePng (const juce::Image& image, const juce::File& file);   // atomically; throws Failure
}
