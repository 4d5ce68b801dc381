// Storing many clips in one transaction: the same outcome as one insert per clip, all or
// nothing on failure, and a restore that keeps what was stored before a failing clip.
#include "AppDatabase.h"
#include "BackupService.h"
#include "BoardStore.h"
#include "ClipStore.h"
#include "ContentCipher.h"
#include "DatabaseError.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// GoogleTest finds PrintTo through the namespace of its argument, and QString lives in the global
// one, so this stays outside the anonymous namespace. With it a failed comparison shows readable
// text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

const QDateTime kT0(QDate(2025, 3, 1), QTime(17, 4, 9, 120), Qt::UTC);
// Must match the name spelled out in the SQL of the triggers below, or they would refuse nothing.
const QString kRefusedApp = QStringLiteral("Verweigert");

// Times count from the fixed kT0 rather than the clock, so createdAt and the order of clips are
// the same on every run and in every store.
ClipItem text(const QString& value, qint64 secondsAfterT0 = 0) {
    ClipItem item;
    item.kind = ClipItemKind::text;
    item.plainText = value;
    item.byteSize = value.toUtf8().size();
    item.createdAt = kT0.addSecs(secondsAfterT0);
    item.sourceAppName = QStringLiteral("App");
    return item;
}

ClipItem withKind(ClipItem item, ClipItemKind kind) {
    item.kind = kind;
    return item;
}

// Like withKind and expiring, this changes its own copy and returns it, so calls can be nested, as
// in pinned(expiring(text(...), 60)).
ClipItem pinned(ClipItem item) {
    item.isPinned = true;
    return item;
}

ClipItem expiring(ClipItem item, qint64 secondsAfterT0) {
    item.expiresAt = kT0.addSecs(secondsAfterT0);
    return item;
}

ClipItem image(const QByteArray& bytes, qint64 secondsAfterT0 = 0) {
    ClipItem item;
    item.kind = ClipItemKind::image;
    item.imageData = bytes;
    item.thumbnailData = QByteArray("thumb");
    item.byteSize = bytes.size();
    item.createdAt = kT0.addSecs(secondsAfterT0);
    return item;
}

// One database and its store.
struct Store {
    explicit Store(const ContentCipher& cipher) : clips(database, cipher) {}

    void execute(const QString& sql) {
        database.dbQueue().write([&](DatabaseConnection& db) { db.execute(sql); });
    }

    // Every stored fact that is not a sealed box (those differ by nonce), row by row, with
    // the opened text: what a test compares between two stores.
    QStringList rows() {
        const QList<Row> raw = database.dbQueue().read([](DatabaseConnection& db) {
            return db.query(QStringLiteral(
                "SELECT id, kind, contentHash, normalizedHash, createdAt, expiresAt, isPinned, "
                "sourceAppBundleID, sourceAppName, byteSize, encTitle IS NOT NULL, "
                "encRtfData IS NOT NULL, encImageData IS NOT NULL FROM clipItem ORDER BY id"));
        });
        // The text is stored sealed, so it is read through the store and joined to the raw rows by
        // id. The limit of 1000 is far above the handful of rows that callers store. A row that
        // the store does not list is marked as missing, whereas a clip without text shows as "-".
        QMap<qint64, QString> textByID;
        for (const ClipItem& clip : clips.recent(1000))
            textByID.insert(*clip.id, clip.plainText.value_or(QStringLiteral("-")));
        QStringList out;
        for (const Row& row : raw) {
            QStringList fields;
            for (int i = 0; i < row.columnCount(); ++i) fields.append(row.value(i).debugText());
            fields.append(textByID.value(row.value(0).toInt64(), QStringLiteral("<missing>")));
            out.append(fields.join(QLatin1Char('|')));
        }
        return out;
    }

    // List order and search results: these read the index and the pinned ids.
    QStringList views() {
        // The first entry holds the ids in list order, followed by one entry per query in the form
        // "hallo=3,1". Comparing ids in sequence checks the order as well as the hits. No clip
        // here contains "zzz", so that entry covers a search that finds nothing.
        QStringList out{ids(clips.recent(1000))};
        for (const char* query : {"hallo", "welt", "bericht", "app", "https", "zzz"})
            out.append(QString::fromLatin1(query) + QLatin1Char('=') +
                       ids(clips.searchClips(QString::fromLatin1(query), 1000)));
        return out;
    }

    static QString ids(const QList<ClipItem>& list) {
        QStringList out;
        for (const ClipItem& clip : list) out.append(QString::number(clip.id.value_or(-1)));
        return out.join(QLatin1Char(','));
    }

    // Has to be declared before clips: members are constructed in declaration order, and the
    // store's constructor takes this database.
    AppDatabase database = AppDatabase::inMemory();
    ClipStore clips;
};

// Each single-value arg fills the lowest marker left: the id takes %1, the four strings %2 to %5
// together, the pinned flag %6 as 0 or 1, the kind %7. A clip without an id shows as -1.
QString summary(const ClipItem& clip) {
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(clip.id.value_or(-1))
        .arg(clip.contentHash, clip.plainText.value_or(QStringLiteral("-")),
             clip.createdAt.toString(Qt::ISODateWithMs),
             clip.expiresAt ? clip.expiresAt->toString(Qt::ISODateWithMs) : QStringLiteral("-"))
        .arg(clip.isPinned)
        .arg(ClipItemKinds::rawValue(clip.kind));
}

QStringList summaries(const QList<ClipItem>& clips) {
    QStringList out;
    for (const ClipItem& clip : clips) out.append(summary(clip));
    return out;
}

class ClipStoreBatchTest : public ::testing::Test {
protected:
    // Both databases share the key, so their hashes can be compared.
    ContentCipher cipher = ContentCipher::ephemeral();
};

}  // namespace

// --- Same outcome as one insert per clip -------------------------------------------------

struct BatchCase {
    const char* name;
    std::function<void(ClipStore&)> before;  // rows stored before the batch
    QList<ClipItem> batch;
};

// The store filled clip by clip serves as the reference, so no case spells out what a duplicate
// should turn into; the batch has to agree with it in returned clips, stored rows, list and search
// order, and index size.
TEST_F(ClipStoreBatchTest, BatchStoresWhatOneInsertPerClipWouldStore) {
    // Has the same plain text as an ordinary "Hallo Welt" clip but another kind and RTF data, so
    // as a repeat it differs in more than its time.
    ClipItem rich = withKind(text(QStringLiteral("Hallo Welt"), 7), ClipItemKind::richText);
    rich.rtfData = QByteArray("{\\rtf1 Hallo Welt}");
    const BatchCase cases[] = {
        {"new clips only", {},
         {text(QStringLiteral("Hallo Welt")), text(QStringLiteral("Bericht"), 1),
          withKind(text(QStringLiteral("https://a.ch/x"), 2), ClipItemKind::url)}},
        {"duplicates inside the batch", {},
         {text(QStringLiteral("Hallo  Welt")), text(QStringLiteral("Bericht"), 1),
          text(QStringLiteral("Hallo Welt\n"), 2), rich, text(QStringLiteral("Bericht"), 8),
          text(QStringLiteral("hallo welt"), 9), text(QStringLiteral("  \n"), 10),
          text(QStringLiteral("  \n"), 11), image("PNG-1", 12), image("PNG-1", 13),
          image("PNG-2", 14)}},
        {"duplicates of stored rows, pinned and titled",
         [](ClipStore& store) {
             store.insert(text(QStringLiteral("Hallo Welt"), -30));
             const qint64 id = *store.insert(text(QStringLiteral("Bericht"), -20)).id;
             store.togglePin(id);
             store.setTitle(id, QStringLiteral("Mein Bericht"));
             // Expiry is covered in both directions: this row expires and its repeat in the batch
             // does not, while "Rest" is stored without an expiry and repeated with one.
             store.insert(expiring(text(QStringLiteral("123456"), -10), 60));
             store.insert(text(QStringLiteral("Rest"), -5));
             // Builds the index before the batch, so the batch has an existing index to update.
             store.ensureSearchIndex();
         },
         {rich, expiring(text(QStringLiteral("Bericht"), 3), 90), text(QStringLiteral("123456"), 4),
          expiring(text(QStringLiteral("Rest"), 5), 120), text(QStringLiteral("Neu"), 6)}},
        {"pinned and expiring clips inside the batch",
         [](ClipStore& store) { store.recent(10); },  // pinned ids read before the batch
         {pinned(expiring(text(QStringLiteral("Code 1"), 1), 60)),
          expiring(text(QStringLiteral("Code 1"), 2), 90), text(QStringLiteral("Code 2"), 3),
          pinned(text(QStringLiteral("Code 2"), 4)),
          expiring(text(QStringLiteral("Code 3"), 5), 30), text(QStringLiteral("Code  3"), 6)}},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Store single(cipher);
        Store batched(cipher);
        // Cases with nothing to prepare leave the function empty, and calling an empty
        // std::function throws.
        if (c.before) {
            // Both stores go through the same steps from empty, so the ids they hand out can be
            // compared directly.
            c.before(single.clips);
            c.before(batched.clips);
        }
        QList<ClipItem> one;
        for (const ClipItem& clip : c.batch) one.append(single.clips.insert(clip));
        const QList<ClipItem> many = batched.clips.insertBatch(c.batch);

        // Summaries are compared position by position: insertBatch has to return one clip per
        // input clip, in input order, repeats included.
        EXPECT_EQ(summaries(many), summaries(one));
        EXPECT_EQ(batched.rows(), single.rows());
        EXPECT_EQ(batched.views(), single.views());
        // The index was kept up to date, not dropped.
        EXPECT_EQ(batched.clips.searchIndexSizeForTesting(),
                  single.clips.searchIndexSizeForTesting());
    }
}

// --- All or nothing ----------------------------------------------------------------------

TEST_F(ClipStoreBatchTest, FailureInsideTheBatchLeavesDatabaseIndexAndPinsAsBefore) {
    struct FailureCase {
        const char* name;
        ClipItem failing;
    };
    ClipItem takenID = text(QStringLiteral("Mit fremder Id"), 9);
    takenID.id = 1;  // the first stored row
    ClipItem refused = text(QStringLiteral("Hallo Abgelehnt"), 9);
    refused.sourceAppName = kRefusedApp;
    const FailureCase cases[] = {{"id of another row", takenID}, {"refused row", refused}};

    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new store, whose first insert gets id 1, the id that takenID
        // claims.
        Store store(cipher);
        store.clips.insert(text(QStringLiteral("Hallo Welt"), -20));
        store.clips.insert(expiring(text(QStringLiteral("Bericht"), -10), 600));
        store.clips.ensureSearchIndex();
        const QStringList rowsBefore = store.rows();
        const QStringList viewsBefore = store.views();
        // Makes SQLite abort an insert from the refused app. In the first case no clip bears that
        // name, so there the taken id has to cause the failure.
        store.execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON clipItem WHEN NEW.sourceAppName = "
            "'Verweigert' BEGIN SELECT RAISE(ABORT, 'refused'); END"));

        // New rows (one pinned), a refresh of a stored row, then the failing clip.
        const QList<ClipItem> batch{pinned(text(QStringLiteral("Hallo neu"), 1)),
                                    text(QStringLiteral("Bericht"), 2),
                                    text(QStringLiteral("Welt neu"), 3), c.failing,
                                    text(QStringLiteral("Danach"), 10)};
        // The failing clip comes fourth, so two new rows and a refreshed "Bericht" precede it, and
        // none of them may leave a trace.
        EXPECT_THROW(store.clips.insertBatch(batch), DatabaseError);

        EXPECT_EQ(store.rows(), rowsBefore);
        EXPECT_EQ(store.views(), viewsBefore);
        EXPECT_EQ(store.clips.searchIndexSizeForTesting(), 2);
        // The store goes on working: the same batch without the failing clip is stored.
        QList<ClipItem> rest = batch;
        rest.removeAt(3);
        EXPECT_EQ(store.clips.insertBatch(rest).size(), 4);
        // Two seed rows plus three new ones: "Bericht" refreshes its stored row, so the four clips
        // returned add only three rows.
        EXPECT_EQ(store.clips.clipCount(), 5);
        QStringList found;
        for (const ClipItem& clip : store.clips.searchClips(QStringLiteral("neu"), 10))
            found.append(*clip.plainText);
        // The pinned "Hallo neu" is expected first although "Welt neu" is two seconds newer.
        EXPECT_EQ(found, (QStringList{QStringLiteral("Hallo neu"), QStringLiteral("Welt neu")}));
    }
}

// --- Restore -----------------------------------------------------------------------------

TEST_F(ClipStoreBatchTest, RestoreKeepsTheClipsStoredBeforeAFailingClip) {
    // Restore stores from the last clip to the first in slices of one transaction; the
    // failing clip sits in the middle of the second slice.
    constexpr int kClips = 2500;
    constexpr int kFailing = 1300;  // history index; 1,199 clips are restored before it
    BackupService::Payload payload;
    payload.exportedAt = kT0;
    for (int i = 0; i < kClips; ++i) {
        BackupService::ClipDTO dto;
        dto.plainText = QStringLiteral("Eintrag %1").arg(i);
        // Each entry is one second older than the one before, so index 0 is the newest clip and
        // the history runs from newest to oldest.
        dto.createdAt = kT0.addSecs(-i);
        dto.sourceAppName = i == kFailing ? kRefusedApp : QStringLiteral("App");
        payload.history.append(dto);
    }
    // Must not appear in the database once a clip has failed; the last check of this test relies
    // on it.
    payload.boards.append(BackupService::BoardDTO{QStringLiteral("Nie erstellt"),
                                                  QStringLiteral("#000000"), std::nullopt,
                                                  false, {}});

    Store target(cipher);
    // Shares the database with target.clips, so the final check sees what the restore wrote.
    BoardStore boards(target.database, cipher);
    target.execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON clipItem WHEN NEW.sourceAppName = "
        "'Verweigert' BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    EXPECT_THROW(BackupService::restore(payload, target.clips, boards), DatabaseError);

    // Exactly the clips after the failing one in the file (restored before it) are stored.
    EXPECT_EQ(target.clips.clipCount(), kClips - kFailing - 1);
    const QList<ClipItem> newest = target.clips.recent(1);
    ASSERT_EQ(newest.size(), 1);
    // Restoring from the end stops just above index 1300, and a smaller index means a newer clip,
    // so 1301 is the newest one stored.
    EXPECT_EQ(newest.first().plainText, QStringLiteral("Eintrag %1").arg(kFailing + 1));
    // The limit of 2500 cannot cut the expected 1199 hits short, so a match with the row count
    // shows that each stored clip can also be found by search.
    EXPECT_EQ(target.clips.searchClips(QStringLiteral("eintrag"), kClips).size(),
              kClips - kFailing - 1);
    EXPECT_TRUE(boards.boards().isEmpty());
}
