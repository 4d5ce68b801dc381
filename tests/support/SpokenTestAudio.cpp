/*
 * Turns German text into mono float samples at StreamResampler::kOutputRate by running espeak-ng
 * on it, reading back the WAV file it writes and resampling that. Longer audio is built by
 * speaking each sentence once and repeating the results with pauses. Failed synthesis gives an
 * empty vector and leaves the reason in m_error, so callers check for emptiness first.
 */
#include "SpokenTestAudio.h"

#include <StreamResampler.h>
#include <WavFile.h>

#include <QDir>
#include <QProcess>

#include <cmath>

SpokenTestAudio::SpokenTestAudio(QString folder) : m_folder(std::move(folder)) {}

bool SpokenTestAudio::available() {
    return QStringLiteral(TAVRIN_ESPEAK_NG) != QString();
}

std::vector<float> SpokenTestAudio::german(const QString& text) {
    if (!available()) {
        m_error = QStringLiteral("espeak-ng is needed (scripts/install-deps)");
        return {};
    }
    const QString file =
        QDir(m_folder).filePath(QStringLiteral("spoken-%1.wav").arg(++m_files));
    QProcess espeak;
    // Merged so that readAll() below also puts what espeak-ng wrote to stderr into m_error.
    espeak.setProcessChannelMode(QProcess::MergedChannels);
    espeak.start(QStringLiteral(TAVRIN_ESPEAK_NG),
                 {QStringLiteral("-v"), QStringLiteral("de"), QStringLiteral("-w"), file, text});
    if (!espeak.waitForFinished(60'000) || espeak.exitStatus() != QProcess::NormalExit ||
        espeak.exitCode() != 0) {
        m_error = QStringLiteral("espeak-ng failed: ") + QString::fromLocal8Bit(espeak.readAll());
        return {};
    }
    const std::optional<WavFile> spoken = WavFile::read(file);
    if (!spoken || spoken->frameCount() == 0) {
        m_error = QStringLiteral("espeak-ng wrote no readable WAV file");
        return {};
    }
    StreamResampler resampler(spoken->sampleRate, spoken->channelCount);
    std::vector<float> samples;
    resampler.process(spoken->samples.data(), spoken->frameCount(), samples);
    resampler.finish(samples);
    return samples;
}

std::vector<float> SpokenTestAudio::germanFilling(const QStringList& sentences, double seconds) {
    const auto wanted = std::size_t(std::llround(seconds * StreamResampler::kOutputRate));
    std::vector<std::vector<float>> spoken;
    for (const QString& sentence : sentences) {
        spoken.push_back(german(sentence));
        if (spoken.back().empty())
            return {};
    }
    // No sentences means silence of the full length, not a failure.
    if (spoken.empty())
        return std::vector<float>(wanted, 0.0f);
    // 0.3 s of silence after each sentence.
    const std::size_t pause = StreamResampler::kOutputRate * 3 / 10;
    std::vector<float> samples;
    samples.reserve(wanted + pause);
    // Whole sentences are appended until the length is reached, then the excess is cut: for 10 s
    // from sentences of 3 s and 4 s, the third round ends at 10.9 s and the last 0.9 s goes.
    for (std::size_t next = 0; samples.size() < wanted; next = (next + 1) % spoken.size()) {
        samples.insert(samples.end(), spoken[next].begin(), spoken[next].end());
        samples.insert(samples.end(), pause, 0.0f);
    }
    samples.resize(wanted);
    return samples;
}

bool SpokenTestAudio::writeWav(const std::vector<float>& samples, const QString& path) {
    WavFile wav;
    wav.sampleRate = StreamResampler::kOutputRate;
    wav.channelCount = 1;
    wav.samples = samples;
    return wav.write(path);
}

std::vector<float> SpokenTestAudio::readWav(const QString& path) {
    const std::optional<WavFile> wav = WavFile::read(path);
    // Nothing is converted here: another rate or a second channel gives the same empty result as
    // an unreadable file.
    if (!wav || wav->sampleRate != StreamResampler::kOutputRate || wav->channelCount != 1)
        return {};
    return wav->samples;
}
