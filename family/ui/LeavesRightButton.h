#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace family
{
    // A button that leaves the right mouse button to the host: a press of it neither presses
    // nor clicks the button, and only calls rightPressed (where a control with a parameter
    // opens the host's menu).
    template <typename ButtonType>
    class LeavesRightButton : public ButtonType
    {
    public:
        using ButtonType::ButtonType;

        void mouseDown (const juce::MouseEvent& e) override
        {
            menuPress = e.mods.isPopupMenu();

            if (menuPress)
                rightPressed();
            else
                ButtonType::mouseDown (e);
        }

        void mouseDrag (const juce::MouseEvent& e) override
        {
            if (! menuPress)
                ButtonType::mouseDrag (e);
        }

        void mouseUp (const juce::MouseEvent& e) override
        {
            if (! std::exchange (menuPress, false))
                ButtonType::mouseUp (e);
        }

    protected:
        virtual void rightPressed() {}

    private:
        bool menuPress = false;
    };
}
