#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// German test speech made with espeak-ng, in the form the speech engine takes: 16 kHz mono
// float, converted from espeak-ng's 22,050 Hz by the program's own resampler. The same text
// always gives the same samples. Intermediate files go into `folder` (a test's temporary
// folder), which must exist.
class SpokenTestAudio {
public:
    explicit SpokenTestAudio(QString folder);

    // Whether espeak-ng was found when the tests were built (scripts/install-deps installs it).
    static bool available();

    // `text` spoken once. Empty, with error() set, when espeak-ng fails.
    std::vector<float> german(const QString& text);
    // The sentences spoken one after another with a pause of 0.3 s after each, over and over
    // until `seconds` are filled; cut to exactly seconds × 16,000 samples.
    std::vector<float> germanFilling(const QStringList& sentences, double seconds);

    // 16 kHz mono 16-bit PCM, the input whisper.cpp's own programs read.
    static bool writeWav(const std::vector<float>& samples, const QString& path);
    // A 16 kHz mono file as written above, read back; empty when it is not one.
    static std::vector<float> readWav(const QString& path);

    const QString& error() const { return m_error; }

private:
    QString m_folder;
    QString m_error;
    int m_files = 0;
};
