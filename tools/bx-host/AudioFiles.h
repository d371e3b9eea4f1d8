#pragma once

#include "AtomicFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace bxhost
{
// Opens an audio file for reading; `role` ("input", "sidechain") names it in the one-line error.
std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::File& file, const char* role);

// A WAV writer into the temporary file of `out`. bits: 16 or 24 (integer) or 32 (float).
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const AtomicFile& out, double rate, int channels, int bits);

// Writes a whole buffer as a 32-bit float WAV file, atomically.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate);

// Writes bytes to a file, atomically.
void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes);
}
