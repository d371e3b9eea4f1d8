/*
 * Turns the sidechain channels of a block into a gained, optionally high-passed stereo pair in
 * `filtered`, and keeps a dry stereo copy beside it. prepare() comes first, because its buffer
 * length is the capacity that the per-block methods check or clamp against. acquire() refreshes
 * `filtered` and listen() copies it over the block, so within a block listen() belongs after
 * acquire(). The parameter pointers are borrowed, and a null one falls back to a default.
 */
#include "SidechainStage.h"
#include "DspGuards.h"

#include <cmath>
#include <limits>

namespace family
{
void SidechainStage::attach (const std::atomic<float>* scFilterHz, const std::atomic<float>* scListenOn,
                             const std::atomic<float>* deltaOn) noexcept
{
    scFilterParam = scFilterHz;
    scListenParam = scListenOn;
    deltaParam = deltaOn;
}

void SidechainStage::prepare (double fs, int cap)
{
    sampleRate = fs;

    if (dryCopy.getNumSamples() != cap || dryCopy.getNumChannels() != 2)
    {
        dryCopy.setSize (2, cap);
        filtered.setSize (2, cap);
    }

    dryCopy.clear();
    filtered.clear();
    hpState[0] = hpState[1] = {};
    // No cutoff of zero or more lies within 0.01 of -1, so the next acquire() redesigns the filter
    // for the new sample rate.
    lastHz = -1.0f;
    sidechainActive.store (false);
    sidechainSeen = false;
}

void SidechainStage::design (float hz) noexcept
{
    // Limits the cutoff to 20...1000 Hz: 5 gives 20, 5000 gives 1000.
    const double f = hz < 20.0f ? 20.0 : std::min ((double) hz, 1000.0);
    highPassFilter = biquad::highPass (sampleRate, f, biquad::butterworthQ).as<float>();
}

bool SidechainStage::deltaRequested() const noexcept
{
    return deltaParam != nullptr && deltaParam->load (std::memory_order_relaxed) > 0.5f;
}

bool SidechainStage::listenRequested() const noexcept
{
    return scListenParam != nullptr && scListenParam->load (std::memory_order_relaxed) > 0.5f;
}

void SidechainStage::copyDry (const juce::AudioBuffer<float>& block, int m) noexcept
{
    // dryCopy has two channels, so m must not exceed 2.
    const int chans = std::min (m, block.getNumChannels());
    const int n = std::min (block.getNumSamples(), capacity());

    for (int ch = 0; ch < chans; ++ch)
        dryCopy.copyFrom (ch, 0, block, ch, 0, n);
}

void SidechainStage::highPass (const float* in, float* out, int n, float gain, HighPassState& st) const noexcept
{
    // Works on local copies, as writes through `out` could alias the float state and force a
    // reload for each sample.
    const auto filter = highPassFilter;
    auto s = st;

    for (int i = 0; i < n; ++i)
        out[i] = filter.process (gain * in[i], s);

    // A NaN or Inf from the sidechain must not stay in the filter.
    if (! allFinite (s.s1, s.s2))
        s = {};

    st = s;
}

bool SidechainStage::carriesSound (const juce::AudioBuffer<float>& block, int first, int count) noexcept
{
    // NaN or Inf from a broken source is not sound: it must not take the detector away from
    // the main channels until the next preparation.
    for (int ch = first; ch < first + count; ++ch)
    {
        const float* x = block.getReadPointer (ch);

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const float a = std::abs (x[i]);

            // The floor is -140 dBFS. NaN fails both comparisons and Inf the second.
            if (a >= 1e-7f && a <= std::numeric_limits<float>::max())
                return true;
        }
    }

    return false;
}

bool SidechainStage::acquire (const juce::AudioBuffer<float>& block, int mainChannels, int sidechainChannels,
                              float inputGain) noexcept
{
    const int n = block.getNumSamples();
    // With two main channels in a three-channel block, a stereo sidechain yields s = 1.
    const int s = std::min (sidechainChannels, block.getNumChannels() - mainChannels);

    if (s <= 0 || n < 1 || n > capacity())
        return false;

    // Sound is needed only once: later silent blocks still drive the detector, until prepare()
    // resets the latch.
    if (! sidechainSeen)
    {
        if (! carriesSound (block, mainChannels, s))
            return false;

        sidechainSeen = true;
    }

    sidechainActive.store (true, std::memory_order_relaxed);

    const float hz = scFilterParam != nullptr ? scFilterParam->load (std::memory_order_relaxed) : 20.0f;

    // Measured from the last designed cutoff, so slow drift adds up: after 100 Hz, 100.005 keeps
    // the filter and 100.02 redesigns it.
    if (std::abs (hz - lastHz) > 0.01f)
    {
        design (hz);
        lastHz = hz;
    }

    const float* left = block.getReadPointer (mainChannels);
    // A mono sidechain (s = 1) feeds both sides from one channel; with s = 6 the second channel is
    // used.
    const float* right = block.getReadPointer (mainChannels + std::min (s - 1, 1));

    if (hz > 21.0f)
    {
        highPass (left, filtered.getWritePointer (0), n, inputGain, hpState[0]);
        highPass (right, filtered.getWritePointer (1), n, inputGain, hpState[1]);
    }
    else
    {
        // At the lowest setting HP is no filter at all.
        juce::FloatVectorOperations::multiply (filtered.getWritePointer (0), left, inputGain, n);
        juce::FloatVectorOperations::multiply (filtered.getWritePointer (1), right, inputGain, n);
        // Turning the filter back on then starts from rest, not from stale state.
        hpState[0] = hpState[1] = {};
    }

    return true;
}

bool SidechainStage::listen (juce::AudioBuffer<float>& block, int m) const noexcept
{
    if (! listenRequested() || ! sidechainActive.load (std::memory_order_relaxed) || block.getNumChannels() < 1)
        return false;

    const int n = std::min (block.getNumSamples(), capacity());
    block.copyFrom (0, 0, filtered, 0, 0, n);

    // With m = 1 a second channel keeps its content.
    if (std::min (m, block.getNumChannels()) >= 2)
        block.copyFrom (1, 0, filtered, 1, 0, n);

    return true;
}
}
