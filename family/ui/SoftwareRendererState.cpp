#include "SoftwareRendererState.h"

namespace family
{
namespace
{
    using StackContext = juce::RenderingHelpers::StackBasedLowLevelGraphicsContext<SoftwareRendererState>;

    // The renderer keeps its state stack where only its subclasses reach; a pointer to that
    // member, formed in a subclass, reads it from the renderer itself.
    struct StateAccess : StackContext
    {
        static SoftwareRendererState* of (juce::LowLevelGraphicsContext& context)
        {
            auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context);
            if (renderer == nullptr)
                return nullptr;

            auto& stack = static_cast<StackContext&> (*renderer).*(&StateAccess::stack);
            return stack.operator->();
        }
    };
}

SoftwareRendererState* softwareRendererState (juce::Graphics& g)
{
    return StateAccess::of (g.getInternalContext());
}
}
