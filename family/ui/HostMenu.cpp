/*
 * Climbs from a control to its editor, then asks the host context for the parameter's menu,
 * stopping quietly wherever a link is null.
 */
#include "HostMenu.h"

namespace family
{
void showHostMenu (juce::Component& control, juce::AudioProcessorParameter* parameter)
{
    if (parameter == nullptr)
        return;

    auto* editor = control.findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (editor == nullptr)
        return;

    if (auto* host = editor->getHostContext())
        if (auto menu = host->getContextMenuForParameter (parameter))
            menu->showNativeMenu (editor->getMouseXYRelative());
}
}
