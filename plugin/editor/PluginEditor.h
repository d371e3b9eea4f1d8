#pragma once

#include "EditorGuides.h"
#include "HeaderControls.h"

#include "family/ui/FamilyLookAndFeel.h"
#include "family/ui/FramePacer.h"
#include "family/ui/GrView.h"
#include "family/ui/HeaderButtons.h"
#include "family/ui/HelpTooltipWindow.h"
#include "family/ui/Knob.h"
#include "family/ui/SegmentedSwitch.h"
#include "family/ui/StillImage.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class TarnAudioProcessor;

// BX Tarn's window content, always laid out at 700 x 520: header, gain-reduction history,
// mode switch and four knobs. The scaling window around it adds the strip and the meters,
// whose ticks this editor's timer paces.
class TarnAudioProcessorEditor : public juce::Component,
                                 public juce::Timer,
                                 public family::FramePacer
{
public:
    static constexpr int contentWidth = 700, contentHeight = 520;

    explicit TarnAudioProcessorEditor (TarnAudioProcessor& processor);
    ~TarnAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Read by tests and the snapshot tool; presses reach the tracker through the editor's
    // mouse listener, which tests stand in for.
    const family::GrView& historyView() const noexcept  { return grView; }
    const family::StillImage& stillImage() const noexcept  { return still; }
    const FamilyLookAndFeel& lookAndFeel() const noexcept  { return look; }
    family::HoldTracker& pressTracker() noexcept  { return holdTracker; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void setUpKnob (family::Knob& knob, const char* parameterId, double doubleClickValue, std::function<juce::String (double)> text,
                    const char* help, bool leaf);
    void paintStill (juce::Graphics& g);
    void followTheme();
    void updateFocus();
    void updateHistory();
    void updateReadings();
    void followSidechain();
    static juce::String valueText (juce::Slider& knob);

    TarnAudioProcessor& processor;
    family::DeltaControl deltaControl;
    family::SidechainControl sidechainControl;
    FamilyLookAndFeel look;
    family::HelpTooltipWindow tooltipWindow;
    family::GrView grView;
    SegmentedControl modeSwitch;
    family::Knob peakKnob, emphasisKnob, colourKnob, mixKnob;
    ThemeButton themeButton;
    HelpButton helpButton;
    std::unique_ptr<SliderAttachment> attachPeak, attachEmphasis, attachColour, attachMix;
    juce::Rectangle<int> controlRow, modeCell;
    std::array<juce::Rectangle<int>, 4> knobCells;
    family::HoldTracker holdTracker;
    family::StillImage still, viewBackdrop { true };
    // Starts at the counter's present value, and stalled: a window opened on a processor that
    // is not running shows no activity from before.
    // After this many timer ticks without a new block the view counts the audio as stopped.
    static constexpr int stalledLimit = 6;
    juce::uint32 lastBlockCount = 0;
    int stalledTicks = stalledLimit;

    // The sidechain counts as available while it was seen in one of the last ticks: the engine
    // sets it afresh in every block, so one tick may catch it between blocks.
    static constexpr int sidechainTicks = 4;
    int ticksSinceSidechain = sidechainTicks;
    bool sidechainShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnAudioProcessorEditor)
};
