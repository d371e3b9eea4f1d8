#pragma once

#include "JackLibrary.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

// The application as one JACK client with named ports: the main input, the sidechain and the
// output, each left and right, at the server's rate and block size. Any patchbay (or PipeWire)
// routes them; on opening, the main input and the output are connected to the first physical
// ports, as a standalone effect is expected to be.
class JackAudioDevice final : public juce::AudioIODevice
{
public:
    static constexpr const char* clientName = "BX Tarn";
    static const juce::StringArray inputPortNames;
    static const juce::StringArray outputPortNames;

    // Takes a client already opened on the server; see JackDeviceType.
    JackAudioDevice (const juce::String& deviceName, const JackLibrary& library, jack_client_t* client,
                     std::function<void()> onServerGone);
    ~JackAudioDevice() override;

    juce::StringArray getOutputChannelNames() override  { return outputPortNames; }
    juce::StringArray getInputChannelNames() override   { return inputPortNames; }
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override                              { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override                           { return current != nullptr; }
    juce::String getLastError() override                { return lastError; }

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override                   { return 32; }
    juce::BigInteger getActiveOutputChannels() const override  { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override   { return activeInputs; }
    int getOutputLatencyInSamples() override            { return 0; }
    int getInputLatencyInSamples() override             { return 0; }

    // The client's name on the server ("BX Tarn", or JACK's variant of it when taken).
    juce::String getClientName() const;

private:
    static int processCallback (jack_nframes_t frames, void* self);
    static int bufferSizeCallback (jack_nframes_t frames, void* self);
    static void shutdownCallback (jack_status_t, const char* reason, void* self);

    void process (int frames);
    void connectToPhysicalPorts();

    const JackLibrary& jack;
    jack_client_t* client;
    std::function<void()> serverGone;
    juce::Array<jack_port_t*> inputPorts, outputPorts;

    // Active channels, as arrays the process callback fills without allocating.
    juce::BigInteger activeInputs, activeOutputs;
    juce::Array<jack_port_t*> activeInputPorts, activeOutputPorts;
    juce::HeapBlock<const float*> inputData;
    juce::HeapBlock<float*> outputData;

    // The process callback only tries this lock: starting and stopping never make it wait.
    juce::SpinLock callbackLock;
    juce::AudioIODeviceCallback* current = nullptr;
    std::atomic<bool> shutDown { false };

    bool opened = false;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackAudioDevice)
};
