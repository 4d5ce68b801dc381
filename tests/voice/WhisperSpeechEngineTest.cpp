// The whisper.cpp engine on random-weight models written by the test (WhisperTestModel) and
// German espeak-ng speech: a model loads and transcribes, the same recording gives the same
// transcript every time and on every engine, a cancellation stops a run, and a model whisper.cpp
// would abort on or misread is refused as unusable while the program goes on. Transcripts of
// random weights mean nothing: only their shape and their repeatability are checked.
//
// Runs with two threads (the program uses up to four): the suite shares the machine.

#include <AIError.h>
#include <CancellationToken.h>
#include <SpeechEngine.h>
#include <SpokenTestAudio.h>
#include <VoiceError.h>
#include <WhisperSpeechEngineLoader.h>
#include <WhisperTestModel.h>

#include <QMutex>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace {

using HeaderField = WhisperTestModel::HeaderField;

SpeechDecodingOptions decodingOptions(const std::optional<QString>& language) {
    SpeechDecodingOptions options = SpeechDecodingOptions::forLanguage(language);
    options.threads = 2;
    return options;
}

class WhisperSpeechEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_folder->isValid());
        ASSERT_TRUE(SpokenTestAudio::available()) << "espeak-ng is needed (scripts/install-deps)";
        SpokenTestAudio audio(s_folder->path());
        s_fiveSeconds = audio.germanFilling(
            {QStringLiteral("Füge die Adresse ein."),
             QStringLiteral("Schicke die Nachricht heute noch ab.")},
            5.0);
        ASSERT_EQ(s_fiveSeconds.size(), 80'000u) << audio.error().toStdString();
        std::string error;
        s_model = s_folder->filePath(QStringLiteral("random.bin"));
        ASSERT_TRUE(WhisperTestModel{}.write(s_model.toStdString(), &error, &s_layout)) << error;
    }
    static void TearDownTestSuite() { s_folder.reset(); }

    QString write(const WhisperTestModel& model, const QString& name) {
        const QString file = s_folder->filePath(name);
        std::string error;
        EXPECT_TRUE(model.write(file.toStdString(), &error)) << error;
        return file;
    }

    // Loads `file` and expects it refused as unusable, with a diagnostic naming the file.
    void expectUnusable(const QString& file, const std::string& name) {
        const qsizetype before = diagnostics().size();
        try {
            m_loader.load(file);
            ADD_FAILURE() << name << ": loaded";
        } catch (const VoiceError& error) {
            EXPECT_EQ(error.errorCase(), VoiceError::Case::modelUnusable) << name;
        } catch (...) {
            ADD_FAILURE() << name << ": another error";
        }
        const QStringList written = diagnostics().mid(before);
        EXPECT_FALSE(written.filter(file).isEmpty()) << name << ": no diagnostic names the file";
    }

    QStringList diagnostics() {
        const QMutexLocker lock(&m_mutex);
        return m_diagnostics;
    }

    static std::unique_ptr<QTemporaryDir> s_folder;
    static QString s_model;
    static WhisperTestModel::Layout s_layout;
    static std::vector<float> s_fiveSeconds;

    QMutex m_mutex;
    QStringList m_diagnostics;
    WhisperSpeechEngineLoader m_loader{[this](const QString& line) {
        const QMutexLocker lock(&m_mutex);
        m_diagnostics.append(line);
    }};
};

std::unique_ptr<QTemporaryDir> WhisperSpeechEngineTest::s_folder;
QString WhisperSpeechEngineTest::s_model;
WhisperTestModel::Layout WhisperSpeechEngineTest::s_layout;
std::vector<float> WhisperSpeechEngineTest::s_fiveSeconds;

TEST_F(WhisperSpeechEngineTest, generatedModelLoadsAndTranscribesToTextOnly) {
    const std::shared_ptr<SpeechEngine> engine = m_loader.load(s_model);
    ASSERT_TRUE(engine);
    CancellationToken cancel;
    const QStringList segments = engine->transcribe(s_fiveSeconds, decodingOptions(QStringLiteral("de")), cancel);
    ASSERT_FALSE(segments.isEmpty());
    const QString text = joinedTranscript(segments);
    EXPECT_FALSE(text.isEmpty());
    // The model's vocabulary holds no brackets of this kind: any would be a special token or a
    // timestamp that leaked into the text.
    for (const QString& segment : segments) {
        EXPECT_FALSE(segment.contains(QStringLiteral("<|"))) << segment.toStdString();
        EXPECT_FALSE(segment.contains(QStringLiteral("[_"))) << segment.toStdString();
        EXPECT_FALSE(segment.contains(QStringLiteral("-->"))) << segment.toStdString();
    }
}

// Each engine keeps its whisper.cpp context; whatever the sampler of a fallback used in one run
// must not change the next, and a fresh engine must agree with a used one.
TEST_F(WhisperSpeechEngineTest, sameRecordingGivesTheSameTranscript) {
    WhisperTestModel hesitant;
    hesitant.hesitant = true;
    const QString hesitantFile = write(hesitant, QStringLiteral("hesitant.bin"));
    struct Row {
        const char* name;
        QString model;
        std::optional<QString> language;
    } const rows[] = {
        {"German", s_model, QStringLiteral("de")},
        {"language found by the engine", s_model, std::nullopt},
        {"every temperature of the fallback", hesitantFile, QStringLiteral("de")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SpeechDecodingOptions options = decodingOptions(row.language);
        CancellationToken cancel;
        const std::shared_ptr<SpeechEngine> engine = m_loader.load(row.model);
        const QStringList first = engine->transcribe(s_fiveSeconds, options, cancel);
        const QStringList second = engine->transcribe(s_fiveSeconds, options, cancel);
        const QStringList fresh = m_loader.load(row.model)->transcribe(s_fiveSeconds, options, cancel);
        const auto shown = [](const QStringList& segments) {
            return segments.join(QStringLiteral(" | ")).toStdString();
        };
        EXPECT_FALSE(joinedTranscript(first).isEmpty());
        EXPECT_EQ(shown(second), shown(first));
        EXPECT_EQ(shown(fresh), shown(first));
    }
}

TEST_F(WhisperSpeechEngineTest, cancellationStopsARun) {
    // Ten minutes of speech, twenty windows of the model: far longer than the wait before the
    // cancellation, however fast the machine.
    const std::shared_ptr<SpeechEngine> engine = m_loader.load(s_model);
    SpokenTestAudio audio(s_folder->path());
    const std::vector<float> tenMinutes =
        audio.germanFilling({QStringLiteral("Füge die Adresse ein."),
                             QStringLiteral("Schicke die Nachricht heute noch ab.")},
                            600.0);
    ASSERT_FALSE(tenMinutes.empty()) << audio.error().toStdString();
    const SpeechDecodingOptions options = decodingOptions(QStringLiteral("de"));

    struct Row {
        const char* name;
        std::chrono::milliseconds cancelAfter;  // negative: before the run starts
    } const rows[] = {{"before the run", std::chrono::milliseconds(-1)},
                      {"while it runs", std::chrono::milliseconds(200)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CancellationToken cancel;
        if (row.cancelAfter.count() < 0) cancel.cancel();
        std::thread canceller([&cancel, &row] {
            if (row.cancelAfter.count() >= 0) {
                std::this_thread::sleep_for(row.cancelAfter);
                cancel.cancel();
            }
        });
        bool stopped = false;
        try {
            const QStringList segments = engine->transcribe(tenMinutes, options, cancel);
            ADD_FAILURE() << "the run finished: " << joinedTranscript(segments).toStdString();
        } catch (const AIError& error) {
            stopped = error.kind() == AIError::Kind::cancelled;
        } catch (...) {
        }
        canceller.join();
        EXPECT_TRUE(stopped);
    }
    // The engine is whole afterwards: a new run gives what a fresh engine gives.
    CancellationToken cancel;
    const QStringList after = engine->transcribe(s_fiveSeconds, options, cancel);
    EXPECT_EQ(after.join(QLatin1Char('|')).toStdString(),
              m_loader.load(s_model)->transcribe(s_fiveSeconds, options, cancel)
                  .join(QLatin1Char('|')).toStdString());
}

// whisper.cpp looks these tokens up without checking: without one of them it throws out of a
// decoding step and the program ends. The loader refuses such a file before.
TEST_F(WhisperSpeechEngineTest, vocabularyLackingWordSpaceTokensIsUnusable) {
    const std::set<std::string> rows[] = {{" "}, {" -"}, {" '"}, {" ", " -", " '"}};
    int file = 0;
    for (const std::set<std::string>& leftOut : rows) {
        WhisperTestModel model;
        model.leftOutTokens = leftOut;
        std::string name = "without";
        for (const std::string& token : leftOut) name += " \"" + token + "\"";
        expectUnusable(write(model, QStringLiteral("lacking-%1.bin").arg(++file)), name);
    }
    // The loader still works.
    EXPECT_TRUE(m_loader.load(s_model));
}

TEST_F(WhisperSpeechEngineTest, damagedHeaderIsUnusable) {
    const std::int64_t vocabulary = s_layout.vocabulary;
    const std::int64_t tensors = s_layout.tensors;
    struct Row {
        const char* name;
        HeaderField field;
        std::int64_t value;
        std::int64_t truncatedTo = -1;
    } const rows[] = {
        {"GGUF magic", HeaderField::magic, 0x46554747},
        {"no vocabulary", HeaderField::vocabularySize, 0},
        {"negative vocabulary", HeaderField::vocabularySize, -1},
        {"vocabulary too small for the special tokens", HeaderField::vocabularySize, 51000},
        {"vocabulary of a million", HeaderField::vocabularySize, 1'000'000},
        {"no audio context", HeaderField::audioContext, 0},
        {"audio context past 30 s", HeaderField::audioContext, 3000},
        {"no audio width", HeaderField::audioState, 0},
        {"audio width past any model", HeaderField::audioState, 1 << 20},
        {"audio width unlike the text width", HeaderField::audioState, 128},
        {"no audio heads", HeaderField::audioHeads, 0},
        {"audio heads not dividing the width", HeaderField::audioHeads, 3},
        {"negative audio layers", HeaderField::audioLayers, -2},
        {"100,000 audio layers", HeaderField::audioLayers, 100'000},
        {"no text context", HeaderField::textContext, 0},
        {"text context past 448", HeaderField::textContext, 1 << 24},
        {"text width unlike the audio width", HeaderField::textState, 96},
        {"no text heads", HeaderField::textHeads, 0},
        {"no text layers", HeaderField::textLayers, 0},
        {"no mel bands", HeaderField::mels, 0},
        {"100,000 mel bands", HeaderField::mels, 100'000},
        {"negative file type", HeaderField::fileType, -1},
        {"file type whisper.cpp aborts on", HeaderField::fileType, 4},
        {"unknown file type", HeaderField::fileType, 99},
        {"mel filters of other bands", HeaderField::filterMels, 128},
        {"mel filters of other bins", HeaderField::filterBins, 200},
        {"no stored tokens", HeaderField::storedTokens, 0},
        {"negative stored tokens", HeaderField::storedTokens, -5},
        {"more stored tokens than the vocabulary", HeaderField::storedTokens, 51866},
        {"a billion stored tokens", HeaderField::storedTokens, 1 << 30},
        {"token of 2 GB", HeaderField::firstTokenLength, 0x7fffffff},
        {"token longer than the file", HeaderField::firstTokenLength, 0xffffffff},
        // Sane values that do not fit the weights that follow: whisper.cpp refuses these itself.
        {"one audio layer more than stored", HeaderField::audioLayers, 3},
        {"text context unlike the stored one", HeaderField::textContext, 224},
        // Cut files: an interrupted copy.
        {"cut after the magic", HeaderField::magic, WhisperTestModel::kMagic, 4},
        {"cut inside the mel filters", HeaderField::magic, WhisperTestModel::kMagic,
         s_layout.melFilters + 100},
        {"cut inside the vocabulary", HeaderField::magic, WhisperTestModel::kMagic,
         vocabulary + 1000},
        {"cut before the weights", HeaderField::magic, WhisperTestModel::kMagic, tensors},
        {"cut inside a tensor record", HeaderField::magic, WhisperTestModel::kMagic, tensors + 6},
        {"cut in the middle", HeaderField::magic, WhisperTestModel::kMagic, s_layout.end / 2},
        {"last byte missing", HeaderField::magic, WhisperTestModel::kMagic, s_layout.end - 1},
    };
    int file = 0;
    for (const Row& row : rows) {
        WhisperTestModel model;
        model.damagedHeader[row.field] = row.value;
        model.truncatedTo = row.truncatedTo;
        expectUnusable(write(model, QStringLiteral("damaged-%1.bin").arg(++file)), row.name);
    }
    EXPECT_TRUE(m_loader.load(s_model));
}

}  // namespace
