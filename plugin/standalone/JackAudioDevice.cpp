/*
 * Runs the audio of one JACK client as a JUCE device. The constructor registers the ports and the
 * callbacks, open() picks the ports in use and activates the client, and start() hands over the
 * JUCE callback that process() then feeds on each JACK cycle. The pointer to that callback is
 * shared between JACK's threads and JUCE's calls, guarded by a spin lock that process() only
 * tries. Once the server has gone, a flag keeps later calls from asking it for rates or a
 * deactivation.
 */
#include "JackAudioDevice.h"

#include <cstring>

const juce::StringArray JackAudioDevice::inputPortNames { "in_left", "in_right", "sidechain_left", "sidechain_right" };
const juce::StringArray JackAudioDevice::outputPortNames { "out_left", "out_right" };

JackAudioDevice::JackAudioDevice (const juce::String& deviceName, const JackLibrary& library,
                                  jack_client_t* c, std::function<void()> onServerGone)
    : juce::AudioIODevice (deviceName, "JACK"), jack (library), client (c), serverGone (std::move (onServerGone))
{
    // The order of the names fixes the order of the ports, so channel bit i in open() means port i
    // here: bit 2 is sidechain_left.
    for (auto& port : inputPortNames)
        inputPorts.add (jack.portRegister (client, port.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

    for (auto& port : outputPortNames)
        outputPorts.add (jack.portRegister (client, port.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

    // Room for all ports, so any choice of active channels fits and process() never has to
    // allocate.
    inputData.calloc ((size_t) inputPorts.size());
    outputData.calloc ((size_t) outputPorts.size());

    // JACK takes callbacks only while the client is inactive, so they are set here, before open()
    // can activate it.
    jack.setProcessCallback (client, processCallback, this);
    jack.setBufferSizeCallback (client, bufferSizeCallback, this);
    jack.onInfoShutdown (client, shutdownCallback, this);
}

JackAudioDevice::~JackAudioDevice()
{
    // Stops the JUCE callback and deactivates the client before it is freed, so process() cannot
    // run on a dying object.
    close();

    // After the server has gone, the client may only be freed, which closing does.
    jack.clientClose (client);
}

juce::String JackAudioDevice::getClientName() const
{
    // The name JACK gave us is the part of any of our port names before the colon.
    if (! outputPorts.isEmpty() && outputPorts.getFirst() != nullptr)
        return juce::String::fromUTF8 (jack.portName (outputPorts.getFirst())).upToFirstOccurrenceOf (":", false, false);

    // Without a registered output port there is no full name to read, so this gives the name that
    // was asked for.
    return clientName;
}

juce::Array<double> JackAudioDevice::getAvailableSampleRates()  { return { getCurrentSampleRate() }; }
juce::Array<int> JackAudioDevice::getAvailableBufferSizes()     { return { getCurrentBufferSizeSamples() }; }
int JackAudioDevice::getDefaultBufferSize()                     { return getCurrentBufferSizeSamples(); }

double JackAudioDevice::getCurrentSampleRate()
{
    // Zero tells the caller there is no rate, without a call on a client whose server has gone.
    return shutDown ? 0.0 : (double) jack.sampleRate (client);
}

int JackAudioDevice::getCurrentBufferSizeSamples()
{
    return shutDown ? 0 : (int) jack.bufferSize (client);
}

juce::String JackAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                    double, int)
{
    // The server sets the rate and the block size; a request for others is not an error.
    close();
    // Any earlier client activity ended with close(), so the port lists below can be rebuilt
    // without process() reading them.
    lastError.clear();

    if (shutDown)
        return lastError = "The JACK server has stopped";

    activeInputs = inputChannels;
    // Drops channels beyond the ports. With 2 outputs and bits 0 to 5 requested, the highest bit
    // is 5, so 5 + 1 - 2 = 4 bits are cleared from bit 2 on. An empty request gives a negative
    // count, which jmax turns into 0.
    activeInputs.setRange (inputPorts.size(), juce::jmax (0, activeInputs.getHighestBit() + 1 - inputPorts.size()), false);
    activeOutputs = outputChannels;
    activeOutputs.setRange (outputPorts.size(), juce::jmax (0, activeOutputs.getHighestBit() + 1 - outputPorts.size()), false);

    activeInputPorts.clearQuick();
    activeOutputPorts.clearQuick();
    for (int i = 0; i < inputPorts.size(); ++i)
        if (activeInputs[i])
            activeInputPorts.add (inputPorts[i]);
    for (int i = 0; i < outputPorts.size(); ++i)
        if (activeOutputs[i])
            activeOutputPorts.add (outputPorts[i]);

    // process() may run as soon as this succeeds, so the lists must be complete by now. On failure
    // `opened` stays false, and start() then does nothing.
    if (jack.activate (client) != 0)
        return lastError = "The JACK server refused to start the client";

    opened = true;
    // Must follow activation: JACK refuses to connect the ports of an inactive client.
    connectToPhysicalPorts();
    return {};
}

void JackAudioDevice::close()
{
    // The JUCE callback is told of the stop first, while the client still exists. A second close()
    // finds no callback and `opened` false, so it does nothing.
    stop();

    if (opened && ! shutDown)
        jack.deactivate (client);

    opened = false;
}

void JackAudioDevice::start (juce::AudioIODeviceCallback* callback)
{
    if (! opened || callback == nullptr)
        return;

    // Preparation comes before the pointer is published, so the first block never reaches an
    // unprepared callback, and outside the lock, so it may take its time.
    callback->audioDeviceAboutToStart (this);

    const juce::SpinLock::ScopedLockType lock (callbackLock);
    current = callback;
}

void JackAudioDevice::stop()
{
    juce::AudioIODeviceCallback* old = nullptr;
    {
        // process() holds this lock for the whole of a block, so once the swap is done no block is
        // still using the old callback, and it can be told of the stop outside the lock.
        const juce::SpinLock::ScopedLockType lock (callbackLock);
        std::swap (old, current);
    }

    if (old != nullptr)
        old->audioDeviceStopped();
}

void JackAudioDevice::connectToPhysicalPorts()
{
    // Directions are as JACK sees them: a physical capture port is an output that feeds our
    // inputs, and a playback port is an input. jack.connect() wants the source first, hence the
    // two argument orders.
    const auto connectAll = [this] (unsigned long physicalFlags, const juce::Array<jack_port_t*>& ours, int count, bool oursAreSources)
    {
        const char** physical = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | physicalFlags);
        if (physical == nullptr)
            return;

        // The list ends with a null pointer, so a device with a single capture port gets only
        // in_left connected.
        for (int i = 0; i < count && i < ours.size() && physical[i] != nullptr; ++i)
        {
            const char* own = jack.portName (ours[i]);
            if (oursAreSources)
                jack.connect (client, own, physical[i]);
            else
                jack.connect (client, physical[i], own);
        }

        jack.free (physical);
    };

    // The sidechain stays unconnected: the user routes a key to it.
    connectAll (JackPortIsOutput, inputPorts, 2, false);
    connectAll (JackPortIsInput, outputPorts, 2, true);
}

int JackAudioDevice::processCallback (jack_nframes_t frames, void* self)
{
    static_cast<JackAudioDevice*> (self)->process ((int) frames);
    return 0;
}

// Runs on JACK's real-time thread. Buffers are fetched anew each cycle, as JACK does not promise
// the same addresses twice.
void JackAudioDevice::process (int frames)
{
    const int numIns = activeInputPorts.size();
    const int numOuts = activeOutputPorts.size();

    for (int i = 0; i < numIns; ++i)
        inputData[i] = static_cast<const float*> (jack.portGetBuffer (activeInputPorts.getUnchecked (i), (jack_nframes_t) frames));
    for (int i = 0; i < numOuts; ++i)
        outputData[i] = static_cast<float*> (jack.portGetBuffer (activeOutputPorts.getUnchecked (i), (jack_nframes_t) frames));

    // If start(), stop() or a change of block size holds the lock, this cycle is silent rather
    // than late.
    const juce::SpinLock::ScopedTryLockType lock (callbackLock);

    if (lock.isLocked() && current != nullptr)
    {
        current->audioDeviceIOCallbackWithContext (inputData.get(), numIns, outputData.get(), numOuts, frames, {});
    }
    else
    {
        for (int i = 0; i < numOuts; ++i)
            std::memset (outputData[i], 0, sizeof (float) * (size_t) frames);
    }

    // Ports not in use still belong to the graph: they carry silence.
    for (int i = 0; i < outputPorts.size(); ++i)
        if (! activeOutputs[i])
            std::memset (jack.portGetBuffer (outputPorts.getUnchecked (i), (jack_nframes_t) frames), 0, sizeof (float) * (size_t) frames);
}

int JackAudioDevice::bufferSizeCallback (jack_nframes_t, void* self)
{
    // JACK calls this outside the process cycle: the callback prepares for the new size.
    auto& device = *static_cast<JackAudioDevice*> (self);
    // Held across both calls, so process() puts out silence until the callback is ready for the
    // new size.
    const juce::SpinLock::ScopedLockType lock (device.callbackLock);

    if (device.current != nullptr)
    {
        device.current->audioDeviceStopped();
        device.current->audioDeviceAboutToStart (&device);
    }

    return 0;
}

void JackAudioDevice::shutdownCallback (jack_status_t, const char*, void* self)
{
    auto& device = *static_cast<JackAudioDevice*> (self);
    // Set before the notice goes out, so whoever reacts to it already finds the device without a
    // server.
    device.shutDown = true;

    if (device.serverGone)
        device.serverGone();
}
