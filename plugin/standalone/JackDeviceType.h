#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// The "JACK" device type of the application: one device, the running JACK server (or PipeWire's
// JACK layer). Without libjack or without a server it lists nothing, and the device manager
// stays with ALSA.
class JackDeviceType final : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "JACK";
    static constexpr const char* deviceName = "JACK server";

    JackDeviceType();

    // Whether a server answers now; creates no client that stays.
    static bool serverRunning();

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override  { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    bool available = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JackDeviceType)
};
