// The speech section of the "KI" tab over a real transcriber: a loopback hub serving generated
// model files, a temporary models folder, a fake engine and a manual task runner.

#include <SpeechRecognitionSection.h>

#include <FakeSettingsBackend.h>
#include <FakeSpeechEngine.h>
#include <LoopbackHttpServer.h>
#include <ManualTaskRunner.h>
#include <QtApplicationEnvironment.h>
#include <VoiceFeature.h>
#include <VoiceTranscriber.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

// Registered while statics are initialised, before the tests run, and owned by the test library
// from then on. The pointer is not read again, hence the attribute.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("SpeechRecognitionSectionTest"));

// Size and checksum are computed from the bytes the hub serves, so a complete download agrees with
// its catalogue entry. The other texts are for display.
WhisperModelInfo row(const QString& id, const QString& fileName, const QByteArray& content) {
    WhisperModelInfo info;
    info.id = id;
    info.displayName = QStringLiteral("Whisper ") + id;
    info.sizeDescription = QStringLiteral("~1 MB");
    info.description = QStringLiteral("Sehr schnell und klein – für kurze, klar gesprochene Befehle.");
    info.fileName = fileName;
    info.fileSize = content.size();
    info.sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    return info;
}

class SpeechRecognitionSectionTest : public ::testing::Test {
protected:
    // The content comes first because the rows take their size and hash from it: 4 + 40'000 =
    // 40'004 bytes. All three rows describe the same bytes and differ in id and file name.
    SpeechRecognitionSectionTest()
        : content(QByteArray("lmgg") + QByteArray(40'000, 'w')),
          catalogue{row(QStringLiteral("a"), QStringLiteral("ggml-a.bin"), content),
                    row(QStringLiteral("b"), QStringLiteral("ggml-b.bin"), content),
                    row(QStringLiteral("c"), QStringLiteral("ggml-c.bin"), content)},
          hub([this](const LoopbackHttpServer::Request& request) {
              // Model "c" is in the catalogue but not on the hub, which gives the tests a download
              // that fails. Any other path gets the content.
              if (request.path().endsWith("/ggml-c.bin")) {
                  return LoopbackHttpServer::Response::status(404, "Entry not found");
              }
              return LoopbackHttpServer::Response::file(request, content);
          }) {}

    void SetUp() override {
        // Stored before make(), so the transcriber finds the value when it is built.
        settings.setValue(VoiceTranscriber::kCleanUpKey, true);
        make();
    }

    void make() {
        // The section is built on the transcriber and has to go before it. In the first call both
        // pointers are empty and the resets do nothing.
        section.reset();
        transcriber.reset();
        VoiceTranscriber::Parts parts;
        parts.settings = &settings;
        parts.tasks = &tasks;
        parts.engines = &engines;
        parts.catalog = catalogue;
        parts.modelsFolder = folder.path() + QStringLiteral("/Models/whisper");
        parts.hubBase = QUrl(hub.url());
        // The callback reads featureOn through the fixture at each call, so a test can turn the
        // switch without building the parts again.
        parts.information = [this] {
            return QVariantMap{{QString(VoiceFeature::kSwitchKey), featureOn}};
        };
        transcriber = std::make_unique<VoiceTranscriber>(std::move(parts));
        section = std::make_unique<SpeechRecognitionSection>(*transcriber);
        // Set explicitly, because the tests compare German texts.
        section->setLanguage(AppLanguage::german);
    }

    // Searches a fresh list from the section at each call, so the result reflects the present
    // state. An unknown id gives an empty map, from which stateOf() reads an empty string and
    // activeOf() reads false.
    QVariantMap rowOf(const QString& id) const {
        for (const QVariant& r : section->rows()) {
            if (r.toMap().value(QStringLiteral("id")) == id) return r.toMap();
        }
        return {};
    }
    QString stateOf(const QString& id) const {
        return rowOf(id).value(QStringLiteral("state")).toString();
    }
    bool activeOf(const QString& id) const {
        return rowOf(id).value(QStringLiteral("active")).toBool();
    }
    // One round may queue further tasks, for example when a finished step reports back, so the
    // runner is emptied three times.
    void settle() {
        for (int i = 0; i < 3; ++i) tasks.runAll();
    }

    // The order of the members matters twice. The content is needed to build the catalogue, and
    // the transcriber holds pointers to the settings, tasks and engines, so it is declared after
    // them and destroyed before them. The section stands last and goes first.
    QByteArray content;
    QList<WhisperModelInfo> catalogue;
    LoopbackHttpServer hub;
    QTemporaryDir folder;
    bool featureOn = true;
    FakeSettingsBackend settings;
    ManualTaskRunner tasks;
    FakeSpeechEngineLoader engines;
    std::unique_ptr<VoiceTranscriber> transcriber;
    std::unique_ptr<SpeechRecognitionSection> section;
};

TEST_F(SpeechRecognitionSectionTest, theSwitchDecidesBetweenTheNoticeAndTheSection) {
    EXPECT_TRUE(section->featureEnabled());
    // Changed after the section was built and without a refresh, so a remembered answer would fail
    // here.
    featureOn = false;
    EXPECT_FALSE(section->featureEnabled()) << "asked anew each time";
    EXPECT_EQ(section->notice(),
              QStringLiteral("Lokale Spracherkennung ist in dieser Version noch nicht verfügbar. "
                             "Tavrin lädt keine Sprachmodelle herunter."));
    EXPECT_EQ(SpeechRecognitionSection::noticeSymbol(), QStringLiteral("lock.shield"));
}

TEST_F(SpeechRecognitionSectionTest, theLanguagePickerStoresAutoForAutomatic) {
    QStringList tags;
    QStringList labels;
    // Tags and labels are gathered in one pass, so equal positions in both lists belong to one
    // option.
    for (const QVariant& option : section->languageOptions()) {
        tags.append(option.toMap().value(QStringLiteral("tag")).toString());
        labels.append(option.toMap().value(QStringLiteral("label")).toString());
    }
    EXPECT_EQ(tags, (QStringList{"auto", "de", "en", "fr", "it", "es"}));
    EXPECT_EQ(labels, (QStringList{"Automatisch", "Deutsch", "Englisch", "Französisch",
                                   "Italienisch", "Spanisch"}));
    EXPECT_EQ(section->speechLanguage(), QStringLiteral("auto"));

    section->setSpeechLanguage(QStringLiteral("de"));
    EXPECT_EQ(settings.value(QStringLiteral("voiceLanguage")), QStringLiteral("de"));
    EXPECT_EQ(transcriber->languageCode(), QStringLiteral("de"));
    EXPECT_EQ(section->speechLanguage(), QStringLiteral("de"));
    // "auto" is stored as a word, yet the transcriber turns it into no language code at all. Both
    // sides are checked, since storing an empty value would look the same to the transcriber.
    section->setSpeechLanguage(QStringLiteral("auto"));
    EXPECT_EQ(settings.value(QStringLiteral("voiceLanguage")), QStringLiteral("auto"));
    EXPECT_EQ(transcriber->languageCode(), std::nullopt);

    section->setLanguage(AppLanguage::english);
    EXPECT_EQ(section->languageOptions().first().toMap().value(QStringLiteral("label")),
              QStringLiteral("Automatic"));
}

TEST_F(SpeechRecognitionSectionTest, rowsFollowDownloadSelectionAndDeletion) {
    EXPECT_EQ(stateOf("a"), QStringLiteral("notDownloaded"));
    const QVariantMap first = rowOf("a");
    // The short revision is the first eight characters of the one in the source address:
    // 98aa99a0a9db… becomes 98aa99a0.
    EXPECT_EQ(first.value(QStringLiteral("revisionText")), QStringLiteral("Prüfstand 98aa99a0"));
    // The address is built on the hub base handed in by make(), hence the loopback server in front
    // of the path.
    EXPECT_EQ(first.value(QStringLiteral("sourceURL")),
              hub.url("/ggerganov/whisper.cpp/blob/98aa99a0a9db05ae2342309f5096248665f7cba3/"
                      "ggml-a.bin"));
    EXPECT_EQ(first.value(QStringLiteral("licenseText")), QStringLiteral("Basislizenz: MIT ↗"));

    section->startDownload(QStringLiteral("a"));
    // The manual runner has not run anything yet, so the row shows the state set by the call
    // itself, at 0 %.
    EXPECT_EQ(stateOf("a"), QStringLiteral("downloading"));
    EXPECT_EQ(rowOf("a").value(QStringLiteral("percentText")), QStringLiteral("0 %"));
    settle();
    // The first download selects without "Verwenden".
    EXPECT_EQ(stateOf("a"), QStringLiteral("downloaded"));
    EXPECT_TRUE(activeOf("a"));
    EXPECT_EQ(rowOf("a").value(QStringLiteral("activeText")), QStringLiteral("Aktiv"));

    section->startDownload(QStringLiteral("b"));
    settle();
    EXPECT_EQ(stateOf("b"), QStringLiteral("downloaded"));
    // Model "a" is already active, so a second download does not take its place; that needs
    // useModel().
    EXPECT_FALSE(activeOf("b"));
    section->useModel(QStringLiteral("b"));
    EXPECT_TRUE(activeOf("b"));
    EXPECT_FALSE(activeOf("a"));

    // Deleting the active model moves "Aktiv" to the first other one on disk.
    section->deleteModel(QStringLiteral("b"));
    EXPECT_EQ(stateOf("b"), QStringLiteral("notDownloaded"));
    EXPECT_TRUE(activeOf("a"));
}

// "Verwenden" on a file that does not load left the row "Aktiv" while the log said the model was
// damaged.
TEST_F(SpeechRecognitionSectionTest, aModelThatDoesNotLoadIsShownDamagedUntilItIsDeleted) {
    // Both models are downloaded intact first. The engine is told to refuse "b" afterwards, so the
    // failure comes from loading and not from the check of the download.
    section->startDownload(QStringLiteral("a"));
    settle();
    section->startDownload(QStringLiteral("b"));
    settle();
    // The folder is an optional that is dereferenced here, so "b" must be installed by this point.
    engines.setUnusable(*transcriber->installedModelFolder(QStringLiteral("b")) +
                        QStringLiteral("/ggml-b.bin"));

    section->useModel(QStringLiteral("b"));
    QElapsedTimer waited;
    waited.start();
    // The outcome of loading does not arrive within one call, so the loop keeps running tasks with
    // short pauses in between. After ten seconds it gives up and the expectations below report the
    // failure instead of the test hanging.
    while (!transcriber->isModelDamaged(QStringLiteral("b")) && waited.elapsed() < 10'000) {
        tasks.runAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const QVariantMap damaged = rowOf("b");
    EXPECT_TRUE(damaged.value(QStringLiteral("damaged")).toBool());
    EXPECT_FALSE(damaged.value(QStringLiteral("active")).toBool());
    EXPECT_EQ(damaged.value(QStringLiteral("damagedText")),
              QStringLiteral("Beschädigt – löschen und neu laden"));
    // It cannot be chosen again; the other model can.
    section->useModel(QStringLiteral("a"));
    section->useModel(QStringLiteral("b"));
    // Choosing "b" came last, so "a" being active proves that the call for the damaged model was
    // ignored.
    EXPECT_TRUE(activeOf("a"));

    // The damage mark belongs to the copy that was deleted. Nothing here loads the new copy, so
    // this checks the mark alone.
    section->deleteModel(QStringLiteral("b"));
    section->startDownload(QStringLiteral("b"));
    settle();
    EXPECT_FALSE(rowOf("b").value(QStringLiteral("damaged")).toBool());
}

TEST_F(SpeechRecognitionSectionTest, aSelectedModelNotOnDiskShowsLadenAndNoActive) {
    // Being active takes both the selection and the file on disk. Here the selection is set with
    // nothing downloaded.
    transcriber->setSelectedModelID(QStringLiteral("a"));
    EXPECT_EQ(stateOf("a"), QStringLiteral("notDownloaded"));
    EXPECT_FALSE(activeOf("a"));
}

TEST_F(SpeechRecognitionSectionTest, aFailedDownloadShowsItsReasonUntilTheNextLaden) {
    section->startDownload(QStringLiteral("c"));
    settle();
    EXPECT_EQ(stateOf("c"), QStringLiteral("notDownloaded"));
    EXPECT_TRUE(section->voiceError().startsWith(QStringLiteral("Download fehlgeschlagen: ")))
        << section->voiceError().toStdString();
    // Longer than the prefix means that some reason follows it, whatever its wording.
    EXPECT_GT(section->voiceError().size(), QStringLiteral("Download fehlgeschlagen: ").size());
    section->startDownload(QStringLiteral("a"));
    // Checked before settle(), because starting a download has to clear the old message at once
    // and not when the new one succeeds.
    EXPECT_EQ(section->voiceError(), QString());
    settle();
    EXPECT_EQ(section->voiceError(), QString());
}

TEST_F(SpeechRecognitionSectionTest, percentagesAreCutTowardZero) {
    struct Row {
        double progress;
        // Cutting keeps 100 for a complete file: 0.999 gives 99.9 and shows 99. In the same way
        // 0.015 gives 1.5 and shows 1, where rounding would show 2.
        int percent;
    } const rows[] = {{0.0, 0}, {0.999, 99}, {0.5, 50}, {1.0, 100}, {0.015, 1}};
    for (const Row& r : rows) {
        EXPECT_EQ(SpeechRecognitionSection::percent(r.progress), r.percent) << r.progress;
    }
}

TEST_F(SpeechRecognitionSectionTest, showingTheTabKeepsADownloadAndRereadsTheDisk) {
    section->startDownload(QStringLiteral("a"));
    // The file is not on disk yet, so a refresh that trusted the disk alone would set the row back
    // to "notDownloaded".
    section->refresh();
    EXPECT_EQ(stateOf("a"), QStringLiteral("downloading"));
    settle();
    // Removed behind the transcriber's back. The row keeps the known state until refresh() looks
    // at the disk again.
    QDir(folder.path() + QStringLiteral("/Models/whisper/a")).removeRecursively();
    EXPECT_EQ(stateOf("a"), QStringLiteral("downloaded"));
    section->refresh();
    EXPECT_EQ(stateOf("a"), QStringLiteral("notDownloaded"));
}

}  // namespace
