// Cost of the engine's expensive components, each alone, in ns per stereo frame at 48 kHz
// (the "per_frame" column is seconds per stereo frame), on the programme of the whole-frame
// benchmark cut into 512-sample blocks. "colour" is the colour stage with the tone inside its loop
// (and nothing riding in it).
#include "family/dsp/TruePeak.h"
#include "family/dsp/Weigher.h"
#include "plugin/engine/ColourStage.h"
#include "plugin/engine/EmphasisDetector.h"
#include "plugin/engine/GainComputer.h"
#include "plugin/engine/TwoStageRelease.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr int length = 48000;

// A decaying drum-like burst every 250 ms over two tones, and the reduction a compressor at
// its defaults asks for on it.
struct Programme
{
    std::vector<float> left, right, wanted, applied, gain;

    Programme()
    {
        juce::Random random (1);
        for (int i = 0; i < length; ++i)
        {
            const double t = i / rate;
            const double burst = std::exp (-std::fmod (t, 0.25) * 30.0) * (random.nextFloat() * 2.0 - 1.0);
            left.push_back ((float) (0.5 * (0.7 * burst + 0.3 * std::sin (2 * M_PI * 220.0 * t))));
            right.push_back ((float) (0.5 * (0.7 * burst + 0.3 * std::sin (2 * M_PI * 330.0 * t))));
        }

        EmphasisDetector detector;
        GainComputer computer;
        TwoStageRelease release;
        detector.prepare (rate);
        computer.set (28.0f, 0.0f);
        release.prepare (rate);
        wanted.resize (length);
        applied.resize (length);
        gain.resize (length);
        std::vector<float> power (engineChunk);

        for (int start = 0; start < length; start += engineChunk)
        {
            const int n = std::min (engineChunk, length - start);
            detector.process (left.data() + start, right.data() + start, power.data(), n);
            computer.process (power.data(), wanted.data() + start, n);
            release.process (wanted.data() + start, applied.data() + start, gain.data() + start, n);
        }
    }
};

const Programme& programme()
{
    static const Programme p;
    return p;
}

// Runs `body (start, n)` over consecutive chunks of the programme, one 512-sample block per
// iteration.
template <typename Body>
void perBlock (benchmark::State& state, Body&& body)
{
    int position = 0;

    for (auto _ : state)
    {
        for (int start = position; start < position + blockSize; start += engineChunk)
            body (start, std::min (engineChunk, position + blockSize - start));

        position = (position + blockSize) % (length - blockSize);
    }

    state.counters["per_frame"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void detector (benchmark::State& state)
{
    const auto& p = programme();
    EmphasisDetector d;
    GainComputer computer;
    d.prepare (rate);
    d.setEmphasis (50.0f);
    computer.set (28.0f, 0.0f);
    float power[engineChunk], wanted[engineChunk];

    perBlock (state, [&] (int start, int n) {
        d.process (p.left.data() + start, p.right.data() + start, power, n);
        computer.process (power, wanted, n);
        benchmark::DoNotOptimize (wanted);
    });
}

void release (benchmark::State& state)
{
    const auto& p = programme();
    TwoStageRelease r;
    r.prepare (rate);
    float applied[engineChunk], gain[engineChunk];

    perBlock (state, [&] (int start, int n) {
        r.process (p.wanted.data() + start, applied, gain, n);
        benchmark::DoNotOptimize (gain);
    });
}

void colour (benchmark::State& state)
{
    const auto& p = programme();
    ColourStage c;
    ToneStage tone;
    c.prepare (rate);
    tone.prepare (rate);
    c.setAmount ((float) state.range (0));
    float outL[engineChunk], outR[engineChunk];
    float* out[2] = { outL, outR };

    perBlock (state, [&] (int start, int n) {
        const float* in[2] = { p.left.data() + start, p.right.data() + start };
        c.process (p.applied.data() + start, p.gain.data() + start, in, out, 2, n, tone);
        benchmark::DoNotOptimize (outL);
    });
}

void truePeak (benchmark::State& state)
{
    const auto& p = programme();
    family::TruePeak left, right;
    float level = 0.0f;

    perBlock (state, [&] (int start, int n) {
        level = std::max (level, std::max (left.processBlock (p.left.data() + start, n),
                                           right.processBlock (p.right.data() + start, n)));
        benchmark::DoNotOptimize (level);
    });
}

void kWeighting (benchmark::State& state)
{
    // Both loudness weighers as the I/O stage runs them, on the input and on the output.
    const auto& p = programme();
    family::Weigher in, out;
    double total = 0.0;

    perBlock (state, [&] (int start, int n) {
        const float* dry[2] = { p.left.data() + start, p.right.data() + start };
        const float* wet[2] = { p.right.data() + start, p.left.data() + start };
        family::Weigher::Sums sumsIn, sumsOut;
        family::Weigher::accumulatePair (in, dry, sumsIn, out, wet, sumsOut, 2, n, rate);
        total += in.finish (sumsIn, 2, n) + out.finish (sumsOut, 2, n);
        benchmark::DoNotOptimize (total);
    });
}
}

BENCHMARK (detector);
BENCHMARK (release);
BENCHMARK (colour)->ArgName ("colour")->Arg (25)->Arg (100);
BENCHMARK (truePeak);
BENCHMARK (kWeighting);

BENCHMARK_MAIN();
