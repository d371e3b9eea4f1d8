/*
 * Finds an editor's controls for tests by tooltip prefix and concrete type.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

namespace edtest
{
    // A child of `parent` by its help text's first words.
    template <typename Type>
    Type& childWithTip (juce::Component& parent, const juce::String& start)
    {
        // Searches direct children only; a matching tooltip on another type is passed over.
        for (auto* c : parent.getChildren())
            if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (c); t != nullptr && t->getTooltip().startsWith (start))
                if (auto* typed = dynamic_cast<Type*> (c))
                    return *typed;

        // A reference cannot be null, so a miss throws.
        throw std::runtime_error ("no child with that help text");
    }
}
