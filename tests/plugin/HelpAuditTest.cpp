// Every control of the whole plug-in window carries its help text: the audit of the window
// createEditor() builds lists no control without one.
#include "family/ui/HelpTooltipWindow.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (HelpAudit, EveryVisibleControlOfTheWindowHasHelpText)
{
    TarnAudioProcessor processor;
    const std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());

    testing::internal::CaptureStdout();
    family::auditTooltips (*window, 0);
    std::fflush (stdout);
    const juce::String audit (testing::internal::GetCapturedStdout());

    EXPECT_FALSE (audit.contains ("NO HELP TEXT")) << audit;

    // The strip's and the meters' controls are among those listed.
    for (const char* expected : { "[Match]  Gain match: ", "[Bypass]  Bypass: ", "[]  Input level: ",
                                  "[]  Output level: ", "[]  Input gain: ", "[]  Output gain: " })
        EXPECT_TRUE (audit.contains (expected)) << expected << "\n" << audit;
}
