// The transcriber over a fake audio input, a fake speech engine and a loopback model hub:
// recordings (length limits, a second start, failed starts, each recording keeping its own
// audio, its tail included), loading (once per model, damaged files, a vanished folder), the
// catalogue's states and selection at start, deletion, erasure, the one-time clean-up, and
// verified, exclusive downloads.

#include <FakeAudioSource.h>
#include <FakeSettingsBackend.h>
#include <FakeSpeechEngine.h>
#include <LoopbackHttpServer.h>
#include <ManualTaskRunner.h>
#include <QtApplicationEnvironment.h>
#include <SpeechEngine.h>
#include <VoiceError.h>
#include <VoiceFeature.h>
#include <VoiceTranscriber.h>

#include <ModelHubError.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace {

// GoogleTest takes ownership of a registered environment and deletes it after the run, so nothing
// here may delete it. The constant exists so that registration happens during static
// initialisation, before main can start the tests.
const ::testing::Environment* const kApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("voice-transcriber-test"));

using State = VoiceTranscriber::ModelState;

// These must be ids of the built-in catalogue, because rowOf looks up the file name and size
// there.
const QString kSmall = QStringLiteral("openai_whisper-small_216MB");
const QString kBase = QStringLiteral("openai_whisper-base");
const QString kMedium = QStringLiteral("openai_whisper-medium");
const QString kTurbo = QStringLiteral("openai_whisper-large-v3-v20240930_turbo");

// The case of a failure, or none for success or a failure of another kind.
std::optional<VoiceError::Case> voiceCase(std::exception_ptr failure) {
    // Rethrowing a null exception_ptr is undefined behaviour, so success has to leave before the
    // try block.
    if (!failure) return std::nullopt;
    try {
        // An exception_ptr cannot be inspected directly; rethrowing it is the way to get back its
        // type and its case.
        std::rethrow_exception(failure);
    } catch (const VoiceError& error) {
        return error.errorCase();
    } catch (...) {
    }
    // Foreign exceptions end up here too, so an empty result does not prove success. Tests that
    // expect success look at the failure pointer itself.
    return std::nullopt;
}

// What a stop or a load answered.
struct Outcome {
    // Kept apart from the failure because a callback that did not run leaves the failure null as
    // well, which would otherwise look like success.
    bool answered = false;
    // Stays empty for loads and downloads, whose callbacks carry a failure and no text.
    QString text;
    std::exception_ptr failure;
};

class VoiceTranscriberTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // usable folder.
        ASSERT_TRUE(dir.isValid());
        // Just the path is set; the folder does not exist until install or a download creates it.
        models = dir.filePath(QStringLiteral("Models/whisper"));
        // The one-time clean-up has its own test.
        settings.setValue(VoiceTranscriber::kCleanUpKey, true);
    }

    // Builds a transcriber over the fixture's current settings, disk and hub address. Calling it
    // again acts as an application restart, since settings and files survive while everything held
    // in memory goes. Tests that pass no catalogue expect the built-in ids to be known.
    VoiceTranscriber& make(QList<WhisperModelInfo> catalog = {}) {
        // The old transcriber goes first. Without this line the assignment below would destroy it
        // after the new one was built, and both would share the same fakes for a while.
        transcriber.reset();
        VoiceTranscriber::Parts parts;
        parts.settings = &settings;
        parts.tasks = &tasks;
        parts.audio = &audio;
        parts.engines = &engines;
        parts.catalog = std::move(catalog);
        // The folder and the hub address are taken over at this point, so serve() has to run
        // before make() for a download test to reach its server.
        parts.modelsFolder = models;
        parts.hubBase = hubBase;
        // The lambda reads featureOn each time it is called, so a test can switch the feature off
        // after make() without building a new transcriber.
        parts.information = [this] {
            return QVariantMap{{QString(VoiceFeature::kSwitchKey), featureOn}};
        };
        parts.writeDiagnostic = [this](const QString& line) { diagnostics.append(line); };
        transcriber = std::make_unique<VoiceTranscriber>(std::move(parts));
        return *transcriber;
    }

    // A model in its own folder as a verified download leaves it (a sparse file of the pinned
    // size and the marker).
    void install(const QString& id, bool marker = true, qint64 sizeChange = 0) {
        // An unknown id gives an empty row. The path below then names the folder itself, which
        // cannot be opened for writing, and the test fails there.
        const WhisperModelInfo row = rowOf(id);
        const QString folder = models + QLatin1Char('/') + id;
        // A failed ASSERT leaves this helper but not the calling test, which goes on and reports
        // its own failures as well.
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QLatin1Char('/') + row.fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing sets the length without writing data, so a model of hundreds of megabytes costs
        // next to nothing. The content is zeros, and such a model still counts as installed in the
        // tests, so that check goes by size and marker. A sizeChange of -1 leaves the file one
        // byte short.
        ASSERT_TRUE(file.resize(row.fileSize + sizeChange));
        if (marker) {
            // The marker's existence is what counts; it is created empty and closed by the
            // destructor.
            QFile verified(folder + QStringLiteral("/verified"));
            ASSERT_TRUE(verified.open(QIODevice::WriteOnly));
        }
    }
    // Linear search through the built-in catalogue, not through a catalogue that a test passed to
    // make().
    static WhisperModelInfo rowOf(const QString& id) {
        for (const WhisperModelInfo& row : WhisperModelInfo::catalog()) {
            if (row.id == id) return row;
        }
        return {};
    }

    // Records `samples` mono samples at `rate` and stops; runs everything queued.
    Outcome record(std::vector<float> samples, int rate = 16000) {
        // The input has to be set before the start, which opens it. The second number is the
        // channel count, so each float is one frame here.
        audio.setInput({rate, 1}, std::move(samples));
        transcriber->startRecording();
        // Delivers the buffers but runs no main-thread tasks, so their hand-overs are still queued
        // when stop() is called.
        audio.playAll();
        return stop();
    }
    Outcome stop() {
        // Shared with the callback, so an answer that arrives after this helper has returned still
        // writes to living memory.
        auto outcome = std::make_shared<Outcome>();
        transcriber->stopAndTranscribe([outcome](const QString& text, std::exception_ptr failure) {
            outcome->answered = true;
            outcome->text = text;
            outcome->failure = failure;
        });
        // The answer must come through the task queue. An answer inside the call would reach
        // callers before stopAndTranscribe has returned to them.
        EXPECT_FALSE(outcome->answered) << "answered inside the call";
        // Two rounds are needed: after the first the model is loaded but the engine's job can
        // still be waiting on its own queue. The second runs that job and hands over the answer.
        tasks.runAll();
        tasks.runAll();
        return *outcome;
    }
    // The same pattern as stop(), for a load: a null failure together with answered means that the
    // model is in memory.
    Outcome load() {
        auto outcome = std::make_shared<Outcome>();
        transcriber->loadSelectedModel([outcome](std::exception_ptr failure) {
            outcome->answered = true;
            outcome->failure = failure;
        });
        tasks.runAll();
        tasks.runAll();
        return *outcome;
    }

    QTemporaryDir dir;
    QString models;
    // Empty until serve() sets it; tests without downloads leave it so.
    QUrl hubBase;
    bool featureOn = true;
    // Outlives each transcriber that make() builds, which is how a stored selection or language
    // reaches the next start.
    FakeSettingsBackend settings;
    ManualTaskRunner tasks;
    FakeAudioSource audio;
    FakeSpeechEngineLoader engines;
    QStringList diagnostics;
    // Declared last so that it is destroyed first, while the settings, tasks, audio and engines it
    // was given by pointer still exist.
    std::unique_ptr<VoiceTranscriber> transcriber;
};

// --- Start: selection, language, clean-up --------------------------------------------------

TEST_F(VoiceTranscriberTest, aStoredSelectionThatIsGoneFallsBackToTheFirstInstalledModel) {
    // Installed in this order on purpose: kTurbo comes first on disk, yet kBase is expected, so
    // the choice does not follow the order of installation.
    install(kTurbo);
    install(kBase);
    settings.setValue(VoiceTranscriber::kSelectedModelKey, kMedium);
    make();
    EXPECT_EQ(transcriber->selectedModelID(), kBase);
    // The fallback is written back too; otherwise the next start would read the missing model
    // again.
    EXPECT_EQ(settings.value(VoiceTranscriber::kSelectedModelKey), kBase);
    EXPECT_EQ(transcriber->state(kBase), State::downloaded);
    EXPECT_EQ(transcriber->state(kTurbo), State::downloaded);
    EXPECT_EQ(transcriber->state(kMedium), State::notDownloaded);
}

TEST_F(VoiceTranscriberTest, aStoredSelectionWithNothingInstalledIsRemoved) {
    settings.setValue(VoiceTranscriber::kSelectedModelKey, kSmall);
    make();
    EXPECT_EQ(transcriber->selectedModelID(), std::nullopt);
    // The key must be gone, not stored as an empty text, so a later start sees no selection at
    // all.
    EXPECT_FALSE(settings.hasStoredValue(VoiceTranscriber::kSelectedModelKey));
}

TEST_F(VoiceTranscriberTest, noStoredSelectionStaysEmptyWithModelsInstalled) {
    install(kSmall);
    make();
    // Falling back repairs a selection that was once made. With none stored, nothing is picked on
    // the user's behalf, even if a model is there.
    EXPECT_EQ(transcriber->selectedModelID(), std::nullopt);
    EXPECT_FALSE(transcriber->isReady());
}

TEST_F(VoiceTranscriberTest, theLanguageIsWrittenBackWithAutoForAutomatic) {
    struct Row {
        const char* name;
        std::optional<QString> stored;
        std::optional<QString> code;
        QString written;
    } const rows[] = {
        {"absent", std::nullopt, std::nullopt, QStringLiteral("auto")},
        {"auto", QStringLiteral("auto"), std::nullopt, QStringLiteral("auto")},
        {"German", QStringLiteral("de"), QStringLiteral("de"), QStringLiteral("de")},
        {"not a text", std::nullopt, std::nullopt, QStringLiteral("auto")},
    };
    for (const Row& row : rows) {
        // Each make() writes the language back, so without this the row "absent" would not stay
        // absent and a row could see the value of the one before.
        settings.remove(VoiceTranscriber::kLanguageKey);
        if (row.stored) settings.setValue(VoiceTranscriber::kLanguageKey, *row.stored);
        // The row's type can hold no number, so this case is recognised by its name. QByteArray
        // compares the characters, where two plain char pointers would compare addresses.
        if (QByteArray(row.name) == "not a text") {
            settings.setValue(VoiceTranscriber::kLanguageKey, 42);
        }
        // Reading and writing back both happen in construction, so no further call is needed
        // before the checks.
        make();
        EXPECT_EQ(transcriber->languageCode(), row.code) << row.name;
        EXPECT_EQ(settings.value(VoiceTranscriber::kLanguageKey), row.written) << row.name;
    }
}

TEST_F(VoiceTranscriberTest, theOneTimeCleanUpRunsOnTheFirstStartOnly) {
    // Undoes what SetUp stored, so this start counts as the first one.
    settings.remove(VoiceTranscriber::kCleanUpKey);
    install(kSmall);
    make();
    // The clean-up removes the whole models folder, a properly verified model included.
    EXPECT_FALSE(QDir(models).exists());
    EXPECT_EQ(transcriber->state(kSmall), State::notDownloaded);
    EXPECT_EQ(settings.value(VoiceTranscriber::kCleanUpKey), true);

    // The second start finds the flag set and must leave this fresh copy alone.
    install(kSmall);
    make();
    EXPECT_EQ(transcriber->state(kSmall), State::downloaded);
}

TEST_F(VoiceTranscriberTest, aModelFolderNeedsTheFileAtItsSizeAndTheMarker) {
    struct Row {
        const char* name;
        bool marker;
        qint64 sizeChange;
        bool installed;
    } const rows[] = {
        {"verified file", true, 0, true},
        {"no marker", false, 0, false},
        {"one byte short", true, -1, false},
        {"one byte more", true, 1, false},
    };
    for (const Row& row : rows) {
        // install() does not remove older files, so the marker of the first row would otherwise
        // make the row "no marker" pass as installed.
        QDir(models).removeRecursively();
        install(kBase, row.marker, row.sizeChange);
        make();
        EXPECT_EQ(transcriber->isModelInstalled(kBase), row.installed) << row.name;
        EXPECT_EQ(transcriber->state(kBase),
                  row.installed ? State::downloaded : State::notDownloaded)
            << row.name;
    }
    // The marker alone is no model.
    QDir(models).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(models + QLatin1Char('/') + kBase));
    QFile marker(models + QLatin1Char('/') + kBase + QStringLiteral("/verified"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    make();
    EXPECT_FALSE(transcriber->isModelInstalled(kBase));
    EXPECT_EQ(transcriber->candidateModelFolders(kBase),
              QStringList{models + QLatin1Char('/') + kBase});
}

// --- Selection, deletion, erasure ----------------------------------------------------------

TEST_F(VoiceTranscriberTest, deletingTheSelectedModelSelectsTheEarlierOtherInstalledOne) {
    install(kSmall);
    install(kMedium);
    install(kTurbo);
    settings.setValue(VoiceTranscriber::kSelectedModelKey, kTurbo);
    make();
    ASSERT_EQ(transcriber->selectedModelID(), kTurbo);
    // The model has to be in memory first, or the later check that its engine is dropped would
    // prove nothing.
    ASSERT_FALSE(load().failure);
    EXPECT_EQ(transcriber->loadedModelID(), kTurbo);

    transcriber->deleteModel(kTurbo);
    EXPECT_FALSE(QDir(models + QLatin1Char('/') + kTurbo).exists());
    EXPECT_EQ(transcriber->state(kTurbo), State::notDownloaded);
    // With kSmall and kMedium left, kSmall is chosen; deleting that leaves kMedium, and deleting
    // the last one clears both the selection and its stored key.
    EXPECT_EQ(transcriber->selectedModelID(), kSmall);
    EXPECT_EQ(settings.value(VoiceTranscriber::kSelectedModelKey), kSmall);
    EXPECT_EQ(transcriber->loadedModelID(), std::nullopt) << "its engine is dropped";

    transcriber->deleteModel(kSmall);
    EXPECT_EQ(transcriber->selectedModelID(), kMedium);
    transcriber->deleteModel(kMedium);
    EXPECT_EQ(transcriber->selectedModelID(), std::nullopt);
    EXPECT_FALSE(settings.hasStoredValue(VoiceTranscriber::kSelectedModelKey));
}

TEST_F(VoiceTranscriberTest, selectingNeedsADownloadedModelAndLoadsIt) {
    install(kBase);
    make();
    transcriber->selectModel(kSmall);
    EXPECT_EQ(transcriber->selectedModelID(), std::nullopt);
    // A refused selection must not queue a load either.
    EXPECT_EQ(tasks.backgroundCount(), 0);

    transcriber->selectModel(kBase);
    EXPECT_EQ(transcriber->selectedModelID(), kBase);
    EXPECT_EQ(engines.loads(), 0) << "the load runs off the caller's line";
    tasks.runAll();
    EXPECT_EQ(engines.loads(), 1);
    EXPECT_EQ(transcriber->loadedModelID(), kBase);
}

TEST_F(VoiceTranscriberTest, theErasureResetForgetsEverythingWithoutLookingAtTheDisk) {
    install(kSmall);
    settings.setValue(VoiceTranscriber::kSelectedModelKey, kSmall);
    settings.setValue(VoiceTranscriber::kLanguageKey, QStringLiteral("de"));
    make();
    ASSERT_FALSE(load().failure);
    // Half a second of sound, set up so that the erasure meets a running recording, a loaded
    // engine and a stored selection at once.
    audio.setInput({16000, 1}, std::vector<float>(8000, 0.1f));
    transcriber->startRecording();

    transcriber->resetAfterErasure();
    EXPECT_FALSE(transcriber->isRecording());
    EXPECT_FALSE(audio.isRunning());
    EXPECT_EQ(transcriber->loadedModelID(), std::nullopt);
    EXPECT_EQ(transcriber->selectedModelID(), std::nullopt);
    EXPECT_FALSE(settings.hasStoredValue(VoiceTranscriber::kSelectedModelKey));
    EXPECT_EQ(settings.value(VoiceTranscriber::kLanguageKey), QStringLiteral("auto"));
    for (const QString& id : transcriber->catalogueIDs()) {
        // The model's files are still on disk here, so these states show that the reset does not
        // look for them. Erasing files is not its work.
        EXPECT_EQ(transcriber->state(id), State::notDownloaded) << id.toStdString();
    }
    transcriber->refreshModelStates();
    EXPECT_EQ(transcriber->state(kSmall), State::downloaded) << "the next refresh looks again";
}

// --- Recording -------------------------------------------------------------------------------

class RecordingTest : public VoiceTranscriberTest {
protected:
    void SetUp() override {
        // The base SetUp comes first because install() needs the models path that it sets.
        VoiceTranscriberTest::SetUp();
        install(kSmall);
        // Stored before make(), since a transcriber reads its selection when it is built.
        settings.setValue(VoiceTranscriber::kSelectedModelKey, kSmall);
        make();
    }
};

TEST_F(RecordingTest, fourTenthsOfASecondIsTooShortOneSampleMoreIsTranscribed) {
    engines.setSegments({QStringLiteral(" Hallo "), QStringLiteral("Welt")});
    // 6400 samples at 16000 per second are exactly 0.4 seconds, and the limit itself still counts
    // as too short.
    const Outcome shortOne = record(std::vector<float>(6400, 0.1f));
    EXPECT_TRUE(shortOne.answered);
    EXPECT_EQ(voiceCase(shortOne.failure), VoiceError::Case::tooShort);
    // The length is checked before the model is needed, so a slip of the finger does not cost a
    // load.
    EXPECT_EQ(engines.loads(), 0);

    const Outcome longer = record(std::vector<float>(6401, 0.1f));
    ASSERT_TRUE(longer.answered);
    EXPECT_FALSE(longer.failure);
    // The result fits segments joined with one space and trimmed at the outer ends: " Hallo ", a
    // space and "Welt" leave two spaces in the middle.
    EXPECT_EQ(longer.text, QStringLiteral("Hallo  Welt"));
    ASSERT_NE(engines.lastEngine(), nullptr);
    // Input that is already mono at 16 kHz reaches the engine with its sample count unchanged.
    EXPECT_EQ(engines.lastEngine()->lastSamples().size(), 6401u);
}

TEST_F(RecordingTest, stopWithoutARecordingIsTooShort) {
    // A stop without a start still answers, so a caller waiting for the callback is not left
    // hanging.
    const Outcome outcome = stop();
    EXPECT_EQ(voiceCase(outcome.failure), VoiceError::Case::tooShort);
}

TEST_F(RecordingTest, aSecondStartChangesNothing) {
    audio.setInput({16000, 1}, std::vector<float>(8000, 0.1f));
    transcriber->startRecording();
    audio.play(2);
    EXPECT_NO_THROW(transcriber->startRecording());
    // The running source is left alone. A restart would raise this count and could lose the two
    // buffers already played.
    EXPECT_EQ(audio.startCount(), 1);
    EXPECT_TRUE(transcriber->isRecording());
    audio.playAll();
    const Outcome outcome = stop();
    EXPECT_EQ(engines.lastEngine()->lastSamples().size(), 8000u) << "nothing was lost";
}

TEST_F(RecordingTest, withoutAnInputTheMicrophoneIsDenied) {
    try {
        transcriber->startRecording();
        // Without this line a start that throws nothing would pass the test unnoticed.
        ADD_FAILURE() << "started without an input";
    } catch (const VoiceError& error) {
        EXPECT_EQ(error.errorCase(), VoiceError::Case::micDenied);
        EXPECT_TRUE(error.description().startsWith(QStringLiteral("Kein Mikrofon")));
    }
    EXPECT_FALSE(transcriber->isRecording());
}

TEST_F(RecordingTest, aFailedStartLeavesNothingInstalledAndTheNextStartWorks) {
    // Interleaved stereo: 2 * 48000 floats are 48000 frames, which is one second. Mixed down and
    // resampled that makes 16000 samples.
    audio.setInput({48000, 2}, std::vector<float>(2 * 48000, 0.1f));
    audio.setStartFailure(QStringLiteral("Gerät belegt"));
    try {
        transcriber->startRecording();
        ADD_FAILURE() << "no failure";
    } catch (const AudioSource::Error& error) {
        // The source's own error passes through as it is and is not turned into a VoiceError.
        EXPECT_EQ(error.description(), QStringLiteral("Gerät belegt"));
    }
    EXPECT_FALSE(transcriber->isRecording());
    EXPECT_FALSE(audio.isRunning());

    audio.setStartFailure(std::nullopt);
    transcriber->startRecording();
    // The failed attempt is not counted, so this is the first start that succeeded.
    EXPECT_EQ(audio.startCount(), 1);
    audio.playAll();
    const Outcome outcome = stop();
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(engines.lastEngine()->lastSamples().size(), 16000u) << "one second at 16 kHz";
}

TEST_F(RecordingTest, theTailOfARecordingIsTranscribedWithIt) {
    // Stopped before the main thread saw a single buffer: the stop drains them all, and the
    // filter's held-back end.
    audio.setInput({22050, 1}, std::vector<float>(22050, 0.2f));
    transcriber->startRecording();
    audio.playAll();
    // Proves that buffers are still queued for the main thread; if none were, the stop would have
    // nothing to drain and the test would be empty.
    EXPECT_GT(tasks.mainCount(), 0);
    const Outcome outcome = stop();
    EXPECT_FALSE(outcome.failure);
    // One second at 22050 Hz must give exactly 16000 samples at 16 kHz. A dropped buffer or an
    // unflushed filter would give fewer.
    EXPECT_EQ(engines.lastEngine()->lastSamples().size(), 16000u);
}

TEST_F(RecordingTest, aLateBufferNeverLandsInTheNextRecording) {
    audio.setInput({16000, 1}, std::vector<float>(8000, 0.1f));
    transcriber->startRecording();
    audio.playAll();
    // Copied before the cancel, to stand for an audio callback that is still running when its
    // recording has ended.
    const AudioSource::BufferHandler first = audio.handler();
    ASSERT_TRUE(first);
    transcriber->cancelRecording();

    transcriber->startRecording();
    // A buffer of the first recording arrives while the second one runs.
    const std::vector<float> loud(2048, 0.9f);
    first(loud.data(), 2048);
    tasks.runMain();
    audio.playAll();
    const Outcome outcome = stop();
    ASSERT_FALSE(outcome.failure);
    const std::vector<float> samples = engines.lastEngine()->lastSamples();
    // A leak of the late buffer would make this 8000 + 2048 = 10048 samples.
    EXPECT_EQ(samples.size(), 8000u);
    // The second recording holds 0.1 throughout and the stray buffer 0.9, so a bound of 0.5 tells
    // them apart even if the count happened to be right.
    EXPECT_LT(*std::max_element(samples.begin(), samples.end()), 0.5f);
}

TEST_F(RecordingTest, theLevelRisesWhileRecordingAndIsZeroAfterwards) {
    audio.setInput({16000, 1}, std::vector<float>(16000, 0.3f));
    transcriber->startRecording();
    audio.play(4);
    // The level changes on the main thread, so the queued hand-overs must run before it can be
    // read.
    tasks.runMain();
    EXPECT_GT(transcriber->level(), 0.5);
    // Taken while the recording runs, so that it belongs to this recording and can be called after
    // its end.
    const AudioSource::BufferHandler handler = audio.handler();
    stop();
    EXPECT_EQ(transcriber->level(), 0.0);
    // A hand-over still on its way when the recording stopped moves nothing.
    const std::vector<float> loud(2048, 0.9f);
    handler(loud.data(), 2048);
    tasks.runMain();
    EXPECT_EQ(transcriber->level(), 0.0);
}

TEST_F(RecordingTest, theModelLoadsOncePerSelection) {
    install(kBase);
    // kBase was installed after make(), and selectModel refuses a model whose state is not yet
    // downloaded.
    transcriber->refreshModelStates();
    record(std::vector<float>(8000, 0.1f));
    record(std::vector<float>(8000, 0.1f));
    EXPECT_EQ(engines.loads(), 1);

    transcriber->selectModel(kBase);
    // The selection has already queued a load. The total of 2 shows that the recording uses that
    // one and does not start another.
    record(std::vector<float>(8000, 0.1f));
    EXPECT_EQ(engines.loads(), 2);
    record(std::vector<float>(8000, 0.1f));
    EXPECT_EQ(engines.loads(), 2);
    EXPECT_EQ(engines.loadedFiles().last(),
              models + QLatin1Char('/') + kBase + QStringLiteral("/ggml-base.bin"));
}

TEST_F(RecordingTest, theLanguageReachesTheEngine) {
    struct Row {
        std::optional<QString> code;
        QString language;
    } const rows[] = {{QStringLiteral("de"), QStringLiteral("de")},
                      {std::nullopt, QStringLiteral("auto")}};
    for (const Row& row : rows) {
        transcriber->setLanguageCode(row.code);
        record(std::vector<float>(8000, 0.1f));
        const SpeechDecodingOptions options = engines.lastEngine()->lastOptions();
        EXPECT_EQ(options.language, row.language);
        // Automatic language must still produce a transcript, so the engine is not asked for
        // detection alone.
        EXPECT_FALSE(options.detectLanguageOnly);
    }
}

TEST_F(RecordingTest, aModelFolderThatVanishedGivesNoModel) {
    QDir(models + QLatin1Char('/') + kSmall).removeRecursively();
    // States are remembered from the last look at the disk, so this one is out of date on purpose.
    ASSERT_EQ(transcriber->state(kSmall), State::downloaded) << "not refreshed yet";
    const Outcome outcome = record(std::vector<float>(8000, 0.1f));
    // The load checks the folder again and does not rely on the remembered state.
    EXPECT_EQ(voiceCase(outcome.failure), VoiceError::Case::noModel);
}

TEST_F(RecordingTest, aDamagedModelIsReportedAndTheLoadedEngineStays) {
    install(kBase);
    transcriber->refreshModelStates();
    ASSERT_FALSE(load().failure);
    // Marked before the selection, because selecting queues the load that is meant to fail.
    engines.setUnusable(models + QLatin1Char('/') + kBase + QStringLiteral("/ggml-base.bin"));
    transcriber->selectModel(kBase);
    tasks.runAll();
    // A failed load leaves the previous engine in place, so the loaded id and the selected id
    // differ from here on.
    EXPECT_EQ(transcriber->loadedModelID(), kSmall);
    const Outcome outcome = record(std::vector<float>(8000, 0.1f));
    // The recording fails rather than quietly using the loaded kSmall, which is not the model the
    // user selected.
    EXPECT_EQ(voiceCase(outcome.failure), VoiceError::Case::modelUnusable);
    EXPECT_FALSE(diagnostics.isEmpty());
}

TEST_F(RecordingTest, withTheFeatureOffNothingStarts) {
    featureOn = false;
    EXPECT_FALSE(transcriber->isReady());
    try {
        transcriber->startRecording();
        ADD_FAILURE() << "started";
    } catch (const VoiceError& error) {
        EXPECT_EQ(error.errorCase(), VoiceError::Case::featureUnavailable);
    }
    EXPECT_EQ(voiceCase(load().failure), VoiceError::Case::featureUnavailable);
    // A preload has no callback to report to, so with the feature off it simply queues nothing.
    transcriber->preloadSelectedModel();
    EXPECT_EQ(tasks.backgroundCount(), 0);
    EXPECT_EQ(engines.loads(), 0);
}

TEST_F(RecordingTest, thePreloadReturnsAtOnceAndLoadsOffTheCallersLine) {
    transcriber->preloadSelectedModel();
    EXPECT_EQ(engines.loads(), 0);
    // Exactly one task is queued, and no file is read until it runs.
    EXPECT_EQ(tasks.backgroundCount(), 1);
    tasks.runAll();
    EXPECT_EQ(engines.loads(), 1);
    EXPECT_EQ(transcriber->loadedModelID(), kSmall);
}

// A cancelled transcription never answers, at whatever step the cancel finds it; the model's
// load goes on, and the engine's own job is told to stop.
TEST_F(RecordingTest, aCancelledTranscriptionNeverAnswersAndTheEngineJobIsAborted) {
    enum class When { whileTheModelLoads, whileTheEngineRuns, beforeTheAnswerIsHandedOver };
    for (When when : {When::whileTheModelLoads, When::whileTheEngineRuns,
                      When::beforeTheAnswerIsHandedOver}) {
        SCOPED_TRACE(int(when));
        // A new transcriber per round starts with no engine, so each round goes through the load
        // again.
        make();
        audio.setInput({16000, 1}, std::vector<float>(8000, 0.1f));
        transcriber->startRecording();
        audio.playAll();
        bool answered = false;
        transcriber->stopAndTranscribe(
            [&answered](const QString&, std::exception_ptr) { answered = true; });
        if (when == When::whileTheModelLoads) {
            // Runs the load itself but leaves its result queued for the main thread, so the cancel
            // falls between the two.
            tasks.runBackground();
            transcriber->cancelTranscription();
        } else {
            tasks.runAll();  // loaded; the engine's job waits on the speech queue
            ASSERT_NE(engines.lastEngine(), nullptr);
            if (when == When::whileTheEngineRuns) {
                // The hook cancels from inside the engine's job, as a user does while the engine
                // is computing.
                engines.lastEngine()->setDuringTranscription(
                    [this] { transcriber->cancelTranscription(); });
            }
            // Runs the engine's job. Its answer then waits for the main thread, which is where the
            // last of the three cases cancels.
            tasks.runBackground();
            if (when == When::beforeTheAnswerIsHandedOver) transcriber->cancelTranscription();
        }
        // Everything left is run, in two rounds as in stop(), so that a stray answer would have
        // had its chance to arrive.
        tasks.runAll();
        tasks.runAll();
        EXPECT_FALSE(answered);
        EXPECT_EQ(transcriber->loadedModelID(), kSmall) << "the load is kept";
        ASSERT_NE(engines.lastEngine(), nullptr);
        if (when == When::whileTheModelLoads) {
            EXPECT_EQ(engines.lastEngine()->transcriptions(), 0) << "the engine never ran";
        }
        if (when == When::whileTheEngineRuns) {
            // Suppressing the answer is not enough: the job must see the cancel, or it would go on
            // computing for nobody.
            EXPECT_TRUE(engines.lastEngine()->lastJobCancelled());
        }
    }
}

TEST_F(RecordingTest, aTranscriptionAfterACancelAnswersAsUsual) {
    audio.setInput({16000, 1}, std::vector<float>(8000, 0.1f));
    transcriber->startRecording();
    audio.playAll();
    bool firstAnswered = false;
    transcriber->stopAndTranscribe(
        [&firstAnswered](const QString&, std::exception_ptr) { firstAnswered = true; });
    // Cancelled before any queued task has run, the earliest moment possible.
    transcriber->cancelTranscription();
    engines.setSegments({QStringLiteral("Hallo Welt")});
    const Outcome second = record(std::vector<float>(8000, 0.1f));
    // record() ran the queues to the end, so the first transcription had every opportunity to
    // answer.
    EXPECT_FALSE(firstAnswered);
    ASSERT_TRUE(second.answered);
    EXPECT_EQ(second.text, QStringLiteral("Hallo Welt"));
    // The cancel belongs to the one transcription and must not carry over to the next job.
    EXPECT_FALSE(engines.lastEngine()->lastJobCancelled());
}

TEST_F(RecordingTest, aCancelledTooShortRecordingIsNotReported) {
    // At 16 kHz 100 samples are far below the limit, and none are even played here, so the stop
    // can end in nothing but too short.
    audio.setInput({16000, 1}, std::vector<float>(100, 0.1f));
    transcriber->startRecording();
    bool answered = false;
    transcriber->stopAndTranscribe(
        [&answered](const QString&, std::exception_ptr) { answered = true; });
    // The too-short answer is queued like any other, which is why a cancel can still hold it back.
    transcriber->cancelTranscription();
    tasks.runAll();
    EXPECT_FALSE(answered);
}

TEST_F(RecordingTest, microphoneAccessMeansAnInputThatOpens) {
    for (bool opens : {true, false}) {
        audio.setInput({44100, 1});
        // An input that exists but does not open counts as no access, so presence alone is not
        // enough.
        audio.setOpens(opens);
        std::optional<bool> granted;
        transcriber->requestMicrophoneAccess([&](bool answer) { granted = answer; });
        // The answer comes through the queue and not inside the call, in both cases.
        EXPECT_EQ(granted, std::nullopt);
        tasks.runAll();
        EXPECT_EQ(granted, opens);
    }
}

// --- Downloads -------------------------------------------------------------------------------

// A task runner whose main-thread tasks the test may run out of order.
class ReorderingTaskRunner : public TaskRunner {
public:
    // Tasks are stored and not run; the test picks them from the queues itself, so it decides what
    // happens first.
    void runInBackground(std::function<void()> task) override { background.push_back(std::move(task)); }
    void runOnMain(std::function<void()> task) override { main.push_back(std::move(task)); }
    std::deque<std::function<void()>> background;
    // A deque, because the test takes the newest task from the back and the older ones from the
    // front.
    std::deque<std::function<void()>> main;
};

class DownloadTest : public VoiceTranscriberTest {
protected:
    // A file that begins with the ggml magic, and the catalogue row that pins it.
    static QByteArray modelBytes(int size = 300'000) {
        // The magic number is stored in little-endian order, so on disk its letters appear
        // reversed.
        QByteArray bytes("lmgg");
        bytes.reserve(size);
        // Fills the rest with a repeating pattern, starting after the four magic bytes: at index 4
        // it is 524 & 0xff = 12. As 131 is odd, 256 steps in a row give 256 different values. The
        // product stays inside an int for sizes up to about 16 million.
        for (int i = bytes.size(); i < size; ++i) bytes.append(char((i * 131) & 0xff));
        return bytes;
    }
    static WhisperModelInfo pinned(const QString& id, const QString& fileName,
                                   const QByteArray& bytes) {
        WhisperModelInfo row;
        row.id = id;
        row.displayName = id;
        row.sizeDescription = QStringLiteral("~1 MB");
        row.description = QStringLiteral("Test");
        row.fileName = fileName;
        // Size and digest come from the bytes given, so a download passes if the server sends the
        // same bytes. Tests provoke a failure by serving others or by changing the row afterwards.
        row.fileSize = bytes.size();
        row.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        return row;
    }

    void serve(QHash<QByteArray, QByteArray> files) {
        // The handler holds its own copy of the files, because it is called long after serve() has
        // returned.
        server = std::make_unique<LoopbackHttpServer>(
            [files](const LoopbackHttpServer::Request& request) {
                // The catalogue's revision is part of the path, so a request for a different
                // revision or repository gets a 404 and the download fails.
                const QByteArray prefix = "/ggerganov/whisper.cpp/resolve/" +
                                          WhisperModelInfo::kRevision.toLatin1() + "/";
                if (!request.path().startsWith(prefix) ||
                    !files.contains(request.path().mid(prefix.size()))) {
                    return LoopbackHttpServer::Response::status(404, "missing");
                }
                const QByteArray body = files.value(request.path().mid(prefix.size()));
                return LoopbackHttpServer::Response::status(
                    200, body, "Content-Type: application/octet-stream\r\n");
            });
        ASSERT_TRUE(server->isListening());
        // Takes effect with the next make(); an existing transcriber keeps the address it was
        // built with.
        hubBase = QUrl(server->url(""));
    }

    Outcome download(const WhisperModelInfo& row) {
        auto outcome = std::make_shared<Outcome>();
        transcriber->downloadWhisperModel(row, [outcome](std::exception_ptr failure) {
            outcome->answered = true;
            outcome->failure = failure;
        });
        tasks.runAll();
        tasks.runAll();
        return *outcome;
    }

    // Members of this class are destroyed before those of the base, so the server goes before the
    // transcriber. A test therefore has to run its downloads to the end.
    std::unique_ptr<LoopbackHttpServer> server;
};

TEST_F(DownloadTest, theFirstDownloadIsVerifiedPlacedSelectedAndLoaded) {
    const QByteArray bytes = modelBytes();
    const WhisperModelInfo a = pinned(QStringLiteral("model-a"), QStringLiteral("ggml-a.bin"), bytes);
    const WhisperModelInfo b = pinned(QStringLiteral("model-b"), QStringLiteral("ggml-b.bin"), bytes);
    serve({{"ggml-a.bin", bytes}, {"ggml-b.bin", bytes}});
    make({a, b});
    ASSERT_EQ(transcriber->state(a.id), State::notDownloaded);

    // An empty callback is allowed, for callers that just watch the state.
    transcriber->downloadWhisperModel(a, {});
    // The state changes inside the call, before any task runs, so a second click already finds a
    // running download.
    EXPECT_EQ(transcriber->state(a.id), State::downloading);
    EXPECT_TRUE(transcriber->isDownloading());
    EXPECT_EQ(transcriber->progress(a.id), 0.0);
    tasks.runAll();
    tasks.runAll();

    EXPECT_EQ(transcriber->state(a.id), State::downloaded);
    EXPECT_FALSE(transcriber->isDownloading());
    EXPECT_EQ(transcriber->selectedModelID(), a.id);
    EXPECT_EQ(settings.value(VoiceTranscriber::kSelectedModelKey), a.id);
    // Nothing was selected before, so the first model is selected and loaded without being asked
    // for.
    EXPECT_EQ(engines.loads(), 1) << "loaded after the download";
    QFile placed(models + QStringLiteral("/model-a/ggml-a.bin"));
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    EXPECT_EQ(placed.readAll(), bytes);
    EXPECT_TRUE(QFile::exists(models + QStringLiteral("/model-a/verified")));
    EXPECT_FALSE(QFileInfo::exists(models + QStringLiteral("/.incoming")))
        << "no empty staging folder stays";

    // A second model keeps the selection.
    EXPECT_FALSE(download(b).failure);
    // Just an empty selection is filled by a download; an existing choice stands.
    EXPECT_EQ(transcriber->selectedModelID(), a.id);
    // A new start finds both on disk.
    make({a, b});
    EXPECT_EQ(transcriber->state(b.id), State::downloaded);
}

TEST_F(DownloadTest, aSecondDownloadAndADeleteWhileItRunsAreRefused) {
    const QByteArray bytes = modelBytes();
    const WhisperModelInfo a = pinned(QStringLiteral("model-a"), QStringLiteral("ggml-a.bin"), bytes);
    serve({{"ggml-a.bin", bytes}});
    make({a});
    // Something of the model's own folder that a delete would remove.
    ASSERT_TRUE(QDir().mkpath(models + QStringLiteral("/model-a/old")));
    transcriber->downloadWhisperModel(a, {});
    // Not the download() helper, which would run all tasks and so finish the first download.
    // Running the main thread alone delivers the refusal while the first one still waits in the
    // background.
    const Outcome second = [&] {
        auto outcome = std::make_shared<Outcome>();
        transcriber->downloadWhisperModel(a, [outcome](std::exception_ptr failure) {
            outcome->answered = true;
            outcome->failure = failure;
        });
        tasks.runMain();
        return *outcome;
    }();
    EXPECT_EQ(voiceCase(second.failure), VoiceError::Case::downloadRunning);
    EXPECT_EQ(transcriber->state(a.id), State::downloading);
    transcriber->deleteModel(a.id);
    EXPECT_EQ(transcriber->state(a.id), State::downloading);
    // The state alone could hide a half-done deletion, so the folder's content is checked too.
    EXPECT_TRUE(QDir(models + QStringLiteral("/model-a/old")).exists());
    tasks.runAll();
    tasks.runAll();
    EXPECT_EQ(transcriber->state(a.id), State::downloaded);
    // The refused call must not have reached the server.
    EXPECT_EQ(server->requestCount(), 1) << "one download";
}

TEST_F(DownloadTest, aFailedDownloadFallsBackToWhatIsOnDisk) {
    const QByteArray bytes = modelBytes();
    const QByteArray other = modelBytes(1000);
    const WhisperModelInfo a = pinned(QStringLiteral("model-a"), QStringLiteral("ggml-a.bin"), bytes);
    const WhisperModelInfo missing =
        pinned(QStringLiteral("model-m"), QStringLiteral("ggml-m.bin"), bytes);
    WhisperModelInfo wrongDigest = pinned(QStringLiteral("model-w"), QStringLiteral("ggml-w.bin"), bytes);
    // Its pinned size and digest match what is served, so the missing magic is the one thing that
    // can give this file away.
    const WhisperModelInfo noMagic =
        pinned(QStringLiteral("model-n"), QStringLiteral("ggml-n.bin"), QByteArray(2000, 'x'));
    QByteArray tampered = bytes;
    // One flipped bit keeps the length and the magic intact, so the digest check has to catch it.
    tampered[100] = char(tampered[100] ^ 1);
    WhisperModelInfo tooLarge = pinned(QStringLiteral("model-l"), QStringLiteral("ggml-l.bin"), bytes);
    // That is 2^60 bytes, more than any disk here has free, so the check for space must refuse it.
    tooLarge.fileSize = qint64(1) << 60;
    serve({{"ggml-a.bin", bytes}, {"ggml-w.bin", tampered}, {"ggml-n.bin", QByteArray(2000, 'x')}});
    make({a, missing, wrongDigest, noMagic, tooLarge});
    // One success first, so that there is a selection and an installed model for the failures to
    // leave alone.
    ASSERT_FALSE(download(a).failure);

    for (const WhisperModelInfo& row : {missing, wrongDigest, noMagic, tooLarge}) {
        const Outcome outcome = download(row);
        ASSERT_TRUE(outcome.answered) << row.id.toStdString();
        EXPECT_TRUE(outcome.failure) << row.id.toStdString();
        EXPECT_EQ(transcriber->state(row.id), State::notDownloaded) << row.id.toStdString();
        // Not even an empty model folder may remain after a failure.
        EXPECT_FALSE(QDir(models + QLatin1Char('/') + row.id).exists()) << row.id.toStdString();
    }
    // Counted before the repeat, so that a request made by it would show.
    const int requests = server->requestCount();
    try {
        std::rethrow_exception(download(tooLarge).failure);
    } catch (const ModelHubError& error) {
        EXPECT_EQ(error.kind(), ModelHubError::Kind::diskFull);
    } catch (...) {
        ADD_FAILURE() << "not a full disk";
    }
    EXPECT_EQ(server->requestCount(), requests) << "refused before fetching";
    // The damaged file is gone again: the text says so, and does not ask to delete it.
    const Outcome unusable = download(noMagic);
    // A different case from the one for a model that was already installed: the download has
    // removed its own bad file, so the user has nothing left to delete.
    EXPECT_EQ(voiceCase(unusable.failure), VoiceError::Case::downloadedModelUnusable);
    EXPECT_EQ(transcriber->state(noMagic.id), State::notDownloaded);
    try {
        std::rethrow_exception(unusable.failure);
    } catch (const VoiceError& error) {
        EXPECT_FALSE(error.description().contains(QStringLiteral("Lösche"))) << error.description().toStdString();
        EXPECT_TRUE(error.description().contains(QStringLiteral("gelöscht")));
    }
    EXPECT_EQ(transcriber->selectedModelID(), a.id);
    EXPECT_EQ(transcriber->state(a.id), State::downloaded);
    // Nothing of the downloads' staging folder stays, after success and failure alike.
    EXPECT_FALSE(QFileInfo::exists(models + QStringLiteral("/.incoming")));

    // A failed repeat of an installed model leaves it installed.
    server.reset();
    // A server without files answers each request with a 404, so the repeat is certain to fail.
    serve({});
    make({a});
    const Outcome again = download(a);
    EXPECT_TRUE(again.failure);
    // The installed copy must survive until a new one is verified, which is why a failed repeat
    // costs nothing.
    EXPECT_EQ(transcriber->state(a.id), State::downloaded);
    EXPECT_TRUE(transcriber->isModelInstalled(a.id));
}

TEST_F(DownloadTest, aProgressReportAfterTheEndIsDropped) {
    // Larger than in the other tests, so that the transfer yields progress reports as well as its
    // end.
    const QByteArray bytes = modelBytes(2'000'000);
    const WhisperModelInfo a = pinned(QStringLiteral("model-a"), QStringLiteral("ggml-a.bin"), bytes);
    serve({{"ggml-a.bin", bytes}});
    // Declared before the transcriber that uses it, so it is destroyed after it.
    ReorderingTaskRunner reordering;
    transcriber.reset();
    // Built by hand because make() would install the fixture's own task runner. Audio and engines
    // are left out, as the single background task run here is the download.
    VoiceTranscriber::Parts parts;
    parts.settings = &settings;
    parts.tasks = &reordering;
    parts.catalog = {a};
    parts.modelsFolder = models;
    parts.hubBase = hubBase;
    parts.information = [] { return QVariantMap{{QString(VoiceFeature::kSwitchKey), true}}; };
    VoiceTranscriber local(std::move(parts));
    local.downloadWhisperModel(a, {});
    ASSERT_EQ(reordering.background.size(), 1u);
    // The task runs while still in the queue. It may append others, since push_back on a deque
    // does not move existing elements.
    reordering.background.front()();
    reordering.background.pop_front();
    ASSERT_GE(reordering.main.size(), 2u) << "progress reports and the end";
    // The end first, then the reports that were still on their way.
    reordering.main.back()();
    reordering.main.pop_back();
    // The end is processed first and already settles the state.
    EXPECT_EQ(local.state(a.id), State::downloaded);
    // Each late report would set the model back to downloading if it were still accepted, and
    // nothing would follow to end that.
    while (!reordering.main.empty()) {
        reordering.main.front()();
        reordering.main.pop_front();
    }
    EXPECT_EQ(local.state(a.id), State::downloaded);
    EXPECT_FALSE(local.isDownloading());
}

TEST_F(DownloadTest, withTheFeatureOffNothingChanges) {
    const QByteArray bytes = modelBytes();
    const WhisperModelInfo a = pinned(QStringLiteral("model-a"), QStringLiteral("ggml-a.bin"), bytes);
    serve({{"ggml-a.bin", bytes}});
    make({a});
    // Switched off after the start, so the check has to happen at each download and not just at
    // construction.
    featureOn = false;
    transcriber->downloadWhisperModel(a, {});
    // The refusal comes before the state changes, so no download appears to be running.
    EXPECT_EQ(transcriber->state(a.id), State::notDownloaded);
    EXPECT_EQ(voiceCase(download(a).failure), VoiceError::Case::featureUnavailable);
    // Neither of the two attempts may touch the network.
    EXPECT_EQ(server->requestCount(), 0);
}

}  // namespace
