#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the standalone application's audio player runs in place of the plug-in. JUCE's player
// hands a processor the channels of its main bus only, so a plug-in's sidechain never hears the
// device. This router has one bus of four inputs, the main input then the sidechain, which is
// the order of the plug-in's own channels, and passes each block to the plug-in as it is.
class SidechainRouter final : public juce::AudioProcessor
{
public:
    static constexpr int inputs = 4, outputs = 2;

    // The plug-in must have its stereo sidechain enabled; it outlives its use by the player.
    explicit SidechainRouter (juce::AudioProcessor& pluginToRun)
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input and sidechain", juce::AudioChannelSet::discreteChannels (inputs), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          plugin (pluginToRun)
    {
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        return layouts.getMainInputChannels() == inputs && layouts.getMainOutputChannels() == outputs;
    }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override
    {
        plugin.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        plugin.prepareToPlay (sampleRate, maximumBlockSize);
    }

    void releaseResources() override  { plugin.releaseResources(); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const juce::ScopedLock lock (plugin.getCallbackLock());

        if (plugin.isSuspended())
            buffer.clear();
        else
            plugin.processBlock (buffer, midi);
    }
    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override              { return plugin.getName(); }
    double getTailLengthSeconds() const override             { return plugin.getTailLengthSeconds(); }
    bool acceptsMidi() const override                        { return false; }
    bool producesMidi() const override                       { return false; }
    bool hasEditor() const override                          { return false; }
    juce::AudioProcessorEditor* createEditor() override      { return nullptr; }
    int getNumPrograms() override                            { return 1; }
    int getCurrentProgram() override                         { return 0; }
    void setCurrentProgram (int) override                    {}
    const juce::String getProgramName (int) override         { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override   {}
    void setStateInformation (const void*, int) override     {}

private:
    juce::AudioProcessor& plugin;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidechainRouter)
};
