/*
 * Feeds generated audio through the plug-in's processor block by block, so that a test can examine
 * the result of each block. Construction sets the bus layout. prepare() records the rate and block
 * size that run() uses for its timing and buffers, and it has to be called before run(), which
 * does not prepare the processor itself. The processor works in place: the buffer filled from the
 * caller's function is the one handed on for inspection.
 */
#pragma once

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <functional>

namespace bxtest
{
    constexpr double pi = 3.14159265358979323846;

    // Drives a TarnAudioProcessor as a host would: layout, parameters, preparation and blocks.
    struct ProcessorDriver
    {
        TarnAudioProcessor processor;
        double sampleRate = 48000.0;
        int blockSize = 512;

        explicit ProcessorDriver (int mainChannels = 2, int sidechainChannels = 0)
        {
            setLayout (mainChannels, sidechainChannels);
        }

        // Main input and main output get the same width. A sidechain of 0 channels becomes a
        // disabled bus, which keeps its place at input index 1.
        void setLayout (int mainChannels, int sidechainChannels)
        {
            auto set = [] (int n) {
                return n == 0 ? juce::AudioChannelSet::disabled()
                              : juce::AudioChannelSet::canonicalChannelSet (n);
            };
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (set (mainChannels));
            layout.inputBuses.add (set (sidechainChannels));
            layout.outputBuses.add (set (mainChannels));
            processor.setBusesLayout (layout);
        }

        int mainChannels() const     { return processor.getBus (true, 0)->getNumberOfChannels(); }
        int sidechainChannels() const { return processor.getBus (true, 1)->getNumberOfChannels(); }
        int totalChannels() const    { return mainChannels() + sidechainChannels(); }

        void set (const char* id, float plain)
        {
            auto* p = processor.ioState().getParameter (id);
            // The parameter takes its value in the 0 to 1 range, so the plain value is converted
            // first.
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }

        void prepare (double rate = 48000.0, int block = 512)
        {
            sampleRate = rate;
            blockSize = block;
            processor.prepareToPlay (rate, block);
        }

        void process (juce::AudioBuffer<float>& buffer)
        {
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }

        // Runs `seconds` of audio made by `fill (channel, sampleIndex)` in blocks; `inspect` sees
        // each processed block and the index of its first sample.
        void run (double seconds, const std::function<float (int, long)>& fill,
                  const std::function<void (const juce::AudioBuffer<float>&, long)>& inspect = {})
        {
            const long total = (long) std::lround (seconds * sampleRate);
            juce::AudioBuffer<float> buffer (totalChannels(), blockSize);

            for (long start = 0; start < total; start += blockSize)
            {
                const int n = (int) std::min ((long) blockSize, total - start);
                // The last block may be short: 1 s at 48000 Hz in blocks of 512 gives 93 full
                // blocks and one of 384. The buffer shrinks without a new allocation.
                buffer.setSize (totalChannels(), n, false, false, true);

                for (int ch = 0; ch < totalChannels(); ++ch)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (ch, i, fill (ch, start + i));

                process (buffer);

                if (inspect)
                    inspect (buffer, start);
            }
        }

        float grNow() const  { return processor.history().grNowDb.load(); }
    };

    // A sine of the given peak amplitude and frequency.
    inline std::function<float (int, long)> sine (double amplitude, double hz, double rate = 48000.0)
    {
        // The phase comes from the absolute index, so it runs on across blocks. `rate` must match
        // the driver's: a 1000 Hz sine made for 48000 becomes 2000 Hz at 96000.
        return [=] (int, long i) { return (float) (amplitude * std::sin (2.0 * pi * hz * (double) i / rate)); };
    }
}
