#pragma once

#include <span>

// The input level the level meter draws, from the loudness of each recorded buffer.
namespace VoiceLevel {

// Root mean square of the samples, in single precision; 0 for none.
float rootMeanSquare(std::span<const float> samples);

// The smoothed level after a buffer of loudness `rms`: rms × 14 × 0.4 + previous × 0.6, at most
// 1, in double precision. From 0, an RMS of 0.1 gives 0.56.
double next(double previous, float rms);

}  // namespace VoiceLevel
