#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace bxhost
{
// Programme material made by the tool itself, the same on every run: drum-like transients
// (kick, snare, hats at 120 BPM) under a sustained voice-like tone (a harmonic series with
// vibrato and two formants). Its four equal sections change the balance: quiet voice over
// drums, loud voice over drums, loud voice nearly alone, medium voice under loud drums.
// Stereo, peak-normalised to -1 dBFS.
juce::AudioBuffer<float> makeProgramme (double rate, double seconds);
}
