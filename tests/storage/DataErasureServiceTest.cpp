// Erasing all data in a temporary home: what goes, what stays, links that point out of the
// program's folders, a failing step that stops the rest, and a second run that completes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "AppDatabase.h"
#include "AppPaths.h"
#include "BoardStore.h"
#include "BundleInfo.h"
#include "ClipStore.h"
#include "ContentCipher.h"
#include "DataErasureFileError.h"
#include "DataErasureService.h"
#include "DatabaseError.h"
#include "FakeSecretStore.h"
#include "FakeSettingsBackend.h"
#include "TavrinKeychain.h"

namespace {

const QString kService = BundleInfo::bundleIdentifier();

void writeFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

bool exists(const QString& path) {
    // A dangling link exists as a link.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

class DataErasureServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        support = paths.appSupportDirectory();
        cache = paths.cacheDirectory();
        outside = home.filePath(QStringLiteral("outside"));

        for (const QString& name : DataErasureService::kKeptFileNames) {
            writeFile(support + QLatin1Char('/') + name, "database");
        }
        writeFile(support + QStringLiteral("/tavrin.sqlite.bak"));
        writeFile(support + QStringLiteral("/Tavrin.sqlite"));
        writeFile(support + QStringLiteral("/.hidden"));
        writeFile(support + QStringLiteral("/models/whisper/ggml-base.bin"));
        writeFile(cache + QStringLiteral("/thumbs/1.jpg"));
        // Links from inside the folders to things that are not the program's.
        writeFile(outside + QStringLiteral("/precious.txt"), "keep me");
        ASSERT_TRUE(QFile::link(outside + QStringLiteral("/precious.txt"),
                                support + QStringLiteral("/file-link")));
        ASSERT_TRUE(QFile::link(outside, support + QStringLiteral("/folder-link")));
        ASSERT_TRUE(QFile::link(outside, support + QStringLiteral("/models/nested-link")));
        ASSERT_TRUE(QFile::link(outside, cache + QStringLiteral("/cache-link")));

        clips.insert(clip(QStringLiteral("geheim")));
        const Board board =
            boards.createBoard(QStringLiteral("B"), QStringLiteral("#000000"), std::nullopt, false);
        boards.addTextItem(QStringLiteral("auch geheim"), std::nullopt, *board.id);
        boards.createGroup(QStringLiteral("G"));

        settings.registerDefaults({{QStringLiteral("retentionDays"), qint64(30)}});
        settings.setValue(QStringLiteral("retentionDays"), qint64(7));
        secrets.put(kService, QStringLiteral("vvqnlzl-hcf"), QByteArray(32, 'k'));
        secrets.put(kService, QStringLiteral("openai"), "sk-test");
        secrets.put(QStringLiteral("other.program"), QStringLiteral("key"), "not ours");
    }

    static ClipItem clip(const QString& text) {
        ClipItem item;
        item.plainText = text;
        item.createdAt = QDateTime::currentDateTimeUtc();
        return item;
    }

    qint64 rows(const QString& table) {
        return database.dbQueue().read([&](DatabaseConnection& db) {
            return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt64();
        });
    }
    qint64 allRows() {
        return rows(QStringLiteral("clipItem")) + rows(QStringLiteral("board")) +
               rows(QStringLiteral("boardItem")) + rows(QStringLiteral("boardGroup"));
    }
    void execute(const QString& sql) {
        database.dbQueue().write([&](DatabaseConnection& db) { db.execute(sql); });
    }

    QStringList supportEntries() const {
        QStringList names = QDir(support).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    bool outsideIntact() const {
        QFile file(outside + QStringLiteral("/precious.txt"));
        return file.open(QIODevice::ReadOnly) && file.readAll() == "keep me";
    }

    DataErasureService service() { return DataErasureService(database, paths, settings, secrets); }

    QTemporaryDir home;
    AppPaths paths{home.filePath(QStringLiteral("data")), home.filePath(QStringLiteral("cache")),
                   kService};
    QString support;
    QString cache;
    QString outside;

    AppDatabase database = AppDatabase::inMemory();
    ContentCipher cipher = ContentCipher::ephemeral();
    ClipStore clips{database, cipher};
    BoardStore boards{database, cipher};
    FakeSettingsBackend settings;
    FakeSecretStore secrets;
};

QStringList keptNames() {
    QStringList names = DataErasureService::kKeptFileNames;
    names.sort();
    return names;
}

}  // namespace

TEST_F(DataErasureServiceTest, EraseRemovesEverythingOfOursAndNothingElse) {
    service().eraseAll();

    // 1 and 2: empty tables, ids start again at 1, the schema is still there.
    EXPECT_EQ(allRows(), 0);
    EXPECT_EQ(clips.insert(clip(QStringLiteral("neu"))).id, 1);
    // 3: only the database files stay; links went as links.
    EXPECT_EQ(supportEntries(), keptNames());
    EXPECT_TRUE(outsideIntact());
    EXPECT_TRUE(QFileInfo(outside).isDir());
    // 4: the cache folder is gone, and the folder its link pointed to is not.
    EXPECT_FALSE(exists(cache));
    // 5: our secrets are gone, another program's stay.
    EXPECT_FALSE(secrets.stored(kService, QStringLiteral("vvqnlzl-hcf")).has_value());
    EXPECT_FALSE(secrets.stored(kService, QStringLiteral("openai")).has_value());
    EXPECT_EQ(secrets.stored(QStringLiteral("other.program"), QStringLiteral("key")), "not ours");
    // 6: settings read their registered defaults.
    EXPECT_FALSE(settings.hasStoredValue(QStringLiteral("retentionDays")));
    EXPECT_EQ(settings.integerValue(QStringLiteral("retentionDays")), 30);
}

TEST_F(DataErasureServiceTest, CacheFolderThatIsALinkIsRemovedAsALink) {
    ASSERT_TRUE(QDir(cache).removeRecursively());
    ASSERT_TRUE(QFile::link(outside, cache));

    service().eraseAll();

    EXPECT_FALSE(exists(cache));
    EXPECT_TRUE(outsideIntact());
}

TEST_F(DataErasureServiceTest, MissingFoldersAndAnEmptyKeychainAreNoFailure) {
    ASSERT_TRUE(QDir(support).removeRecursively());
    ASSERT_TRUE(QDir(cache).removeRecursively());
    FakeSecretStore empty;

    DataErasureService(database, paths, settings, empty).eraseAll();

    EXPECT_EQ(allRows(), 0);
    EXPECT_FALSE(settings.hasStoredValue(QStringLiteral("retentionDays")));
}

TEST_F(DataErasureServiceTest, DatabaseFailureStopsBeforeAnythingElse) {
    execute(
        QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON clipItem "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QStringList entriesBefore = supportEntries();

    EXPECT_THROW(service().eraseAll(), DatabaseError);

    EXPECT_EQ(allRows(), 4) << "the wipe is one transaction: nothing was deleted";
    EXPECT_EQ(supportEntries(), entriesBefore);
    EXPECT_TRUE(exists(cache));
    EXPECT_EQ(secrets.itemCount(), 3);
    EXPECT_TRUE(settings.hasStoredValue(QStringLiteral("retentionDays")));

    execute(QStringLiteral("DROP TRIGGER refuse"));
    service().eraseAll();
    EXPECT_EQ(allRows(), 0);
    EXPECT_EQ(supportEntries(), keptNames());
    EXPECT_EQ(secrets.itemCount(), 1);
}

TEST_F(DataErasureServiceTest, FolderFailureStopsBeforeCacheKeychainAndSettings) {
    // The application-support "folder" is a file: it cannot be listed.
    ASSERT_TRUE(QDir(support).removeRecursively());
    writeFile(support, "not a folder");

    try {
        service().eraseAll();
        ADD_FAILURE() << "erase succeeded";
    } catch (const DataErasureFileError& error) {
        EXPECT_EQ(error.errorCase(), DataErasureFileError::Case::listFailed);
        EXPECT_TRUE(error.description().contains(support)) << error.description().toStdString();
    }
    EXPECT_EQ(allRows(), 0) << "the steps before it took effect";
    EXPECT_TRUE(exists(cache));
    EXPECT_EQ(secrets.itemCount(), 3);
    EXPECT_TRUE(settings.hasStoredValue(QStringLiteral("retentionDays")));

    ASSERT_TRUE(QFile::remove(support));
    service().eraseAll();
    EXPECT_FALSE(exists(cache));
    EXPECT_EQ(secrets.itemCount(), 1);
    EXPECT_FALSE(settings.hasStoredValue(QStringLiteral("retentionDays")));
}

TEST_F(DataErasureServiceTest, KeychainFailureKeepsTheSettingsAndNamesTheStatus) {
    secrets.setRemoveFailure(SecretStatus::kInteractionNotAllowed);

    try {
        service().eraseAll();
        ADD_FAILURE() << "erase succeeded";
    } catch (const TavrinKeychain::KeychainError& error) {
        EXPECT_EQ(error.status(), -25308);
        EXPECT_EQ(error.description(),
                  QStringLiteral("Tavrin-Schlüsselbunddaten konnten nicht gelöscht werden "
                                 "(Status -25308)."));
    }
    EXPECT_EQ(allRows(), 0);
    EXPECT_EQ(supportEntries(), keptNames());
    EXPECT_FALSE(exists(cache));
    EXPECT_TRUE(settings.hasStoredValue(QStringLiteral("retentionDays")));

    // A second run repeats every step on the emptied state and completes.
    secrets.setRemoveFailure(SecretStatus::kSuccess);
    service().eraseAll();
    EXPECT_EQ(secrets.itemCount(), 1);
    EXPECT_FALSE(settings.hasStoredValue(QStringLiteral("retentionDays")));
    EXPECT_TRUE(outsideIntact());
}

TEST_F(DataErasureServiceTest, FoldersThatAreNotOwnAreNeverEmptied) {
    for (const QString& folder : {QString(), QStringLiteral("relative/Tavrin"), QStringLiteral("/"),
                                  QStringLiteral("/tmp/x/../..")}) {
        DataErasureService erasure(database, folder, std::nullopt, settings, {});
        try {
            erasure.clearApplicationSupport();
            ADD_FAILURE() << "cleared " << folder.toStdString();
        } catch (const DataErasureFileError& error) {
            EXPECT_EQ(error.errorCase(), DataErasureFileError::Case::unsafeFolder)
                << folder.toStdString();
        }
    }
}

TEST(TavrinKeychainTest, NotFoundIsSuccessAnyOtherStatusIsNot) {
    FakeSecretStore store;
    store.setRemoveFailure(SecretStatus::kItemNotFound);
    EXPECT_NO_THROW(TavrinKeychain::deleteAll(store, kService));
    store.setRemoveFailure(SecretStatus::kNotAvailable);
    try {
        TavrinKeychain::deleteAll(store, kService);
        ADD_FAILURE() << "no failure";
    } catch (const TavrinKeychain::KeychainError& error) {
        EXPECT_EQ(error.errorCase(), TavrinKeychain::KeychainError::Case::deleteFailed);
        EXPECT_EQ(error.status(), SecretStatus::kNotAvailable);
    }
    // The English text carries the status the same way.
    FakeSettingsBackend settings;
    SettingsBackend::setStandard(&settings);
    settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
    const QString english =
        TavrinKeychain::KeychainError(TavrinKeychain::KeychainError::Case::deleteFailed, -25293)
            .description();
    SettingsBackend::setStandard(nullptr);
    EXPECT_EQ(english,
              QStringLiteral("Tavrin’s keyring data could not be deleted (status -25293)."));
}
