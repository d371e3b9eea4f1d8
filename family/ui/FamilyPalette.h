#pragma once

#include <juce_graphics/juce_graphics.h>

// The named colours of the family's two themes. Every drawing of the kit picks its colours
// from here, so a theme switch is one copy of these values.
struct FamilyPalette
{
    juce::Colour backgroundTop, backgroundBottom, card, text, textDim, line, accent, alert,
                 textOnAccent, thumb, raised, leafAccent;
    float shadowStrength = 1.0f;  // multiplies every drop shadow's opacity

    static FamilyPalette light() noexcept
    {
        return { juce::Colour (0xFFF8F4EC), juce::Colour (0xFFEEE9DF), juce::Colour (0xFFFDFBF6),
                 juce::Colour (0xFF26231E), juce::Colour (0xFF8F897E), juce::Colour (0xFFE6E0D4),
                 juce::Colour (0xFFEF7D2D), juce::Colour (0xFFD8444F), juce::Colour (0xFFFFFFFF),
                 juce::Colour (0xFFFFFFFF), juce::Colour (0xFFFFFFFF), juce::Colour (0xFF5F9A48),
                 1.0f };
    }

    static FamilyPalette dark() noexcept
    {
        return { juce::Colour (0xFF1F1D1A), juce::Colour (0xFF151412), juce::Colour (0xFF2A2724),
                 juce::Colour (0xFFEFECE6), juce::Colour (0xFF958E83), juce::Colour (0xFF3B3833),
                 juce::Colour (0xFFFF9447), juce::Colour (0xFFFF6B7A), juce::Colour (0xFF1F1005),
                 juce::Colour (0xFFF2F3F5), juce::Colour (0xFF403C36), juce::Colour (0xFF86C065),
                 3.2f };
    }
};
