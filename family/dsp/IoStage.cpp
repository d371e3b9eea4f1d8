/*
 * Keeps a copy of the raw input in a ring and builds the rest of the block's work on it: the
 * bypass reads it back delayed by the latency, the gain match reads it undelayed to compare
 * loudness with the processed block. For that reason writeDry has to run before the other audio
 * steps of a block. After it comes either playDry, or applyInput, the owner's processing and
 * applyOutput. Gains, averages and the bypass mix carry over from block to block, and prepare
 * resets them.
 */
#include "IoStage.h"

#include <algorithm>
#include <cmath>

namespace family
{
IoStage::IoStage()
{
    // Sized once here; prepare only zeroes the rings, and the index masks rely on this exact size.
    for (auto& ring : dryRing)
        ring.assign ((size_t) ringSize, 0.0f);
}

void IoStage::attach (const std::atomic<float>* inGainDb, const std::atomic<float>* outGainDb,
                      const std::atomic<float>* gainMatchOn, const std::atomic<float>* bypassOn,
                      const std::atomic<float>* outputReplacedFlagToUse) noexcept
{
    // Only the pointers are kept and they are read again in later blocks, so the values must
    // outlive the stage.
    inGainParam = inGainDb;
    outGainParam = outGainDb;
    gainMatchParam = gainMatchOn;
    bypassParam = bypassOn;
    outputReplacedFlag = outputReplacedFlagToUse;
}

float IoStage::gainFromDb (float db) noexcept
{
    // For example, -6 dB gives about 0.501. A NaN fails the comparison and gives silence.
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

float IoStage::readDb (const std::atomic<float>* p) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : 0.0f;
}

bool IoStage::bypassRequested() const noexcept
{
    return bypassParam != nullptr && bypassParam->load (std::memory_order_relaxed) > 0.5f;
}

bool IoStage::outputReplaced() const noexcept
{
    return outputReplacedFlag != nullptr && outputReplacedFlag->load (std::memory_order_relaxed) > 0.5f;
}


void IoStage::prepare (double fs) noexcept
{
    sampleRate = fs;

    for (auto& ring : dryRing)
        std::fill (ring.begin(), ring.end(), 0.0f);

    dryWrite = blockStart = 0;
    // The cached steps are keyed by block length alone, so this forces them to be computed again
    // for a new sample rate.
    stepsLength = 0;
    // Starts the crossfade at its end point, so a stream that begins bypassed does not fade in
    // from the processed sound.
    bypassMix = bypassRequested() ? 1.0f : 0.0f;
    weigherIn.clearStates();
    weigherOut.clearStates();
    powerIn = powerOut = 0.0;
    matchGainDb = 0.0f;
    matchPrimed = false;
    inGainNow = gainFromDb (readDb (inGainParam));
    outGainNow = gainFromDb (readDb (outGainParam));
    matchDb.store (0.0f);
}

void IoStage::writeDry (const juce::AudioBuffer<float>& main) noexcept
{
    const int n = main.getNumSamples();
    const int chans = std::min (main.getNumChannels(), 2);
    // dryWrite moves on at the end of this call; the later steps find the block through
    // blockStart.
    blockStart = dryWrite;

    for (int ch = 0; ch < chans; ++ch)
    {
        // At most two runs: up to the ring's end, then from its start.
        const float* x = main.getReadPointer (ch);
        float* ring = dryRing[ch].data();

        for (int done = 0; done < n;)
        {
            // With dryWrite at 65500 and 512 samples, the first run copies 36 and the second puts
            // 476 at index 0.
            const int at = (dryWrite + done) & (ringSize - 1);
            const int span = std::min (n - done, ringSize - at);
            std::copy (x + done, x + done + span, ring + at);
            done += span;
        }
    }

    dryWrite = (dryWrite + n) & (ringSize - 1);
}

bool IoStage::fullyBypassed (bool bypassOn) const noexcept
{
    return bypassOn && bypassMix >= 1.0f;
}

void IoStage::playDry (juce::AudioBuffer<float>& main) noexcept
{
    const int n = main.getNumSamples();
    const int chans = std::min (main.getNumChannels(), 2);
    // This may be negative: 100 - 300 = -200, which the mask below turns into 65336. The cap on
    // latency leaves half the ring for the block itself.
    const int start = blockStart - juce::jlimit (0, 32768, latencySamples);

    for (int ch = 0; ch < chans; ++ch)
    {
        const float* ring = dryRing[ch].data();
        float* out = main.getWritePointer (ch);

        for (int i = 0; i < n; ++i)
            out[i] = ring[(start + i) & (ringSize - 1)];
    }

    feedMeter (inputTap, main);
    feedMeter (outputTap, main);
    matchDb.store (0.0f, std::memory_order_relaxed);
}

void IoStage::ramp (juce::AudioBuffer<float>& main, float& now, float target) noexcept
{
    if (std::abs (now - 1.0f) < 0.000001f && std::abs (target - 1.0f) < 0.000001f)
    {
        now = 1.0f;
        return;
    }

    const int n = main.getNumSamples();
    const float step = (target - now) / (float) n;

    for (int ch = 0; ch < main.getNumChannels(); ++ch)
    {
        float* x = main.getWritePointer (ch);

        // The target itself is left to the next block's first sample: from 1 to 0.5 over four
        // samples the gains are 1, 0.875, 0.75 and 0.625.
        for (int i = 0; i < n; ++i)
            x[i] *= now + (float) i * step;
    }

    now = target;
}

void IoStage::applyInput (juce::AudioBuffer<float>& main) noexcept
{
    const float target = inGain (readDb (inGainParam));

    // A change of In moves the output average with it, so the correction answers at once
    // instead of over the one-second average.
    if (matchPrimed && inGainNow > 0.000001f && std::abs (target - inGainNow) > 0.000001f)
    {
        // Must precede ramp, which overwrites inGainNow. The averages are powers, so the ratio is
        // squared: 6 dB more In multiplies powerOut by about 4.
        const double ratio = (double) target / (double) inGainNow;
        powerOut *= ratio * ratio;
    }

    ramp (main, inGainNow, target);
    feedMeter (inputTap, main);
}

void IoStage::measureLoudness (const juce::AudioBuffer<float>& main, double& pIn, double& pOut) noexcept
{
    // The block as it came in lies in the dry rings, so both loudnesses are measured here in
    // one pass; the rings may wrap within the block.
    const int n = main.getNumSamples();
    const int chans = std::min (main.getNumChannels(), 2);

    if (n < 1 || chans < 1)
    {
        // Zero power also makes applyOutput leave its averages alone.
        pIn = pOut = 0.0;
        return;
    }

    Weigher::Sums sumsIn, sumsOut;

    for (int done = 0; done < n;)
    {
        const int at = (blockStart + done) & (ringSize - 1);
        const int span = std::min (n - done, ringSize - at);
        // In mono both entries point at channel 0, so neither is null.
        const float* in[2] = { dryRing[0].data() + at, dryRing[chans > 1 ? 1 : 0].data() + at };
        const float* out[2] = { main.getReadPointer (0) + done, main.getReadPointer (chans - 1) + done };
        Weigher::accumulatePair (weigherIn, in, sumsIn, weigherOut, out, sumsOut, chans, span, sampleRate);
        done += span;
    }

    pIn = weigherIn.finish (sumsIn, chans, n);
    pOut = weigherOut.finish (sumsOut, chans, n);
}

void IoStage::applyOutput (juce::AudioBuffer<float>& main, bool bypassOn) noexcept
{
    const int n = main.getNumSamples();
    double pIn = 0.0, pOut = 0.0;
    // Measured before the output gain and bypass, so the correction never feeds back into its own
    // measurement.
    measureLoudness (main, pIn, pOut);
    const bool replaced = outputReplaced();
    const bool match = ! replaced && gainMatchParam != nullptr && gainMatchParam->load (std::memory_order_relaxed) > 0.5f;

    // While delta or listen replaces the output, its level says nothing about the real output:
    // the averages and the correction hold, so that switching back returns to where they were.
    if (pIn >= 0.0000001 && ! replaced)
    {
        if (n != stepsLength)
        {
            // Hosts keep their block length, so these exponentials run once per length.
            const double tau = -(double) n / sampleRate;
            // Time constants of one second here and a quarter second below, whatever the block
            // length: 512 samples at 48 kHz give steps of about 0.0106 and 0.0418.
            averageStep = 1.0 - std::exp (tau);
            matchStep = 1.0 - std::exp (4.0 * tau);
            stepsLength = n;
        }

        if (matchPrimed)
        {
            powerIn += averageStep * (pIn - powerIn);
            powerOut += averageStep * (pOut - powerOut);
        }
        else
        {
            // The first loud enough block seeds the averages, which would otherwise climb from
            // zero.
            powerIn = pIn;
            powerOut = std::max (pOut, 1e-12);
            matchPrimed = true;
        }

        // 10 log10 as (10 / ln 10) ln: the library's log10 costs twice its log, and the
        // two differ by an ulp of a double, far below the single precision kept.
        constexpr double tenOverLn10 = 4.3429448190325175;
        // An output at four times the input's power asks for about -6 dB.
        const float target = juce::jlimit (-24.0f, 24.0f,
                                           (float) (tenOverLn10 * std::log (powerIn / std::max (powerOut, 1e-12))));
        matchGainDb += (float) matchStep * (target - matchGainDb);
    }

    // matchGainDb is tracked with gain match off too, so switching it on ramps straight to a
    // current correction within one block.
    ramp (main, outGainNow, (match ? matchGain (matchGainDb) : 1.0f) * outGain (readDb (outGainParam)));

    const float bypassTarget = bypassOn ? 1.0f : 0.0f;

    // Also runs after bypass is switched off, until the mix is back at 0.
    if (bypassTarget > 0.0f || bypassMix > 0.0f)
    {
        const float delta = 1.0f / (float) (0.008 * sampleRate);
        const int chans = std::min (main.getNumChannels(), 2);
        // The same delay as in playDry, so handing over to it at full bypass causes no jump.
        const int start = blockStart - juce::jlimit (0, 32768, latencySamples);
        float* out[2] = { main.getWritePointer (0), chans > 1 ? main.getWritePointer (1) : nullptr };

        for (int i = 0; i < n; ++i)
        {
            // A full fade takes 8 ms, 384 frames at 48 kHz, and may span blocks. The limited step
            // lands exactly on the target, which fullyBypassed depends on.
            bypassMix += juce::jlimit (-delta, delta, bypassTarget - bypassMix);
            const int r = (start + i) & (ringSize - 1);

            for (int ch = 0; ch < chans; ++ch)
                out[ch][i] = dryRing[ch][(size_t) r] * bypassMix + out[ch][i] * (1.0f - bypassMix);
        }
    }

    feedMeter (outputTap, main);
    matchDb.store (match && std::isfinite (matchGainDb) ? matchGainDb : 0.0f, std::memory_order_relaxed);
}

void IoStage::feedMeter (MeterTap& tap, const juce::AudioBuffer<float>& buffer) noexcept
{
    tap.feed (buffer, truePeak);
}
}
