#pragma once

#include <functional>

namespace family
{
    // A window content whose own timer paces everything that moves in the window: the scaling
    // window hands it the meters' ticks, so that each frame's repaints are asked for together
    // and drawn in one pass (one union of dirty areas, one clear, one upload) rather than one
    // pass per timer.
    class FramePacer
    {
    public:
        virtual ~FramePacer() = default;

        // Called by the content at the end of each of its ticks.
        std::function<void()> alsoEachFrame;

    protected:
        void paceFrame() const
        {
            if (alsoEachFrame)
                alsoEachFrame();
        }
    };
}
