#pragma once

#include <QString>

#include <optional>
#include <vector>

// A RIFF/WAVE file read into memory as interleaved float samples: 8-, 16-, 24- and 32-bit PCM
// and 32-bit float, also in the extensible header. For test fixtures made by espeak-ng and sox.
struct WavFile {
    int sampleRate = 0;
    int channelCount = 0;
    std::vector<float> samples;  // interleaved, -1 to 1

    qsizetype frameCount() const {
        return channelCount > 0 ? qsizetype(samples.size()) / channelCount : 0;
    }

    // None when the file cannot be read or is no WAVE file of a kind above.
    static std::optional<WavFile> read(const QString& path);
    // Writes 16-bit PCM; false on failure.
    bool write(const QString& path) const;
};
