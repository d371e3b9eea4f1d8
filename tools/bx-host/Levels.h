#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace bxhost
{
// Short-term RMS level over all channels, in dBFS, one value every `hop` seconds.
struct LevelTrack
{
    double hopSeconds = 0.0;
    std::vector<float> db;
};

constexpr float silenceDb = -120.0f;

LevelTrack windowLevels (const juce::AudioBuffer<float>& audio, double rate, double windowSeconds, double hopSeconds);

// Gain reduction read as the input level minus the output level, window by window (positive
// when the output is quieter). Windows whose input is below `gateDb` show nothing (NaN): there
// the difference is noise, not the compressor.
struct Reduction
{
    std::vector<float> db;
    float peak = 0.0f;     // largest over the windows shown
    float average = 0.0f;  // mean over the windows shown
    float gateDb = 0.0f;
};

Reduction gainReduction (const LevelTrack& input, const LevelTrack& output, float gateDb);

// Integrated loudness as ITU-R BS.1770 measures it: K-weighted, 400 ms blocks with 75 %
// overlap, gated at -70 LUFS and then 10 LU below the ungated mean. Channels are weighted 1
// (mono or stereo programme). -infinity when every block is gated.
double integratedLoudness (const juce::AudioBuffer<float>& audio, double rate);

double rmsDb (const juce::AudioBuffer<float>& audio);
double peakDb (const juce::AudioBuffer<float>& audio);
}
