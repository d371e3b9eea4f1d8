#pragma once

#include "plugin/Compressor.h"

// The compressor as one plain per-sample loop, each step written straight from its formula
// with the C library's scalar maths. The block engine must reproduce its output.
class ScalarCompressor
{
public:
    void prepare (double sampleRate) noexcept;
    void setParameters (const TarnCompressor::Settings& s) noexcept;

    // Same contract as TarnCompressor::process.
    float process (const TarnCompressor::Block& block, GainReductionHistory& history) noexcept;

private:
    void designShelf (double A) noexcept;

    struct ChannelColour
    {
        double prevIn = 0, prevOut = 0, prevDc = 0;
        float tone = 0;
    };

    double fs = 48000.0;
    float fsF = 48000.0f;
    float threshold = -16.0f, slope = 0.667f;
    float eb0 = 1, eb1 = 0, eb2 = 0, ea1 = 0, ea2 = 0;
    float es1[2] {}, es2[2] {};
    float detectorCoeff = 0, detectorPower[2] {};
    float fastEnv = 0, slowEnv = 0, memory = 0, gr = 0;
    float fastAttack = 0, fastRelease = 0, slowAttack = 0, memoryCoeff = 0;
    float colourAmount = 0.25f;
    double colourSmoothed = 0, driveSmoothed = 0, smoothCoeff = 0, dcCoeff = 0;
    float toneCoeff = 0;
    ChannelColour colour[2];
    float mixCurrent = 1.0f, mixTarget = 1.0f, mixStep = 0.0f;
    int mixRemaining = 0, mixLength = 0;
    int pointCount = 0;
    float pointIn = 0, pointOut = 0, pointGr = 0;
};
