/*
 * Measures a buffer's loudness and smooths it for the meter.
 */
#include "VoiceLevel.h"

#include <algorithm>
#include <cmath>

float VoiceLevel::rootMeanSquare(std::span<const float> samples) {
    if (samples.empty()) return 0.0f;
    float sum = 0.0f;
    for (float sample : samples) sum += sample * sample;
    return std::sqrt(sum / static_cast<float>(samples.size()));
}

double VoiceLevel::next(double previous, float rms) {
    // With rms at 0 the level falls to 60 % per buffer: 0.56, then 0.336.
    return std::min(static_cast<double>(rms) * 14.0 * 0.4 + previous * 0.6, 1.0);
}
