#pragma once

#include <juce_core/juce_core.h>

namespace family
{
    // The text of a number, made again only when the number changes: the framework formats
    // decimals through a stream, which costs more than the rest of a tick that moves nothing.
    class CachedText
    {
    public:
        template <typename Format>
        const juce::String& of (float value, Format&& format)
        {
            if (! made || value != key)
            {
                text = format (value);
                key = value;
                made = true;
            }

            return text;
        }

    private:
        juce::String text;
        float key = 0.0f;
        bool made = false;
    };
}
