#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>
#include <vector>

namespace bxtest
{
// One run of the built bx-host binary, with what it printed and how it ended.
struct HostRun
{
    int exitCode = -1;        // -1 when it did not exit normally (a crash)
    std::string out, err;
};

HostRun runHost (const std::vector<std::string>& args);

// Test audio files, written and read with JUCE's WAV codec (32-bit float).
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate);
juce::AudioBuffer<float> readWav (const juce::File& file, double* rate = nullptr);

// A sine of `hz` whose amplitude steps through `levels`, one step per `stepSeconds`.
juce::AudioBuffer<float> steppedSine (int channels, double rate, double hz, std::vector<float> levels, double stepSeconds);

// Short loud bursts of a low tone: a sidechain key.
juce::AudioBuffer<float> bursts (int channels, double rate, double seconds);

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
double rmsDb (const juce::AudioBuffer<float>& audio);
}
