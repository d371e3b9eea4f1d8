/*
 * Declares the processor that runs the main signal through an input/output stage, a sidechain
 * stage and a compressor. Both block callbacks lead to process, which cuts long blocks into pieces
 * for processFrame; that keeps the dry signal, then either plays it back or runs processMain
 * between the input and output steps. Parameters reach the audio thread as atomics, and published
 * and outputReplaced carry results out. prepareToPlay sets the sample rate of the stages, so it
 * must come before audio.
 */
#pragma once

#include "Compressor.h"
#include "GainReductionHistory.h"
#include "HostEnableFollower.h"

#include "family/dsp/IoStage.h"
#include "family/dsp/SidechainStage.h"
#include "family/settings/ThemeState.h"
#include "family/ui/IoHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <mutex>

// BX Tarn's audio processor: parameters, buses, saved state and the audio engine's frame.
class TarnAudioProcessor : public juce::AudioProcessor,
                           public family::IoHost
{
public:
    TarnAudioProcessor();
    ~TarnAudioProcessor() override;

    // Static because it runs while the parameters member is still being constructed; it may not
    // touch the object.
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // Identity and capabilities.
    const juce::String getName() const override          { return "BX Tarn"; }
    double getTailLengthSeconds() const override         { return 0.0; }
    bool acceptsMidi() const override                    { return false; }
    bool producesMidi() const override                   { return false; }
    bool hasEditor() const override                      { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override                        { return 1; }
    int getCurrentProgram() override                     { return 0; }
    void setCurrentProgram (int) override                {}
    const juce::String getProgramName (int) override     { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    juce::AudioProcessorParameter* getBypassParameter() const override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Engine.
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    // Message thread: copies a change of the host's own on/off switch into the bypass
    // parameter, so that the window shows it. Called by the editor's timer.
    void showHostBypass();

    // Saved state.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // family::IoHost
    juce::AudioProcessorValueTreeState& ioState() override  { return parameters; }
    family::IoStage& ioStage() override                    { return io; }
    // Must match the output gain's id in createLayout.
    const char* ioOutputId() const override                { return "outGain"; }
    bool ioHasMatch() const override                       { return true; }
    bool ioDark() const override                           { return theme.isDark(); }

    ThemeState& themeState() noexcept                      { return theme; }
    const GainReductionHistory& history() const noexcept   { return published; }
    family::SidechainStage& sidechainStage() noexcept      { return sidechain; }
    const std::atomic<float>& outputReplacedFlag() const noexcept { return outputReplaced; }
    int blockCapacity() const noexcept                     { return sidechain.capacity(); }

private:
    // Decides bypass once per call, so all pieces agree. With a capacity of 4096 and rings at
    // least as long, 10000 samples run as 4096, 4096 and 1808.
    void process (juce::AudioBuffer<float>& buffer, bool hostEnabled);
    void processFrame (juce::AudioBuffer<float>& block, int mainChannels, bool bypass);
    // Works in place. Delta needs its dry copy taken before the compressor runs: 0.5 in and 0.3
    // out leaves 0.2.
    void processMain (juce::AudioBuffer<float>& block, int mainChannels);
    // The fallback covers a null pointer, which the constructor's lookup yields for an unknown id.
    float rawValue (const std::atomic<float>* p, float fallback) const noexcept;

    juce::AudioProcessorValueTreeState parameters;
    family::IoStage io;
    family::SidechainStage sidechain;
    GainReductionHistory published;
    // 1 while Delta or the sidechain listen replaces the normal output, else 0.
    std::atomic<float> outputReplaced { 0.0f };
    family::IoStage::DbGain sidechainInGain;
    TarnCompressor compressor;
    HostEnableFollower hostEnable;

    // Guards the state tree's copies, replacements and the theme's writes to it, which hosts
    // and the editor make on different threads. The audio thread never takes it.
    std::mutex stateTreeLock;
    // Attached to the state tree and stateTreeLock, so it stays declared after both: members are
    // destroyed in reverse order.
    ThemeState theme;

    const std::atomic<float>* inGainParam = nullptr;
    const std::atomic<float>* peakParam = nullptr;
    const std::atomic<float>* modeParam = nullptr;
    const std::atomic<float>* emphasisParam = nullptr;
    const std::atomic<float>* colourParam = nullptr;
    const std::atomic<float>* mixParam = nullptr;
    // The parameter object, not its raw value, because showHostBypass must notify the host inside
    // a gesture.
    juce::AudioProcessorParameter* bypassParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnAudioProcessor)
};
