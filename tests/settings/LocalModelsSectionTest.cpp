// The local-model section of the "KI" tab over a real provider: a loopback hub serving generated
// files, a temporary model folder, the fake runtime and a manual task runner.

#include <LocalModelProvider.h>
#include <LocalModelsSection.h>
#include <ModelHubClient.h>

#include <CancellationToken.h>
#include <FakeLocalRuntime.h>
#include <FakeSettingsBackend.h>
#include <LoopbackHttpServer.h>
#include <ManualTaskRunner.h>
#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Drives the local-model section over a real provider and reads the result back as the words a
// user would see in a row. A loopback hub serves one generated file, while a manual task runner
// and a fake runtime hold back every queued task and model load until a test releases them. A
// download therefore moves in steps the tests control: start it, run the queued tasks, finish or
// fail the load, then run the main queue again so the outcome reaches the rows. The fixture shares
// one temporary folder and one settings backend between rebuilds of provider and section.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in the namespace of
// QString, which is a named one when Qt is built that way.
QT_END_NAMESPACE

namespace {

// The initializer registers the environment before main runs the tests. GoogleTest takes ownership
// of the pointer, so nothing here deletes it.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("LocalModelsSectionTest"));

// The 64-bit type matters for the products below: 16 * kGiB is 2^34, which would overflow a 32-bit
// int.
constexpr qint64 kGiB = qint64(1) << 30;

// Builds a catalogue entry whose size and checksum come from the bytes the hub will serve. The id
// needs a slash, because the display name is what follows the first one: "org/Small" gives
// "Small", an id without a slash gives an empty name.
LocalModelInfo row(const QString& id, int memoryGB, bool advanced, const QByteArray& content) {
    LocalModelInfo info;
    info.id = id;
    info.revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    info.displayName = id.section(u'/', 1);
    info.sizeDescription = QStringLiteral("~1 MB");
    info.description = QStringLiteral("Ein Testmodell.");
    info.recommendedMemoryGB = memoryGB;
    info.licenseName = QStringLiteral("Apache-2.0");
    info.licenseURL = QUrl(QStringLiteral("https://hub.example/license"));
    info.sourceURL = QUrl(QStringLiteral("https://hub.example/") + id);
    info.isAdvanced = advanced;
    // Size and SHA-256 are computed from the same bytes, so they stay in step when the test
    // content changes.
    info.files = {ModelFile{QStringLiteral("model.gguf"), content.size(),
                            QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()}};
    return info;
}

class LocalModelsSectionTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so content exists before the rows hash it and
    // before the hub's handler can read it through this.
    LocalModelsSectionTest()
        : content(30'000, 'm'),
          catalogue{row(QStringLiteral("org/Small"), 16, false, content),
                    row(QStringLiteral("org/Medium"), 8, false, content),
                    row(QStringLiteral("org/Large"), 32, true, content)},
          hub([this](const LoopbackHttpServer::Request& request) {
              // Medium's path answers 404, which makes it the model whose download fails; the
              // other paths get the shared content.
              if (request.path().contains("/org/Medium/")) {
                  return LoopbackHttpServer::Response::status(404, "Entry not found");
              }
              return LoopbackHttpServer::Response::file(request, content);
          }) {}

    void SetUp() override { make(); }

    // Rebuilds provider and section, while settings, runtime and the folder on disk carry over. An
    // empty list stands for the full catalogue, so a provider without rows can't be requested this
    // way.
    void make(QList<LocalModelInfo> rows = {}) {
        // The section was built on *provider and has to go before it.
        section.reset();
        provider.reset();
        LocalModelProvider::Setup setup;
        setup.catalogue = rows.isEmpty() ? catalogue : rows;
        setup.hubBase = QUrl(hub.url());
        // The trailing slash is deliberate: the storage line is expected to drop it.
        setup.modelsFolder = folder.path() + QStringLiteral("/Models/");
        setup.runtime = &runtime;
        setup.tasks = &tasks;
        provider = std::make_unique<LocalModelProvider>(settings, std::move(setup));
        // A fixed memory size keeps the expectations independent of the machine running the tests.
        section = std::make_unique<LocalModelsSection>(*provider, 16 * kGiB);
        section->setLanguage(AppLanguage::german);
    }

    // An unknown id gives an empty map, whose values read as empty strings and false. A check for
    // false therefore also passes when the row is missing.
    QVariantMap rowOf(const QString& id) const {
        for (const QVariant& r : section->standardRows() + section->advancedRows()) {
            if (r.toMap().value(QStringLiteral("id")).toString() == id) {
                return r.toMap();
            }
        }
        return {};
    }
    // What the row's action area and title line show.
    QString shown(const QString& id) const {
        const QVariantMap r = rowOf(id);
        const QString state = r.value(QStringLiteral("state")).toString();
        QStringList parts;
        if (state == QLatin1String("notDownloaded")) parts << QStringLiteral("Laden");
        if (state == QLatin1String("downloading")) parts << r.value(QStringLiteral("percentText")).toString();
        // The damaged and active branches are not exclusive: a row flagged as both would list both
        // pairs of words. An expected text without "Aktiv" thus also shows that the row is not
        // active.
        if (state == QLatin1String("downloaded") && r.value(QStringLiteral("damaged")).toBool())
            parts << r.value(QStringLiteral("damagedText")).toString() << QStringLiteral("trash");
        else if (state == QLatin1String("downloaded") && !r.value(QStringLiteral("active")).toBool())
            parts << QStringLiteral("Verwenden") << QStringLiteral("trash");
        if (state == QLatin1String("downloaded") && r.value(QStringLiteral("active")).toBool())
            parts << QStringLiteral("Aktiv") << QStringLiteral("trash");
        return parts.join(u' ');
    }
    // Carries started downloads to their end. The queued work must run first, because it is what
    // brings loads to the runtime; each finished load then needs the main queue to deliver its
    // result.
    void finishDownloads() {
        tasks.runAll();
        while (runtime.pendingLoads() > 0) {
            runtime.finishLoad();
            tasks.runMain();
        }
    }

    // Declared first and so destroyed last, which keeps the folder in place until section and
    // provider are gone.
    QTemporaryDir folder;
    QByteArray content;
    QList<LocalModelInfo> catalogue;
    LoopbackHttpServer hub;
    FakeSettingsBackend settings;
    ManualTaskRunner tasks;
    FakeLocalRuntime runtime;
    // Provider and section come after the settings, tasks and runtime they use, so they are
    // destroyed before them.
    std::unique_ptr<LocalModelProvider> provider;
    std::unique_ptr<LocalModelsSection> section;
};

TEST(LocalModelsSectionFiguresTest, memoryIsRoundedUpToWholeGiBAndPercentCutTowardZero) {
    struct Memory {
        qint64 bytes;
        qint64 shown;
    };
    // One byte over 16 GiB already counts as 17, and a single byte as 1; only zero stays 0.
    for (const Memory m : {Memory{16 * kGiB, 16}, Memory{16 * kGiB + 1, 17}, Memory{1, 1},
                           Memory{0, 0}, Memory{kGiB - 1, 1}}) {
        EXPECT_EQ(LocalModelsSection::wholeGiB(m.bytes), m.shown) << m.bytes;
    }
    struct Percent {
        double progress;
        int shown;
    };
    // 0.4299 is 42.99 percent and shows 42 where rounding would give 43. Likewise 0.999 shows 99,
    // so 100 is not reached early.
    for (const Percent p : {Percent{0.0, 0}, Percent{0.999, 99}, Percent{0.4299, 42},
                            Percent{1.0, 100}, Percent{0.00999, 0}}) {
        EXPECT_EQ(LocalModelsSection::percent(p.progress), p.shown) << p.progress;
    }
    // The real figure depends on the machine, so only its sign can be checked.
    EXPECT_GT(LocalModelsSection::installedMemoryBytes(), 0);
}

TEST_F(LocalModelsSectionTest, eachRowShowsItsStateFromLadenToAktiv) {
    EXPECT_EQ(shown(QStringLiteral("org/Small")), QStringLiteral("Laden"));

    // No task has run yet, so the row shows the state set by the start itself.
    section->startDownload(QStringLiteral("org/Small"));
    EXPECT_EQ(shown(QStringLiteral("org/Small")), QStringLiteral("0 %"));
    // Sets the state without starting a download, so there is no progress behind it. It is put
    // back afterwards so that the real download of this model starts from the normal state.
    provider->setState(QStringLiteral("org/Large"), LocalModelProvider::ModelState::downloading);
    EXPECT_EQ(shown(QStringLiteral("org/Large")), QStringLiteral("0 %"));
    provider->setState(QStringLiteral("org/Large"), LocalModelProvider::ModelState::notDownloaded);

    // The first model downloaded while none is selected becomes "Aktiv" by itself.
    finishDownloads();
    EXPECT_EQ(shown(QStringLiteral("org/Small")), QStringLiteral("Aktiv trash"));
    EXPECT_EQ(section->downloadError(), QString());

    // Small is already selected, so this download must not take over the selection.
    section->startDownload(QStringLiteral("org/Large"));
    finishDownloads();
    EXPECT_EQ(shown(QStringLiteral("org/Large")), QStringLiteral("Verwenden trash"));
    section->useModel(QStringLiteral("org/Large"));
    EXPECT_EQ(shown(QStringLiteral("org/Large")), QStringLiteral("Aktiv trash"));
    EXPECT_EQ(shown(QStringLiteral("org/Small")), QStringLiteral("Verwenden trash"));

    // Deleting the active model moves "Aktiv" to the first model on disk.
    section->deleteModel(QStringLiteral("org/Large"));
    EXPECT_EQ(shown(QStringLiteral("org/Large")), QStringLiteral("Laden"));
    EXPECT_EQ(shown(QStringLiteral("org/Small")), QStringLiteral("Aktiv trash"));
}

TEST_F(LocalModelsSectionTest, progressShowsWholePercentsCutTowardZero) {
    section->startDownload(QStringLiteral("org/Small"));
    // Only the background part runs here, which leaves the progress reports undelivered.
    tasks.runBackground();
    // The hub's reports wait on the main queue; the last one is the full download.
    ASSERT_GT(tasks.mainCount(), 1);
    int changes = 0;
    QObject::connect(section.get(), &LocalModelsSection::changed, [&] { ++changes; });
    tasks.runMain();
    EXPECT_GT(changes, 0);
    // With the file complete the row still counts as downloading, because the runtime has not
    // finished loading the model.
    EXPECT_EQ(shown(QStringLiteral("org/Small")), QStringLiteral("100 %")) << "loading";
    EXPECT_DOUBLE_EQ(rowOf(QStringLiteral("org/Small")).value(QStringLiteral("progress")).toDouble(), 1.0);
    runtime.finishLoad();
    tasks.runMain();
    EXPECT_EQ(shown(QStringLiteral("org/Small")), QStringLiteral("Aktiv trash"));
}

TEST_F(LocalModelsSectionTest, aFailedDownloadShowsItsReasonUntilTheNextLaden) {
    section->startDownload(QStringLiteral("org/Medium"));
    finishDownloads();
    EXPECT_EQ(shown(QStringLiteral("org/Medium")), QStringLiteral("Laden"));
    EXPECT_TRUE(section->downloadError().startsWith(QStringLiteral("Download fehlgeschlagen: ")))
        << section->downloadError().toStdString();
    EXPECT_TRUE(section->downloadError().contains(QStringLiteral("404")));

    // The old message goes as soon as another download starts, before any task has run.
    section->startDownload(QStringLiteral("org/Small"));
    EXPECT_EQ(section->downloadError(), QString());
    finishDownloads();
    EXPECT_EQ(section->downloadError(), QString());

    // In English the frame is English, the reason the error's own.
    section->startDownload(QStringLiteral("org/Medium"));
    // The language changes between start and failure, so the message must not be tied to the
    // language at the start.
    section->setLanguage(AppLanguage::english);
    finishDownloads();
    EXPECT_TRUE(section->downloadError().startsWith(QStringLiteral("Download failed: ")))
        << section->downloadError().toStdString();
}

TEST_F(LocalModelsSectionTest, aSelectedModelThatDoesNotLoadOffersOnlyDeletingThenLaden) {
    section->startDownload(QStringLiteral("org/Small"));
    // finishDownloads() would complete the load successfully, so the tasks are run directly and
    // the load stays pending for failLoad().
    tasks.runAll();
    ASSERT_EQ(runtime.pendingLoads(), 1u);
    runtime.failLoad(AIError::providerUnavailable(QStringLiteral("kaputt")));
    tasks.runMain();
    // A failed load does not trigger the automatic selection, so the test has to select the model
    // itself.
    ASSERT_EQ(provider->selectedModelID(), std::nullopt);
    provider->setSelectedModelID(QStringLiteral("org/Small"));
    EXPECT_EQ(shown(QStringLiteral("org/Small")), QStringLiteral("Beschädigt – löschen und neu laden trash"));
    section->setLanguage(AppLanguage::english);
    EXPECT_EQ(shown(QStringLiteral("org/Small")), QStringLiteral("Damaged – delete and download again trash"));
    section->setLanguage(AppLanguage::german);
    EXPECT_FALSE(rowOf(QStringLiteral("org/Small")).value(QStringLiteral("active")).toBool());
    EXPECT_TRUE(section->downloadError().contains(QStringLiteral("beschädigt – lösche es und lade es neu")))
        << section->downloadError().toStdString();

    // Deleting also clears the damaged mark: the row offers a fresh download.
    section->deleteModel(QStringLiteral("org/Small"));
    EXPECT_EQ(shown(QStringLiteral("org/Small")), QStringLiteral("Laden"));
}

// Being selected is not enough for "Aktiv"; the model must be on disk as well.
TEST_F(LocalModelsSectionTest, aSelectedModelThatIsNotOnDiskShowsLadenAndNoAktiv) {
    provider->setSelectedModelID(QStringLiteral("org/Small"));
    EXPECT_EQ(shown(QStringLiteral("org/Small")), QStringLiteral("Laden"));
    EXPECT_FALSE(rowOf(QStringLiteral("org/Small")).value(QStringLiteral("active")).toBool());
}

TEST_F(LocalModelsSectionTest, theRecommendationTurnsOrangeOnlyAboveThisComputersMemory) {
    EXPECT_EQ(section->memoryLabel(), QStringLiteral("Dieser Computer"));
    EXPECT_EQ(section->memoryValue(), QStringLiteral("16 GB Arbeitsspeicher"));
    struct Case {
        const char* id;
        const char* memory;
        bool orange;
    };
    // Small recommends exactly the 16 GB installed and is not marked, so the comparison is strict;
    // only 32 against 16 is short.
    for (const Case c : {Case{"org/Small", "16 GB empfohlen", false},
                         Case{"org/Medium", "8 GB empfohlen", false},
                         Case{"org/Large", "32 GB empfohlen", true}}) {
        const QVariantMap r = rowOf(QString::fromUtf8(c.id));
        EXPECT_EQ(r.value(QStringLiteral("memory")).toString(), QString::fromUtf8(c.memory));
        EXPECT_EQ(r.value(QStringLiteral("memoryShort")).toBool(), c.orange) << c.id;
    }
    const QVariantMap small = rowOf(QStringLiteral("org/Small"));
    // The row shows the first eight characters of the forty-character revision.
    EXPECT_EQ(small.value(QStringLiteral("revisionText")).toString(), QStringLiteral("Prüfstand 01234567"));
    EXPECT_EQ(small.value(QStringLiteral("licenseText")).toString(), QStringLiteral("Lizenz: Apache-2.0 ↗"));
    EXPECT_EQ(small.value(QStringLiteral("sourceText")).toString(), QStringLiteral("Quelle ↗"));
}

TEST_F(LocalModelsSectionTest, theAdvancedGroupStartsCollapsedAndCountsItsRows) {
    EXPECT_FALSE(section->showsAdvancedModels());
    EXPECT_EQ(section->advancedCount(), QStringLiteral("(1)"));
    EXPECT_EQ(section->standardRows().size(), 2);
    EXPECT_EQ(section->advancedRows().size(), 1);
    section->setShowsAdvancedModels(true);
    EXPECT_TRUE(section->showsAdvancedModels());

    // The new section has two standard rows and starts collapsed again, so the open state does not
    // survive a rebuild.
    make({catalogue[0], catalogue[1]});
    EXPECT_EQ(section->advancedCount(), QStringLiteral("(0)"));
    EXPECT_FALSE(section->showsAdvancedModels());
}

TEST_F(LocalModelsSectionTest, theStorageLineNamesTheModelsFolderWithoutATrailingSeparator) {
    EXPECT_EQ(section->storageLine(), QStringLiteral("Speicherort: ") + folder.path() + QStringLiteral("/Models"));
}

TEST_F(LocalModelsSectionTest, showingTheTabReadsTheDiskAgainButKeepsARunningDownload) {
    // This client writes Large into the models folder behind the provider's back, so the provider
    // still believes it is missing until refresh().
    ModelHubClient client(QUrl(hub.url()), folder.path() + QStringLiteral("/Models"));
    client.download(catalogue[2].fileSet(), {}, CancellationToken());
    section->startDownload(QStringLiteral("org/Small"));
    EXPECT_EQ(shown(QStringLiteral("org/Large")), QStringLiteral("Laden"));
    section->refresh();
    // A model found on disk is offered for use but not selected by itself.
    EXPECT_EQ(shown(QStringLiteral("org/Large")), QStringLiteral("Verwenden trash"));
    EXPECT_EQ(shown(QStringLiteral("org/Small")), QStringLiteral("0 %"));
}

}  // namespace
