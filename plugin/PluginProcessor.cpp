#include "PluginProcessor.h"
#include "editor/PluginEditor.h"

#include "family/settings/SharedSettings.h"
#include "family/ui/ScalingEditor.h"

TarnAudioProcessor::TarnAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "STATE", createLayout())
{
    theme.attach (parameters.state, stateTreeLock);
    theme.setFallback (ThemeState::readUserDefault());

    auto raw = [this] (const char* id) { return parameters.getRawParameterValue (id); };

    io.attach (raw ("inGain"), raw ("outGain"), raw ("gainMatch"), raw ("bypass"), &outputReplaced);
    sidechain.attach (raw ("scFilter"), raw ("scListen"), raw ("delta"));

    inGainParam = raw ("inGain");
    peakParam = raw ("peak");
    modeParam = raw ("mode");
    emphasisParam = raw ("emphasis");
    colourParam = raw ("colour");
    mixParam = raw ("mix");
    bypassParam = parameters.getParameter ("bypass");
}

TarnAudioProcessor::~TarnAudioProcessor() = default;

juce::AudioProcessorEditor* TarnAudioProcessor::createEditor()
{
    return new family::ScalingEditor (*this, std::make_unique<TarnAudioProcessorEditor> (*this));
}

juce::AudioProcessorParameter* TarnAudioProcessor::getBypassParameter() const
{
    // JUCE's LV2 client writes the bypass parameter from the host's "enabled" port on every
    // block, which undoes the window's Bypass (hosts hold the port at 1) and sends the window a
    // parameter message per block. Without a bypass parameter it calls processBlockBypassed
    // while the host switches the plug-in off instead, which HostEnableFollower turns into Bypass.
    // The VST3 wrapper asks on every block: no lookup by name here.
    if (wrapperType == wrapperType_LV2)
        return nullptr;

    return bypassParam;
}

void TarnAudioProcessor::showHostBypass()
{
    // Called on every tick of the window: nothing to do until the host has switched.
    const int value = hostEnable.pendingParameterValue();
    if (value < 0 || bypassParam == nullptr)
        return;

    if ((bypassParam->getValue() > 0.5f) != (value > 0))
    {
        bypassParam->beginChangeGesture();
        bypassParam->setValueNotifyingHost ((float) value);
        bypassParam->endChangeGesture();
    }
    hostEnable.parameterShown();
}

bool TarnAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    const auto mainIn = layouts.getMainInputChannelSet();
    if (mainIn != mono && mainIn != stereo)
        return false;

    if (layouts.getMainOutputChannelSet() != mainIn)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& side = layouts.inputBuses.getReference (1);
        return side.isDisabled() || side == mono || side == stereo;
    }

    return true;
}

float TarnAudioProcessor::rawValue (const std::atomic<float>* p, float fallback) const noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
}

void TarnAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // A host that reports no usable rate still gets a working engine.
    const double fs = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;

    io.truePeak.exchange (family::truePeakPreferred());
    io.prepare (fs);
    setLatencySamples (0);
    io.latencySamples = getLatencySamples();

    compressor.prepare (fs);
    published.historyStride = GainReductionHistory::strideFor (fs);
    published.clear();

    sidechain.prepare (fs, std::max (maximumBlockSize, 4096));
}

void TarnAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void TarnAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The host has switched the plug-in off: fade to the dry signal as the Bypass does.
    process (buffer, false);
}

void TarnAudioProcessor::process (juce::AudioBuffer<float>& buffer, bool hostEnabled)
{
    const bool bypass = hostEnable.bypass (hostEnabled, io.bypassRequested());
    const auto* mainBus = getBus (true, 0);
    const int mainChannels = mainBus != nullptr ? mainBus->getNumberOfChannels() : 0;
    const int total = buffer.getNumSamples();

    if (total == 0 || mainChannels == 0)
    {
        processMain (buffer, mainChannels);
        return;
    }

    // A block longer than the prepared buffers (or the bypass rings) runs through the whole
    // frame in pieces, so that every sample is treated alike and nothing is allocated.
    const int capacity = blockCapacity() > 0 ? blockCapacity() : 4096;
    const int pieceLength = std::min (capacity, family::IoStage::ringSize);

    for (int start = 0; start < total; start += pieceLength)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                        start, std::min (pieceLength, total - start));
        processFrame (piece, mainChannels, bypass);
    }
}

void TarnAudioProcessor::processFrame (juce::AudioBuffer<float>& block, int mainChannels, bool bypass)
{
    juce::AudioBuffer<float> mainView (block.getArrayOfWritePointers(),
                                       std::min (mainChannels, block.getNumChannels()),
                                       block.getNumSamples());

    io.writeDry (mainView);

    if (io.fullyBypassed (bypass))
    {
        // Fully dry: the compressor, its history and the block counter stand still.
        io.playDry (mainView);
        return;
    }

    io.applyInput (mainView);
    processMain (block, mainChannels);
    io.applyOutput (mainView, bypass);
}

void TarnAudioProcessor::processMain (juce::AudioBuffer<float>& block, int mainChannels)
{
    const juce::ScopedNoDenormals noDenormals;

    const int n = std::min (mainChannels, block.getNumChannels());
    if (n <= 0)
        return;

    const int m = std::min (n, 2);
    const int numSamples = block.getNumSamples();

    compressor.setParameters ({ rawValue (peakParam, 28.0f), rawValue (modeParam, 0.0f),
                                rawValue (emphasisParam, 0.0f), rawValue (colourParam, 25.0f),
                                rawValue (mixParam, 100.0f) });

    // Only Delta hears the dry block.
    const bool delta = sidechain.deltaRequested();
    if (delta)
        sidechain.copyDry (block, m);

    const float inputGain = sidechainInGain (rawValue (inGainParam, 0.0f));

    sidechain.sidechainActive.store (false, std::memory_order_relaxed);
    const auto* sideBus = getBusCount (true) > 1 ? getBus (true, 1) : nullptr;
    const int sideChannels = sideBus != nullptr && sideBus->isEnabled() ? sideBus->getNumberOfChannels() : 0;
    const bool external = sidechain.acquire (block, mainChannels, sideChannels, inputGain);

    TarnCompressor::Block b;
    b.left = block.getWritePointer (0);
    b.right = n >= 2 ? block.getWritePointer (1) : nullptr;
    b.detectLeft = external ? sidechain.filteredChannel (0) : b.left;
    b.detectRight = external ? sidechain.filteredChannel (1) : b.right;
    b.numSamples = numSamples;

    published.publishNow (compressor.process (b, published));

    if (delta)
    {
        // Hear only what the compressor takes off: what came in minus what goes out.
        const int chans = std::min (m, block.getNumChannels());
        const int len = std::min (numSamples, sidechain.capacity());

        for (int ch = 0; ch < chans; ++ch)
        {
            const float* dry = sidechain.dryChannel (ch);
            float* out = block.getWritePointer (ch);

            for (int i = 0; i < len; ++i)
                out[i] = dry[i] - out[i];
        }
    }

    const bool listening = sidechain.listen (block, m);
    outputReplaced.store (delta || listening ? 1.0f : 0.0f, std::memory_order_relaxed);
    // Only this thread writes the counter: a store, not a locked read-modify-write.
    published.blockCounter.store (published.blockCounter.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarnAudioProcessor();
}
