/*
 * Synthesises a stereo test signal by adding two layers into one buffer and scaling the sum.
 * makeProgramme clears the buffer, then addDrums places short hits on a grid of eighth notes and
 * addVoice computes a continuous tone sample by sample. Both look up their level in the same table
 * by elapsed time, so the balance between them shifts at the same moments. The noise comes from a
 * generator with a fixed seed, which keeps the result repeatable.
 */
#include "Programme.h"

#include <cmath>

namespace bxhost
{
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double beat = 0.5;   // 120 BPM

    // One entry per quarter of the programme: in a 20 s one, t = 12 s falls in entry 2, voice -8
    // dB and drums -32 dB. The final normalisation scales everything, so only the differences
    // between these levels survive.
    struct Section { float voiceDb, drumsDb; };
    constexpr Section sections[] = { { -26.0f, -8.0f }, { -12.0f, -8.0f }, { -8.0f, -32.0f }, { -18.0f, -4.0f } };

    float gainOf (float db) { return std::pow (10.0f, db / 20.0f); }

    // Adds one decaying hit starting at sample `start`; `shape(t, noise)` gives its waveform.
    template <typename Shape>
    void addHit (juce::AudioBuffer<float>& out, double rate, int start, double length, float left, float right,
                 juce::Random& random, Shape shape)
    {
        // A hit that would run past the end of the buffer is cut there.
        const int n = std::min ((int) (length * rate), out.getNumSamples() - start);
        for (int i = 0; i < n; ++i)
        {
            const float s = shape ((double) i / rate, random.nextFloat() * 2.0f - 1.0f);
            out.addSample (0, start + i, left * s);
            out.addSample (1, start + i, right * s);
        }
    }

    void addDrums (juce::AudioBuffer<float>& out, double rate, double seconds)
    {
        // One generator serves all hits in turn, so adding, removing or lengthening a hit changes
        // the noise of those after it.
        juce::Random random (20240501);
        const double sectionLength = seconds / 4.0;

        for (int step = 0; step * beat / 2.0 < seconds; ++step)
        {
            const double t0 = step * beat / 2.0;
            const int start = (int) (t0 * rate);
            // The min keeps the index inside the table should the quotient round up to 4.
            const float level = gainOf (sections[std::min (3, (int) (t0 / sectionLength))].drumsDb);
            // In each group of four steps, 0 is a kick, 2 a snare, and 1 and 3 carry hats alone:
            // kicks at 0 s and 1 s, snares at 0.5 s and 1.5 s.
            const bool onBeat = step % 2 == 0;
            const bool backbeat = step % 4 == 2;

            if (onBeat && ! backbeat)
            {
                // Kick: a sine falling from 120 Hz to 45 Hz with a short click.
                addHit (out, rate, start, 0.4, level, level, random, [] (double t, float noise) {
                    // The phase is the integral of the frequency 45 + 75 exp(-t / 0.03);
                    // multiplying the momentary frequency by t would give a different pitch curve.
                    const double phase = twoPi * (45.0 * t + (75.0 * 0.03) * (1.0 - std::exp (-t / 0.03)));
                    return (float) (std::sin (phase) * std::exp (-t / 0.12)) + (t < 0.002 ? 0.3f * noise : 0.0f);
                });
            }

            if (backbeat)
            {
                // Snare: bright noise with a 190 Hz body.
                float previous = 0.0f;
                addHit (out, rate, start, 0.3, 0.6f * level, 0.55f * level, random, [&previous] (double t, float noise) {
                    const float bright = noise - previous;
                    previous = noise;
                    return (float) (0.5 * bright * std::exp (-t / 0.07) + 0.5 * std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.05));
                });
            }

            // Hats on every eighth, a little to the right.
            float previous = 0.0f;
            addHit (out, rate, start, 0.06, 0.08f * level, 0.14f * level, random, [&previous] (double t, float noise) {
                const float bright = noise - previous;
                previous = noise;
                return (float) (bright * std::exp (-t / 0.015));
            });
        }
    }

    void addVoice (juce::AudioBuffer<float>& out, double rate, double seconds)
    {
        // A sung line of one-second notes, each with attack and release.
        constexpr double notes[] = { 196.0, 220.0, 246.9, 220.0, 261.6, 246.9, 220.0, 196.0 };
        const double sectionLength = seconds / 4.0;
        const int total = out.getNumSamples();
        const double smoothing = 1.0 - std::exp (-1.0 / (0.02 * rate));   // level changes glide over ~20 ms
        double phase = 0.0, level = gainOf (sections[0].voiceDb);

        // Two formants around 700 Hz and 1200 Hz over a 1/k harmonic series.
        auto formant = [] (double f) {
            return 0.3 + 3.0 * std::exp (-std::pow ((f - 700.0) / 180.0, 2.0)) + 2.0 * std::exp (-std::pow ((f - 1200.0) / 220.0, 2.0));
        };

        for (int i = 0; i < total; ++i)
        {
            const double t = (double) i / rate;
            const int note = (int) t;
            const double f0 = notes[(size_t) note % std::size (notes)] * (1.0 + 0.006 * std::sin (twoPi * 5.5 * t));
            // The phase is accumulated in cycles, so it stays continuous when vibrato or a new
            // note changes f0.
            phase += f0 / rate;

            const double inNote = t - note;
            // Rises over 40 ms and falls over the last 80 ms, reaching 0.5 at 0.02 s and 0.96 s.
            // The pitch therefore changes while the voice is silent.
            const double envelope = std::min ({ 1.0, inNote / 0.04, (1.0 - inNote) / 0.08 });

            double s = 0.0;
            // Harmonics stop short of half the sample rate to avoid aliasing: at 8000 Hz the limit
            // is 3600 Hz, so a 220 Hz note gets 16.
            for (int k = 1; k <= 24 && k * f0 < 0.45 * rate; ++k)
                s += formant (k * f0) / k * std::sin (twoPi * k * phase);

            level += smoothing * (gainOf (sections[std::min (3, (int) (t / sectionLength))].voiceDb) - level);
            const float v = (float) (0.25 * s * envelope * level);
            out.addSample (0, i, v);
            out.addSample (1, i, v);
        }
    }
}

juce::AudioBuffer<float> makeProgramme (double rate, double seconds)
{
    juce::AudioBuffer<float> out (2, (int) std::lround (seconds * rate));
    out.clear();
    addDrums (out, rate, seconds);
    addVoice (out, rate, seconds);

    const float peak = out.getMagnitude (0, out.getNumSamples());
    // A silent or empty buffer is left alone, as its peak of zero cannot be divided by.
    if (peak > 0.0f)
        out.applyGain (gainOf (-1.0f) / peak);
    return out;
}
}
