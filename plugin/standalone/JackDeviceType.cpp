/*
 * Offers the running JACK server to JUCE as a single device. A scan probes for a server and keeps
 * the answer, which the listing methods report until the next scan or the server's end;
 * createDevice() opens the real client.
 */
#include "JackDeviceType.h"

#include "JackAudioDevice.h"

JackDeviceType::JackDeviceType() : juce::AudioIODeviceType (typeName) {}

bool JackDeviceType::serverRunning()
{
    const auto* jack = JackLibrary::get();
    if (jack == nullptr)
        return false;

    jack_client_t* probe = jack->open ("BX Tarn probe");
    if (probe == nullptr)
        return false;

    // The probe was only a question; left open, it would stay in the server's list of clients.
    jack->clientClose (probe);
    return true;
}

void JackDeviceType::scanForDevices()
{
    available = serverRunning();
}

juce::StringArray JackDeviceType::getDeviceNames (bool) const
{
    return available ? juce::StringArray { deviceName } : juce::StringArray {};
}

int JackDeviceType::getDefaultDeviceIndex (bool) const
{
    return available ? 0 : -1;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    return dynamic_cast<JackAudioDevice*> (device) != nullptr ? 0 : -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    const auto* jack = JackLibrary::get();
    // One device serves both directions, so either name will do, the output's first.
    const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;

    if (jack == nullptr || name != deviceName)
        return nullptr;

    // The device takes over this client and closes it in its destructor.
    jack_client_t* client = jack->open (JackAudioDevice::clientName);
    if (client == nullptr)
        return nullptr;

    // When the server goes, the device manager is told on the message thread, rescans and
    // closes the device (this type may be gone by then).
    juce::WeakReference<JackDeviceType> self (this);
    return new JackAudioDevice (name, *jack, client, [self]
    {
        juce::MessageManager::callAsync ([self]
        {
            if (auto* type = self.get())
            {
                // Cleared before the listeners run, so they find no device even without a new
                // scan.
                type->available = false;
                type->callDeviceChangeListeners();
            }
        });
    });
}
