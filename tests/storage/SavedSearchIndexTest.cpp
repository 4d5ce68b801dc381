// The search index kept from one run to the next: what is read back finds what was saved, a
// file for another state of the history or damaged in any way is not read, the file is the
// owner's alone; and a clip store takes its predecessor's index only for the history as it
// was saved, keeps the changes made while it loads, and removes the file either way.
#include "AppDatabase.h"
#include "ClipSearchIndex.h"
#include "ClipStore.h"
#include "ContentCipher.h"
#include "SavedSearchIndex.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Entries = std::map<qint64, std::tuple<QByteArray, bool, qint64>>;

Entries entriesOf(const ClipSearchIndex& index) {
    Entries entries;
    index.forEachEntry([&](qint64 id, QByteArrayView text, ClipSearchIndex::OrderKey key) {
        entries[id] = {text.toByteArray(), key.isPinned, key.createdAt};
    });
    return entries;
}

// About 2.6 MB of folded text (three boxes), pinned entries, replaced and removed ones (dead
// slots in the chunks) and text beyond ASCII.
ClipSearchIndex sampleIndex() {
    ClipSearchIndex index;
    std::mt19937 random(7);
    for (qint64 id = 1; id <= 3000; ++id) {
        QByteArray text = ClipSearchIndex::foldText(
            QStringLiteral("Eintrag %1 Straße Ölpreis ").arg(id) +
            QString(int(random() % 1500), QLatin1Char('a' + char(id % 26))));
        index.set(id, text, {id % 97 == 0, 1'000'000 + id});
    }
    for (qint64 id = 10; id <= 3000; id += 50) index.remove(id);
    for (qint64 id = 20; id <= 3000; id += 70)
        index.set(id, ClipSearchIndex::foldText(QStringLiteral("Ersetzt %1").arg(id)),
                  {false, 5'000'000 + id});
    return index;
}

const SavedSearchIndex::Stamp kStamp{41, 1200};

class SavedSearchIndexTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ContentCipher cipher = ContentCipher::ephemeral();
    QString path = folder.filePath(SavedSearchIndex::kFileName);

    QByteArray fileBytes() {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    void writeFile(const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

}  // namespace

TEST_F(SavedSearchIndexTest, AnIndexReadBackFindsWhatTheSavedOneFinds) {
    const ClipSearchIndex saved = sampleIndex();
    for (const unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        ASSERT_TRUE(SavedSearchIndex::write(path, cipher, saved, kStamp, threads));
        const std::unique_ptr<ClipSearchIndex> read =
            SavedSearchIndex::read(path, cipher, kStamp, threads);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(entriesOf(*read), entriesOf(saved));
        EXPECT_EQ(read->size(), saved.size());
        for (const char* needle : {"eintrag 2999 ", "straße ölpreis", "ersetzt 90", "eintrag 10 ",
                                   "aaaaaaaaaaaaaaaaaaaaaaaa", "nirgends", "eintrag 1"}) {
            SCOPED_TRACE(needle);
            qsizetype savedCount = 0;
            qsizetype readCount = 0;
            EXPECT_EQ(read->search(needle, 40, &readCount), saved.search(needle, 40, &savedCount));
            EXPECT_EQ(readCount, savedCount);
        }
        // Clips stored after the start go on being found with the loaded ones.
        read->signAppended(threads);
        read->set(4000, "neu nach dem start", {true, 9'000'000});
        EXPECT_EQ(read->search("neu nach dem start", 5), std::vector<qint64>{4000});
    }
}

TEST_F(SavedSearchIndexTest, AnEmptyIndexIsReadBackEmpty) {
    ASSERT_TRUE(SavedSearchIndex::write(path, cipher, ClipSearchIndex(), kStamp, 4));
    const std::unique_ptr<ClipSearchIndex> read = SavedSearchIndex::read(path, cipher, kStamp, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->size(), 0);
}

// Whatever was changed, nothing of the file is taken: a part of an index would miss clips.
TEST_F(SavedSearchIndexTest, AFileForAnotherStateOrDamagedInAnyWayIsNotRead) {
    ASSERT_TRUE(SavedSearchIndex::write(path, cipher, sampleIndex(), kStamp, 4));
    const QByteArray whole = fileBytes();
    // Where each box lies: header of 32 bytes, then 4 bytes of length and the box.
    std::vector<std::pair<qsizetype, qsizetype>> boxes;
    for (qsizetype at = 32; at < whole.size();) {
        const qsizetype length = qFromLittleEndian<quint32>(whole.constData() + at);
        boxes.emplace_back(at, 4 + length);
        at += 4 + length;
    }
    ASSERT_EQ(boxes.size(), 3u);

    struct Case {
        const char* name;
        std::function<QByteArray()> bytes;
        SavedSearchIndex::Stamp stamp = kStamp;
        bool otherKey = false;
    };
    const auto changedAt = [&](qsizetype at) {
        QByteArray bytes = whole;
        bytes[at] = char(bytes[at] ^ 0x20);
        return bytes;
    };
    const std::vector<Case> cases = {
        {"a change committed since", [&] { return whole; }, {42, 1200}},
        {"another size of the history", [&] { return whole; }, {41, 1201}},
        {"a byte of a box changed", [&] { return changedAt(boxes[1].first + 100); }},
        {"the box count of the header raised", [&] { return changedAt(20); }},
        {"the entry count of the header changed", [&] { return changedAt(24); }},
        {"the last bytes cut off", [&] { return whole.left(whole.size() - 10); }},
        {"cut after the first box",
         [&] { return whole.left(boxes[0].first + boxes[0].second); }},
        {"the last box left out, the count lowered",
         [&] {
             QByteArray bytes = whole.left(boxes[2].first);
             qToLittleEndian<quint32>(2, bytes.data() + 20);
             return bytes;
         }},
        {"two boxes swapped",
         [&] {
             return whole.left(boxes[1].first) + whole.mid(boxes[2].first, boxes[2].second) +
                    whole.mid(boxes[1].first, boxes[1].second);
         }},
        {"a box given twice",
         [&] {
             return whole.left(boxes[2].first) + whole.mid(boxes[1].first, boxes[1].second);
         }},
        {"sealed with another key", [&] { return whole; }, kStamp, true},
        {"only a header", [&] { return whole.left(32); }},
        {"an empty file", [&] { return QByteArray(); }},
    };
    const ContentCipher otherCipher = ContentCipher::ephemeral();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes());
        EXPECT_EQ(SavedSearchIndex::read(path, c.otherKey ? otherCipher : cipher, c.stamp, 4),
                  nullptr);
    }
    writeFile(whole);
    EXPECT_NE(SavedSearchIndex::read(path, cipher, kStamp, 4), nullptr);
    QFile::remove(path);
    EXPECT_EQ(SavedSearchIndex::read(path, cipher, kStamp, 4), nullptr);
}

TEST_F(SavedSearchIndexTest, TheFileIsTheOwnersAloneAndReplacedWhole) {
    writeFile(QByteArray(5000, 'x'));  // an older file, of another mode
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    ASSERT_TRUE(SavedSearchIndex::write(path, cipher, sampleIndex(), kStamp, 2));
    EXPECT_EQ(int(QFileInfo(path).permissions() & 0x7077), 0x6000);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    EXPECT_NE(SavedSearchIndex::read(path, cipher, kStamp, 2), nullptr);

    // A folder that is not there: nothing written, and no file claims to be the index.
    const QString nowhere = folder.filePath(QStringLiteral("fehlt/") + SavedSearchIndex::kFileName);
    EXPECT_FALSE(SavedSearchIndex::write(nowhere, cipher, sampleIndex(), kStamp, 2));
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(SavedSearchIndexTest, TheStampFollowsEveryCommittedChangeOfTheHistory) {
    const QString databasePath = folder.filePath(AppDatabase::kDatabaseFileName);
    EXPECT_FALSE(SavedSearchIndex::stampOf(databasePath).has_value());
    AppDatabase database = AppDatabase::openFile(databasePath);
    ClipStore store(database, cipher);
    const auto first = SavedSearchIndex::stampOf(databasePath);
    ASSERT_TRUE(first.has_value());
    const qint64 id = *store.insert(ClipItem::fromText(QStringLiteral("eins"))).id;
    const auto second = SavedSearchIndex::stampOf(databasePath);
    EXPECT_NE(second, first);
    store.togglePin(id);
    EXPECT_NE(SavedSearchIndex::stampOf(databasePath), second);
    writeFile("not a database");
    EXPECT_FALSE(SavedSearchIndex::stampOf(path).has_value());
}

// --- A clip store and the index its predecessor saved ---------------------------------------

namespace {

class ClipStoreSavedIndexTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString databasePath = folder.filePath(AppDatabase::kDatabaseFileName);
    QString path = folder.filePath(SavedSearchIndex::kFileName);
    AppDatabase database = AppDatabase::openFile(databasePath);
    ContentCipher cipher = ContentCipher::ephemeral();
    std::vector<qint64> ids;

    static qint64 createdAt(int i) { return 1'700'000'000 + i; }

    void SetUp() override {
        ClipStore store(database, cipher);
        for (int i = 0; i < 40; ++i) {
            ClipItem item = ClipItem::fromText(QStringLiteral("Notiz %1 zum Termin").arg(i));
            item.createdAt = QDateTime::fromSecsSinceEpoch(createdAt(i));
            ids.push_back(*store.insert(item).id);
        }
    }

    // A saved index for the history as it is now in which clip ids[0] reads `text`: a store
    // that finds it has taken the saved index, one that does not has read the history.
    void plantSavedIndex(const QByteArray& text) {
        ClipStore reader(database, cipher);
        reader.ensureSearchIndex();
        ClipSearchIndex planted;
        for (size_t i = 0; i < ids.size(); ++i) {
            const std::optional<QByteArray> stored = reader.searchIndexTextForTesting(ids[i]);
            if (!stored) continue;  // removed since
            planted.set(ids[i], i == 0 ? text : *stored, {false, createdAt(int(i)) * 1000});
        }
        ASSERT_TRUE(SavedSearchIndex::write(path, cipher, planted,
                                            *SavedSearchIndex::stampOf(databasePath), 2));
    }

    static QStringList texts(const QList<ClipItem>& items) {
        QStringList result;
        for (const ClipItem& item : items) result.append(item.plainText.value_or(QString()));
        return result;
    }
};

}  // namespace

TEST_F(ClipStoreSavedIndexTest, AStoreSavesItsIndexAsItGoesAndTheNextTakesItOnce) {
    Entries before;
    {
        ClipStore store(database, cipher);
        store.keepSearchIndexAcrossRuns(path);
        EXPECT_EQ(texts(store.searchClips(QStringLiteral("notiz 39 zum"), 5)),
                  QStringList{QStringLiteral("Notiz 39 zum Termin")});
    }
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(int(QFileInfo(path).permissions() & 0x7077), 0x6000);
    const std::unique_ptr<ClipSearchIndex> saved =
        SavedSearchIndex::read(path, cipher, *SavedSearchIndex::stampOf(databasePath), 2);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->size(), 40);

    {
        ClipStore store(database, cipher);
        store.keepSearchIndexAcrossRuns(path);
        store.ensureSearchIndex();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(texts(store.searchClips(QStringLiteral("notiz 3 zum"), 5)),
                  QStringList{QStringLiteral("Notiz 3 zum Termin")});
        store.remove(ids[3]);
        EXPECT_TRUE(store.searchClips(QStringLiteral("notiz 3 zum"), 5).isEmpty());
    }
    // The removed clip is not in what that store saved.
    const std::unique_ptr<ClipSearchIndex> next =
        SavedSearchIndex::read(path, cipher, *SavedSearchIndex::stampOf(databasePath), 2);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->size(), 39);
    EXPECT_FALSE(next->contains(ids[3]));

    // A store that does not keep its index leaves no file; one without an index saves none.
    QFile::remove(path);
    { ClipStore store(database, cipher); store.ensureSearchIndex(); }
    { ClipStore store(database, cipher); store.keepSearchIndexAcrossRuns(path); }
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ClipStoreSavedIndexTest, TheSavedIndexIsTakenOnlyForTheHistoryItWasSavedFor) {
    plantSavedIndex("nur im gespeicherten index");
    {
        ClipStore store(database, cipher);
        store.keepSearchIndexAcrossRuns(path);
        store.ensureSearchIndex();
        EXPECT_EQ(store.searchIndexTextForTesting(ids[0]),
                  QByteArray("nur im gespeicherten index"));
    }

    // A clip stored by a store that keeps no index after the save: the history is read.
    plantSavedIndex("nur im gespeicherten index");
    {
        ClipStore other(database, cipher);
        other.insert(ClipItem::fromText(QStringLiteral("Später kopiert")));
    }
    ClipStore store(database, cipher);
    store.keepSearchIndexAcrossRuns(path);
    store.ensureSearchIndex();
    EXPECT_EQ(store.searchIndexTextForTesting(ids[0]), QByteArray("notiz 0 zum termin"));
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("später"), 5)),
              QStringList{QStringLiteral("Später kopiert")});
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ClipStoreSavedIndexTest, ADamagedSavedIndexIsRemovedAndTheHistoryRead) {
    plantSavedIndex("nur im gespeicherten index");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(file.size() - 5);
        file.write("xxxxx");
    }
    ClipStore store(database, cipher);
    store.keepSearchIndexAcrossRuns(path);
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("notiz 0 zum"), 5)),
              QStringList{QStringLiteral("Notiz 0 zum Termin")});
    EXPECT_EQ(store.searchIndexSizeForTesting(), 40);
    EXPECT_FALSE(QFile::exists(path));
}

// Stores, removals and pins made while the saved index loads are made on it once it is there;
// a change that cannot be made on it (a title drops the index) has the history read instead.
TEST_F(ClipStoreSavedIndexTest, ChangesWhileTheSavedIndexLoadsAreKept) {
    plantSavedIndex("nur im gespeicherten index");
    ClipStore store(database, cipher);
    store.keepSearchIndexAcrossRuns(path);
    qint64 stored = 0;
    store.setIndexBuildHookForTesting([&] {
        store.setIndexBuildHookForTesting({});
        ClipItem item = ClipItem::fromText(QStringLiteral("Während des Ladens kopiert"));
        item.createdAt = QDateTime::fromSecsSinceEpoch(1'600'000'000);
        stored = *store.insert(item).id;
        store.remove(ids[5]);
        store.togglePin(ids[7]);
    });
    store.ensureSearchIndex();
    EXPECT_EQ(store.searchIndexTextForTesting(ids[0]), QByteArray("nur im gespeicherten index"));
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("während des ladens"), 5)),
              QStringList{QStringLiteral("Während des Ladens kopiert")});
    EXPECT_TRUE(store.searchClips(QStringLiteral("notiz 5 zum"), 5).isEmpty());
    // The pinned clip comes first, the one stored with the oldest time last.
    const QList<ClipItem> all = store.searchClips(QStringLiteral("t"), 100);
    ASSERT_EQ(all.size(), 40);
    EXPECT_EQ(all.front().id, ids[7]);
    EXPECT_EQ(all.back().id, stored);

    plantSavedIndex("wieder nur im gespeicherten index");
    ClipStore titled(database, cipher);
    titled.keepSearchIndexAcrossRuns(path);
    titled.setIndexBuildHookForTesting([&] {
        titled.setIndexBuildHookForTesting({});
        titled.setTitle(ids[1], QStringLiteral("Überschrift"));
    });
    titled.ensureSearchIndex();
    EXPECT_EQ(titled.searchIndexTextForTesting(ids[0]), QByteArray("notiz 0 zum termin"));
    EXPECT_EQ(titled.searchClips(QStringLiteral("überschrift"), 5).size(), 1);
    EXPECT_FALSE(QFile::exists(path));
}
