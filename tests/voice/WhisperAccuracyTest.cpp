// Recognition with a real model, when one is at hand: TAVRIN_WHISPER_MODEL names a ggml model
// file of whisper.cpp's (ggml-base.bin or larger; none can be downloaded on the build machines).
// espeak-ng's German "Füge die Adresse ein" must come back word for word, one word wrong at most
// (a synthetic voice, a small model). Skipped without a model.

#include <CancellationToken.h>
#include <SpeechEngine.h>
#include <SpokenTestAudio.h>
#include <WhisperSpeechEngineLoader.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Lower case, punctuation taken out, split at white space.
QStringList words(const QString& text) {
    QString letters = text.toLower();
    letters.replace(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}\\s]")), QStringLiteral(" "));
    return letters.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Words to insert, delete or replace to turn `heard` into `said`.
qsizetype wordDistance(const QStringList& heard, const QStringList& said) {
    std::vector<qsizetype> previous(std::size_t(said.size()) + 1);
    std::vector<qsizetype> current(previous.size());
    for (qsizetype j = 0; j <= said.size(); ++j) previous[std::size_t(j)] = j;
    for (qsizetype i = 1; i <= heard.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= said.size(); ++j) {
            const qsizetype replace = previous[std::size_t(j - 1)] +
                                      (heard[i - 1] == said[j - 1] ? 0 : 1);
            current[std::size_t(j)] = std::min({replace, previous[std::size_t(j)] + 1,
                                                current[std::size_t(j - 1)] + 1});
        }
        std::swap(previous, current);
    }
    return previous[std::size_t(said.size())];
}

TEST(WhisperAccuracyTest, spokenGermanSentenceComesBackWordForWord) {
    const QString model = qEnvironmentVariable("TAVRIN_WHISPER_MODEL");
    if (model.isEmpty() || !QFileInfo(model).isFile()) {
        GTEST_SKIP() << "TAVRIN_WHISPER_MODEL names no model file; set it to a whisper.cpp ggml "
                        "model (ggml-base.bin or larger) to check recognition";
    }
    ASSERT_TRUE(SpokenTestAudio::available()) << "espeak-ng is needed (scripts/install-deps)";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SpokenTestAudio audio(folder.path());
    const QString said = QStringLiteral("Füge die Adresse ein");
    const std::vector<float> samples = audio.german(said);
    ASSERT_FALSE(samples.empty()) << audio.error().toStdString();

    WhisperSpeechEngineLoader loader;
    const std::shared_ptr<SpeechEngine> engine = loader.load(model);
    CancellationToken cancel;
    const QString heard = joinedTranscript(
        engine->transcribe(samples, SpeechDecodingOptions::forLanguage(QStringLiteral("de")), cancel));
    EXPECT_LE(wordDistance(words(heard), words(said)), 1)
        << "heard \"" << heard.toStdString() << "\"";
}

TEST(WhisperAccuracyTest, wordDistanceCountsWholeWords) {
    const struct {
        const char* heard;
        qsizetype distance;
    } rows[] = {
        {"Füge die Adresse ein.", 0},
        {"füge, die Adresse ein!", 0},
        {"Füge die Adresse", 1},
        {"Füge die Adresse ein ein", 1},
        {"Fuge die Adresse ein", 1},
        {"Füge Adresse", 2},
        {"", 4},
    };
    const QStringList said = words(QStringLiteral("Füge die Adresse ein"));
    for (const auto& row : rows)
        EXPECT_EQ(wordDistance(words(QString::fromUtf8(row.heard)), said), row.distance) << row.heard;
}

}  // namespace
