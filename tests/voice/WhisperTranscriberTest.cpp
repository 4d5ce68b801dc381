// A recording transcribed the way the program does it: the transcriber over an audio input (the
// fake one, playing espeak-ng speech) and the real whisper.cpp loader on a generated model in the
// models folder. The loader is what the program hands the transcriber; without it every
// recording ended in "no model".

#include <FakeAudioSource.h>
#include <FakeSettingsBackend.h>
#include <ManualTaskRunner.h>
#include <QtApplicationEnvironment.h>
#include <SpokenTestAudio.h>
#include <VoiceError.h>
#include <VoiceFeature.h>
#include <VoiceTranscriber.h>
#include <WhisperSpeechEngineLoader.h>
#include <WhisperTestModel.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Registering happens while statics are initialized, before any test runs. googletest takes
// ownership of the environment and deletes it, so the pointer must not be deleted here.
const ::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("whisper-transcriber-test"));

const QString kModelID = QStringLiteral("generated");
const QString kModelFile = QStringLiteral("ggml-generated.bin");

// answered tells a callback that ran with empty text from one that never ran; text and failure
// mean something only once it is true.
struct Outcome {
    bool answered = false;
    QString text;
    std::exception_ptr failure;
};

// An exception_ptr can't be inspected directly, so the failure is thrown again and sorted by type.
// Null is handled first, because rethrowing a null pointer is undefined. An exception of another
// type also gives nullopt, so nullopt alone doesn't prove success.
std::optional<VoiceError::Case> voiceCase(std::exception_ptr failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const VoiceError& error) {
        return error.errorCase();
    } catch (...) {
    }
    return std::nullopt;
}

class WhisperTranscriberTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(SpokenTestAudio::available()) << "espeak-ng is needed (scripts/install-deps)";
        SpokenTestAudio speech(m_dir.path());
        m_speech = speech.german(QStringLiteral("Füge die Adresse ein."));
        // record() plays these samples as 16 kHz mono, so this asks for more than one second of
        // speech.
        ASSERT_GT(m_speech.size(), 16'000u) << speech.error().toStdString();
        m_settings.setValue(VoiceTranscriber::kCleanUpKey, true);
        m_settings.setValue(VoiceTranscriber::kSelectedModelKey, kModelID);
        m_settings.setValue(VoiceTranscriber::kLanguageKey, QStringLiteral("de"));
    }

    // The model in its folder as a verified download leaves it.
    void install(const std::function<void(QFile&)>& damage = {}) {
        const QString folder = m_dir.filePath(QStringLiteral("Models/whisper/") + kModelID);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QLatin1Char('/') + kModelFile;
        std::string error;
        ASSERT_TRUE(WhisperTestModel{}.write(file.toStdString(), &error)) << error;
        // The damage comes before the marker and the size are written. The inner QFile closes at
        // the end of this block, which flushes its writes before the size is read below.
        if (damage) {
            QFile model(file);
            ASSERT_TRUE(model.open(QIODevice::ReadWrite));
            damage(model);
        }
        // The marker is an empty file: opening it for writing is enough to create it.
        QFile verified(folder + QStringLiteral("/verified"));
        ASSERT_TRUE(verified.open(QIODevice::WriteOnly));
        m_row.id = kModelID;
        m_row.displayName = QStringLiteral("Generiert");
        m_row.fileName = kModelFile;
        // Measured on the file as it now lies on disk, damaged or not, so the catalog row and the
        // file agree on the size.
        m_row.fileSize = QFileInfo(file).size();
    }

    // Call install() first: the catalog takes a copy of m_row as it is at this moment. The other
    // parts are mostly addresses of fixture members, which have to outlive the transcriber.
    VoiceTranscriber& make() {
        VoiceTranscriber::Parts parts;
        parts.settings = &m_settings;
        parts.tasks = &m_tasks;
        parts.audio = &m_audio;
        parts.engines = &m_loader;
        parts.catalog = {m_row};
        parts.modelsFolder = m_dir.filePath(QStringLiteral("Models/whisper"));
        parts.information = [] { return QVariantMap{{QString(VoiceFeature::kSwitchKey), true}}; };
        parts.writeDiagnostic = [this](const QString& line) { m_diagnostics.append(line); };
        m_transcriber = std::make_unique<VoiceTranscriber>(std::move(parts));
        return *m_transcriber;
    }

    // Records the speech and stops; runs the queued work until the answer is there.
    Outcome record() {
        m_audio.setInput({16000, 1}, m_speech);
        m_transcriber->startRecording();
        m_audio.playAll();
        // Shared with the callback, so that a callback still held after the rounds below run out
        // writes into a living object and not into a dead stack frame.
        auto outcome = std::make_shared<Outcome>();
        m_transcriber->stopAndTranscribe([outcome](const QString& text, std::exception_ptr failure) {
            outcome->answered = true;
            outcome->text = text;
            outcome->failure = failure;
        });
        // Bounded, so that a missing answer shows as answered == false in the test and not as an
        // endless loop.
        for (int round = 0; round < 10 && !outcome->answered; ++round) m_tasks.runAll();
        return *outcome;
    }

    // Members are destroyed in reverse order: the transcriber goes first, then the loader and the
    // fakes it points to, and the folder is removed last, after everything that may have the model
    // open.
    QTemporaryDir m_dir;
    std::vector<float> m_speech;
    WhisperModelInfo m_row;
    FakeSettingsBackend m_settings;
    ManualTaskRunner m_tasks;
    FakeAudioSource m_audio;
    QStringList m_diagnostics;
    // The loader reports into the same list as the transcriber, so a test can look for a line
    // without knowing which of the two wrote it.
    WhisperSpeechEngineLoader m_loader{[this](const QString& line) { m_diagnostics.append(line); }};
    std::unique_ptr<VoiceTranscriber> m_transcriber;
};

TEST_F(WhisperTranscriberTest, aRecordingIsTranscribedWithTheSelectedModel) {
    install();
    make();
    ASSERT_TRUE(m_transcriber->isReady());
    const Outcome first = record();
    ASSERT_TRUE(first.answered);
    // The message prints case -1 for a failure that is not a VoiceError.
    EXPECT_FALSE(first.failure) << "failed with case "
                                << int(voiceCase(first.failure).value_or(VoiceError::Case(-1)));
    // Whisper writes its special tokens as <|...|>. Only their absence is checked, not the words.
    EXPECT_FALSE(first.text.contains(QStringLiteral("<|"))) << first.text.toStdString();
    // The model stays loaded and gives the same recording the same text.
    const Outcome second = record();
    ASSERT_TRUE(second.answered);
    EXPECT_FALSE(second.failure);
    EXPECT_EQ(second.text, first.text);
}

TEST_F(WhisperTranscriberTest, aDamagedModelEndsTheRecordingAsUnusableAndTheProgramGoesOn) {
    // The folder test passes (size, magic, marker); the vocabulary size inside does not.
    install([](QFile& model) {
        // Offset 4 skips the four bytes of the magic. The write then replaces four bytes in place,
        // so the file keeps its length.
        ASSERT_TRUE(model.seek(4));
        const qint32 vocabularySize = 7;
        model.write(reinterpret_cast<const char*>(&vocabularySize), sizeof vocabularySize);
    });
    make();
    // Still ready: readiness doesn't depend on the model's content, so the damage shows only when
    // a recording is transcribed.
    ASSERT_TRUE(m_transcriber->isReady());
    const Outcome outcome = record();
    ASSERT_TRUE(outcome.answered);
    EXPECT_EQ(voiceCase(outcome.failure), VoiceError::Case::modelUnusable);
    // filter() keeps the lines that contain the file name, so at least one diagnostic has to name
    // the model that failed.
    EXPECT_FALSE(m_diagnostics.filter(kModelFile).isEmpty()) << m_diagnostics.join('\n').toStdString();
}

}  // namespace
