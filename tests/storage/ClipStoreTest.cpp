// Storing, de-duplication, damaged rows and clean-ups of the clip store.
#include "AppDatabase.h"
#include "ClipStore.h"
#include "ContentCipher.h"
#include "DatabaseError.h"

#include <gtest/gtest.h>

namespace {

// Runs a ClipStore against an in-memory database and a throwaway cipher key, both built anew for
// each test by the fixture. Clips go in through the store; results are read back through its lists
// and searches, or straight from the table where the stored form matters. Tests that loop over a
// table of cases empty the store at the start of each round, since a leftover row could match the
// next insert. Clip times are offsets from one fixed moment, so order and expiry don't depend on
// the clock.
const QDateTime kT0(QDate(2025, 3, 1), QTime(17, 4, 9, 120), Qt::UTC);

ClipItem clip(ClipItemKind kind, std::optional<QString> text, qint64 secondsAfterT0 = 0) {
    ClipItem item;
    item.kind = kind;
    item.plainText = std::move(text);
    // Reads item.plainText, not the parameter, which has just been moved from. The size is in
    // UTF-8 bytes, not characters: "später" has 6 characters but counts 7. A clip without text
    // gets 0.
    item.byteSize = item.plainText ? item.plainText->toUtf8().size() : 0;
    item.createdAt = kT0.addSecs(secondsAfterT0);
    return item;
}

ClipItem text(const QString& value, qint64 secondsAfterT0 = 0) {
    return clip(ClipItemKind::text, value, secondsAfterT0);
}

ClipItem image(const QByteArray& bytes, qint64 secondsAfterT0 = 0) {
    ClipItem item = clip(ClipItemKind::image, std::nullopt, secondsAfterT0);
    item.imageData = bytes;
    item.thumbnailData = QByteArray("thumb");
    // Replaces the 0 that clip() set for the missing text. The thumbnail is not counted.
    item.byteSize = bytes.size();
    return item;
}

class ClipStoreTest : public ::testing::Test {
protected:
    AppDatabase database = AppDatabase::inMemory();
    ContentCipher cipher = ContentCipher::ephemeral();
    // Must be declared after the database and the cipher: members are initialized in order of
    // declaration, and the store is built from both.
    ClipStore store{database, cipher};

    qint64 rowCount() { return store.clipCount(); }

    // Writes raw column values, as a damaged or older file would hold them.
    void execute(const QString& sql, const QList<SqlValue>& args = {}) {
        // Goes round the store's methods, so nothing is sealed or hashed on the way. Arguments
        // must already have the form the column holds.
        database.dbQueue().write([&](DatabaseConnection& db) { db.execute(sql, args); });
    }
    SqlValue column(qint64 id, const QString& name) {
        return database.dbQueue().read([&](DatabaseConnection& db) {
            // A placeholder can bind a value but not a column name, so the name is put into the
            // SQL text. Sealed columns come back as sealed bytes, which the caller has to open.
            return db.queryValue(QStringLiteral("SELECT %1 FROM clipItem WHERE id = ?").arg(name),
                                 {id});
        });
    }
};

}  // namespace

// --- De-duplication ----------------------------------------------------------------------

struct DedupCase {
    const char* name;
    ClipItem first;
    ClipItem second;
    // True if the second insert must land in the row of the first, which leaves one row; false
    // means two rows with different ids.
    bool sameRow;
};

// Plain and rich text match once runs of white space are reduced to one space and the ends
// trimmed, while letter case still counts. Links match only character for character. Text of
// nothing but white space has no reduced form, so "  \n" and " \n" stay two clips.
TEST_F(ClipStoreTest, InsertRefreshesAnEqualClipInsteadOfAddingARow) {
    ClipItem rich = clip(ClipItemKind::richText, QStringLiteral("Hallo Welt"));
    rich.rtfData = QByteArray("{\\rtf1 Hallo Welt}");
    const DedupCase cases[] = {
        {"same text", text("Hallo Welt"), text("Hallo Welt", 5), true},
        {"other white space", text("Hallo  Welt"), text("Hallo Welt\n", 5), true},
        {"no-break space and tab", text("Hallo\u00a0\tWelt"), text(" Hallo Welt", 5), true},
        {"other letter case", text("Hallo Welt"), text("hallo welt", 5), false},
        {"text then rich text", text("Hallo Welt"), rich, true},
        {"rich text then text", rich, text("Hallo  Welt", 5), true},
        {"same link", clip(ClipItemKind::url, QStringLiteral("https://a.ch/x")),
         clip(ClipItemKind::url, QStringLiteral("https://a.ch/x"), 5), true},
        {"link with other white space", clip(ClipItemKind::url, QStringLiteral("https://a.ch/x")),
         clip(ClipItemKind::url, QStringLiteral("https://a.ch/x "), 5), false},
        {"text and link of equal text", text("https://a.ch/x"),
         clip(ClipItemKind::url, QStringLiteral("https://a.ch/x"), 5), false},
        {"same image", image("PNG-1"), image("PNG-1", 5), true},
        {"other image", image("PNG-1"), image("PNG-2", 5), false},
        {"white space only, same", text("  \n"), text("  \n", 5), true},
        {"white space only, other", text("  \n"), text(" \n", 5), false},
    };
    for (const DedupCase& c : cases) {
        SCOPED_TRACE(c.name);
        // "Hallo Welt" occurs in several cases; a row left from an earlier one would be refreshed
        // and spoil both the ids and the count.
        store.deleteAll();
        const ClipItem first = store.insert(c.first);
        const ClipItem second = store.insert(c.second);
        EXPECT_EQ(first.id == second.id, c.sameRow);
        EXPECT_EQ(rowCount(), c.sameRow ? 1 : 2);
        if (c.sameRow) {
            // The stored content stays; only time, source and expiry move.
            EXPECT_EQ(second.kind, c.first.kind);
            EXPECT_EQ(second.plainText, c.first.plainText);
            // For "text then rich text" this means the RTF of the second copy is not taken over;
            // in the reverse case the RTF of the first survives a plain copy.
            EXPECT_EQ(second.rtfData, c.first.rtfData);
            EXPECT_EQ(second.createdAt, c.second.createdAt);
        }
    }
}

TEST_F(ClipStoreTest, RefreshTakesTimeSourceAndExpiryAndKeepsPinTitleAndId) {
    ClipItem first = text("Bericht 2025");
    first.sourceAppName = QStringLiteral("Mail");
    first.sourceAppBundleID = QStringLiteral("org.mail");
    first.expiresAt = kT0.addSecs(60);
    const qint64 id = *store.insert(first).id;
    // Puts a newer clip on top, so the last check can pass only if the refresh to second 20 moves
    // the first clip above second 10.
    store.insert(text("Anderes", 10));
    store.setTitle(id, QStringLiteral("Mein Titel"));

    ClipItem again = text("Bericht 2025", 20);
    again.sourceAppName = QStringLiteral("Editor");
    const ClipItem refreshed = store.insert(again);

    EXPECT_EQ(refreshed.id, id);
    EXPECT_EQ(refreshed.createdAt, kT0.addSecs(20));
    EXPECT_EQ(refreshed.sourceAppName, QStringLiteral("Editor"));
    // The fresh copy has no bundle ID, and that absence is taken over too. Otherwise the row would
    // pair the name "Editor" with the ID of "Mail".
    EXPECT_EQ(refreshed.sourceAppBundleID, std::nullopt);
    EXPECT_EQ(refreshed.expiresAt, std::nullopt);
    EXPECT_EQ(refreshed.customTitle, QStringLiteral("Mein Titel"));
    EXPECT_EQ(store.recent(1).value(0).id, id);  // newest again
}

TEST_F(ClipStoreTest, PinnedClipStaysPinnedAndGetsNoExpiryFromAFreshCopy) {
    const qint64 id = *store.insert(text("123456")).id;
    store.togglePin(id);

    ClipItem sensitive = text("123456", 30);
    sensitive.expiresAt = kT0.addSecs(90);  // one-time code or forgetful mode
    const ClipItem refreshed = store.insert(sensitive);

    EXPECT_TRUE(refreshed.isPinned);
    EXPECT_EQ(refreshed.expiresAt, std::nullopt);
    // Reads the row itself, as the returned item alone wouldn't show what was written.
    EXPECT_TRUE(column(id, QStringLiteral("expiresAt")).isNull());
    // An hour is well past the 90 seconds of the copy, so an expiry that had slipped into the row
    // would delete the pinned clip here.
    EXPECT_EQ(store.deleteExpired(kT0.addSecs(3600)), 0);
    EXPECT_EQ(rowCount(), 1);

    // An unpinned row does take the expiry.
    store.insert(text("654321"));
    ClipItem other = text("654321", 30);
    other.expiresAt = kT0.addSecs(90);
    EXPECT_EQ(store.insert(other).expiresAt, kT0.addSecs(90));
}

TEST_F(ClipStoreTest, ReinsertedClipWithoutIdBecomesANewRowWithItsOwnFields) {
    ClipItem original = text("Notiz");
    original.customTitle = QStringLiteral("Titel");
    original.isPinned = true;
    const ClipItem stored = store.insert(original);
    store.remove(*stored.id);

    ClipItem undo = stored;
    // With the id cleared the store assigns a new one. The removed id must not come back, even
    // though the table is empty by now.
    undo.id.reset();
    const ClipItem back = store.insert(undo);
    EXPECT_NE(back.id, stored.id);
    EXPECT_TRUE(back.isPinned);
    EXPECT_EQ(back.customTitle, QStringLiteral("Titel"));
    EXPECT_EQ(back.createdAt, stored.createdAt);
}

TEST_F(ClipStoreTest, InsertUnderAnIdOfAnotherRowFailsAndWritesNothing) {
    const qint64 id = *store.insert(text("eins")).id;
    ClipItem clash = text("zwei");
    clash.id = id;
    EXPECT_THROW(store.insert(clash), DatabaseError);
    EXPECT_EQ(rowCount(), 1);
    // The row count alone wouldn't reveal that "zwei" had overwritten the text of "eins"; the
    // search does.
    EXPECT_EQ(store.searchClips(QStringLiteral("zwei"), 10).size(), 0);
}

TEST_F(ClipStoreTest, RecentListsPinnedFirstThroughEveryPinChange) {
    auto texts = [&](int limit) {
        QStringList result;
        // Dereferences the text without a check, so this helper fits only tests that store nothing
        // but text clips.
        for (const ClipItem& item : store.recent(limit)) result.append(*item.plainText);
        return result;
    };
    const qint64 a = *store.insert(text("a", 0)).id;
    store.insert(text("b", 10));
    store.insert(text("c", 20));
    EXPECT_EQ(texts(2), QStringList({"c", "b"}));

    store.togglePin(a);
    // The pinned clip uses up one place of the limit: "a" is the oldest but comes first, "c"
    // follows and "b" drops out.
    EXPECT_EQ(texts(2), QStringList({"a", "c"}));
    ClipItem restored = text("d", 5);  // undo of a deleted pinned clip
    restored.isPinned = true;
    // Here the pin arrives with the insert and not through togglePin, so the store has to take
    // notice of it on this path as well. Among pinned clips the newer leads: "d" at second 5
    // stands before "a" at second 0.
    const qint64 d = *store.insert(restored).id;
    EXPECT_EQ(texts(3), QStringList({"d", "a", "c"}));
    store.remove(d);
    store.togglePin(a);
    EXPECT_EQ(texts(5), QStringList({"c", "b", "a"}));

    store.deleteAll();
    // deleteAll has just removed the pinned rows too; a pinned insert into the emptied store must
    // again be listed ahead of the newer "e".
    store.insert(restored);
    store.insert(text("e", 30));
    EXPECT_EQ(texts(5), QStringList({"d", "e"}));
    // A second store on the same file starts without knowledge and reads the pins itself.
    ClipStore other(database, cipher);
    EXPECT_EQ(texts(5), QStringList({"d", "e"}));
    EXPECT_EQ(other.recent(5).first().plainText, QStringLiteral("d"));
}

// --- Record mapping ----------------------------------------------------------------------

TEST_F(ClipStoreTest, RecordHoldsSealedColumnsAndReadsBack) {
    ClipItem files = clip(ClipItemKind::file, QStringLiteral("/home/a/B.pdf\n/home/a/C"));
    files.fileURLs = {QStringLiteral("/home/a/B.pdf"), QStringLiteral("/home/a/C")};
    // An empty title and an empty recognised text are treated differently: the title is stored as
    // no value, while the text is sealed as an empty one. The latter has to stay distinct from a
    // missing text, because setting an empty text takes an image off the list of OCR candidates.
    files.customTitle = QString();
    files.ocrText = QString();
    const ClipItemRecord record = store.makeRecord(files);
    EXPECT_FALSE(record.encTitle.has_value());
    ASSERT_TRUE(record.encOcrText.has_value());
    // The text contributes no bytes, so all 28 are what sealing adds.
    EXPECT_EQ(record.encOcrText->size(), 28);  // an empty text is still sealed
    // Compares the stored JSON byte for byte, escaped slashes included, so a change of format
    // shows up even if the list would still read back equal.
    EXPECT_EQ(cipher.open(*record.encFileURLs),
              QByteArray(R"(["\/home\/a\/B.pdf","\/home\/a\/C"])"));
    EXPECT_EQ(record.encPlainText->indexOf("home"), -1);  // no clear text

    const ClipItem back = store.makeItem(record);
    EXPECT_EQ(back.fileURLs, files.fileURLs);
    EXPECT_EQ(back.customTitle, std::nullopt);
    // An optional without a value would not equal QString(), so this also proves that the empty
    // text came back as present.
    EXPECT_EQ(back.ocrText, QString());

    ClipItemRecord plain = store.makeRecord(text("x"));
    EXPECT_FALSE(plain.encFileURLs.has_value());
    EXPECT_TRUE(store.makeItem(plain).fileURLs.isEmpty());
    plain.kind = QStringLiteral("html");
    // An unknown kind is read as text instead of making the row unreadable.
    EXPECT_EQ(store.makeItem(plain).kind, ClipItemKind::text);
    // Sealed with the right key, so it opens without trouble; the error must come from the 3,
    // which is not a string in a list of paths.
    plain.encFileURLs = cipher.seal("[\"/a\",3]");
    EXPECT_THROW(store.makeItem(plain), DatabaseError);
}

TEST_F(ClipStoreTest, HashesAreKeyedHexAndFollowTheirRules) {
    const QString hash = store.contentHash(text("abc"));
    EXPECT_EQ(hash.size(), 64);
    EXPECT_EQ(hash, hash.toLower());
    // The hashed bytes are the name of the kind followed directly by the content. That prefix
    // keeps a text and a link with equal characters apart. The digest has 32 bytes, hence 64 hex
    // digits.
    EXPECT_EQ(hash, cipher.hmacSHA256Hex(QByteArrayView("textabc")));
    // The outer white space goes and " \t " between the letters becomes one space, leaving "a b".
    // The "norm:" prefix gives these hashes an input form of their own.
    EXPECT_EQ(store.normalizedHash(text(" a \t b\n")),
              cipher.hmacSHA256Hex(QByteArrayView("norm:a b")));
    // Without a normalized hash, blank texts can't all count as copies of one another. Links have
    // none either, so they are compared exactly.
    EXPECT_EQ(store.normalizedHash(text(" \n ")), std::nullopt);
    EXPECT_EQ(store.normalizedHash(clip(ClipItemKind::url, QStringLiteral("a"))), std::nullopt);
    ClipStore otherKey(database, ContentCipher::ephemeral());
    EXPECT_NE(otherKey.contentHash(text("abc")), hash);
}

// --- Damaged rows ------------------------------------------------------------------------

TEST_F(ClipStoreTest, DamagedRowIsSkippedReportedOnceAndNeverDeleted) {
    store.insert(text("alt eins", 0));
    const qint64 damaged = *store.insert(text("kaputt zwei", 10)).id;
    store.insert(text("neu drei", 20));
    QByteArray box = column(damaged, QStringLiteral("encPlainText")).toBlob();
    // Flips a single bit, which is enough for the box to fail to open. Index 20 exists in any
    // case, as even an empty text seals to 28 bytes.
    box[20] = char(box[20] ^ 0x01);
    execute(QStringLiteral("UPDATE clipItem SET encPlainText = ? WHERE id = ?"), {box, damaged});

    testing::internal::CaptureStderr();
    // The damaged clip is second by time. Applying the limit before skipping it would return only
    // "neu drei".
    const QList<ClipItem> firstTwo = store.recent(2);
    const QList<ClipItem> all = store.recent(10);
    const QList<ClipItem> found = store.searchClips(QStringLiteral("zwei"), 10);
    // Both readable texts contain an "e", so the search has to walk past the damaged row and still
    // find two.
    const QList<ClipItem> others = store.searchClips(QStringLiteral("e"), 10);
    const std::string log = testing::internal::GetCapturedStderr();

    // The gap the damaged row leaves is filled from further down the list.
    ASSERT_EQ(firstTwo.size(), 2);
    EXPECT_EQ(firstTwo[0].plainText, QStringLiteral("neu drei"));
    EXPECT_EQ(firstTwo[1].plainText, QStringLiteral("alt eins"));
    EXPECT_EQ(all.size(), 2);
    EXPECT_TRUE(found.isEmpty());
    EXPECT_EQ(others.size(), 2);
    const std::string line = "Tavrin: Clip " + std::to_string(damaged) + " ";
    EXPECT_EQ(log.find(line), 0u) << log;
    // Starts at 1 to pass over the hit at position 0. The capture spans two lists and two
    // searches, so the report must not be repeated by any of them.
    EXPECT_EQ(log.find(line, 1), std::string::npos) << "reported more than once: " << log;
    EXPECT_EQ(rowCount(), 3);
}

TEST_F(ClipStoreTest, RowSealedWithAnotherKeyIsSkippedInListsAndNamedClips) {
    // Same database but a different key: the rows share one table, yet neither store can open what
    // the other sealed.
    ClipStore foreign(database, ContentCipher::ephemeral());
    const qint64 id = *foreign.insert(text("fremd")).id;
    foreign.setTitle(id, QStringLiteral("Fremder Titel"));
    const qint64 own = *store.insert(text("eigen", 5)).id;
    store.setTitle(own, QStringLiteral("Eigener Titel"));

    // Keeps the reports about the foreign row out of the test output; the captured text is
    // dropped.
    testing::internal::CaptureStderr();
    EXPECT_EQ(store.recent(10).size(), 1);
    const auto named = store.namedClips(10);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(named[0].first, QStringLiteral("Eigener Titel"));
    EXPECT_EQ(rowCount(), 2);
}

// --- Clean-ups ---------------------------------------------------------------------------

TEST_F(ClipStoreTest, DeleteExpiredRemovesDueClipsPinnedIncluded) {
    ClipItem due = text("jetzt fällig");
    // Equal to the time passed to deleteExpired, which counts as due. The clip after it expires
    // one second later and stays.
    due.expiresAt = kT0;
    ClipItem later = text("später", 1);
    later.expiresAt = kT0.addSecs(1);
    ClipItem pinnedDue = text("angeheftet", 2);
    pinnedDue.expiresAt = kT0.addSecs(-5);
    ClipItem kept = text("behalten", 3);
    // As overdue as the pinned clip above. A pin doesn't save a clip from its expiry; the call to
    // keep() does.
    kept.expiresAt = kT0.addSecs(-5);
    store.insert(due);
    store.insert(later);
    const qint64 pinnedID = *store.insert(pinnedDue).id;
    store.togglePin(pinnedID);  // pinning after the fact keeps the expiry it had
    const qint64 keptID = *store.insert(kept).id;
    store.keep(keptID);

    EXPECT_EQ(store.deleteExpired(kT0), 2);
    QStringList left;
    for (const ClipItem& item : store.recent(10)) left.append(*item.plainText);
    EXPECT_EQ(left, QStringList({QStringLiteral("behalten"), QStringLiteral("später")}));
    EXPECT_EQ(store.deleteExpired(kT0), 0);
}

struct PruneCase {
    const char* name;
    // Counts unpinned clips only: with 3, both pinned clips stay beside the three newest others. 0
    // switches the limit off.
    int maxItems;
    // Measured back from the time given to prune, to the second. 0 switches the limit off.
    int retentionDays;
    QStringList expected;  // remaining texts in list order
    int deleted;
};

TEST_F(ClipStoreTest, PruneByAgeAndCountLeavesPinnedClips) {
    const QDateTime now = kT0.addDays(10);
    const PruneCase cases[] = {
        {"by count", 3, 0, {"p1", "p2", "u5", "u4", "u3"}, 2},
        {"by age", 0, 1, {"p1", "p2", "u5", "u4"}, 3},
        {"both", 1, 1, {"p1", "p2", "u5"}, 4},
        {"off", 0, 0, {"p1", "p2", "u5", "u4", "u3", "u2", "u1"}, 0},
    };
    for (const PruneCase& c : cases) {
        SCOPED_TRACE(c.name);
        store.deleteAll();
        // u4 is 86,399 s old and stays with one day of retention; u3 is 86,401 s old.
        const qint64 ages[] = {5 * 86400, 3 * 86400, 86401, 86399, 60};
        for (int i = 0; i < 5; ++i) {
            ClipItem item = text(QStringLiteral("u%1").arg(i + 1));
            item.createdAt = now.addSecs(-ages[i]);
            store.insert(item);
        }
        for (int i = 0; i < 2; ++i) {
            ClipItem item = text(QStringLiteral("p%1").arg(i + 1));
            // 30 and 31 days old, far beyond the retention tested, so only the pin can keep these
            // two.
            item.createdAt = now.addDays(-30 - i);
            store.togglePin(*store.insert(item).id);
        }
        EXPECT_EQ(store.prune(c.maxItems, c.retentionDays, now), c.deleted);
        QStringList left;
        for (const ClipItem& item : store.recent(20)) left.append(*item.plainText);
        EXPECT_EQ(left, c.expected);
    }
}

TEST_F(ClipStoreTest, RemoveDuplicatesKeepsPinnedThenTitledThenNewest) {
    struct Case {
        const char* name;
        bool pinOlder;
        bool titleOlder;
        QString survivor;
    };
    const Case cases[] = {
        {"newest wins", false, false, QStringLiteral("a b")},
        {"titled wins over newer", false, true, QStringLiteral("a  b")},
        {"pinned wins", true, false, QStringLiteral("a  b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.deleteAll();
        // Rows from before normalized hashes: the second copy does not find the first.
        const qint64 older = *store.insert(text("a  b", 0)).id;
        // Only the older row exists at this point. With its normalized hash gone, and "a  b"
        // differing from "a b" in the exact text, the next insert finds no match and adds a row.
        execute(QStringLiteral("UPDATE clipItem SET normalizedHash = NULL"));
        const qint64 newer = *store.insert(text("a b", 10)).id;
        ASSERT_NE(older, newer);
        store.insert(image("same", 1));
        // Images that differ and have no text: they must not be grouped as duplicates merely
        // because neither has a text to compare.
        store.insert(image("same!", 2));
        store.insert(text("allein", 3));
        if (c.pinOlder) store.togglePin(older);
        if (c.titleOlder) store.setTitle(older, QStringLiteral("Titel"));

        // Fills in the one hash cleared above; 1 also shows that the images are not counted. It
        // runs before the duplicates are removed so that both copies carry the same normalized
        // hash by then.
        EXPECT_EQ(store.backfillNormalizedHashes(), 1);
        EXPECT_EQ(store.backfillNormalizedHashes(), 0);
        EXPECT_EQ(store.removeDuplicates(), 1);
        EXPECT_EQ(rowCount(), 4);  // images and the single text stay
        // Neither "allein" nor the images match "b", so the single hit is whichever copy survived.
        const QList<ClipItem> found = store.searchClips(QStringLiteral("b"), 10);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].plainText, c.survivor);
        EXPECT_EQ(store.removeDuplicates(), 0);
    }
}

TEST_F(ClipStoreTest, TitleAndFiguresAndImages) {
    const qint64 id = *store.insert(text("Inhalt")).id;
    // A title of one space is stored as it is; only an empty one clears the column.
    store.setTitle(id, QStringLiteral(" "));
    EXPECT_FALSE(column(id, QStringLiteral("encTitle")).isNull());
    store.setTitle(id, QString());
    EXPECT_TRUE(column(id, QStringLiteral("encTitle")).isNull());

    const ClipItem picture = store.insert(image("PNGDATA", 5));
    EXPECT_EQ(store.recent(1)[0].imageData, std::nullopt);  // lists carry no full image
    EXPECT_EQ(store.recent(1)[0].thumbnailData, QByteArray("thumb"));
    EXPECT_EQ(store.fullImageData(*picture.id), QByteArray("PNGDATA"));
    EXPECT_EQ(store.fullImageData(id), std::nullopt);
    EXPECT_EQ(store.clipCount(), 2);
    // 6 bytes for "Inhalt" and 7 for "PNGDATA"; the 5 bytes of the thumbnail are left out.
    EXPECT_EQ(store.totalByteSize(), 6 + 7);

    EXPECT_EQ(store.ocrCandidateIDs(), QList<qint64>({*picture.id}));
    // An empty result still marks the image as done. Otherwise a picture without any text would be
    // offered for recognition again and again.
    store.setOCRText(*picture.id, QString());
    EXPECT_TRUE(store.ocrCandidateIDs().isEmpty());
}

TEST_F(ClipStoreTest, ThumbnailBackfillUsesTheInjectedMaker) {
    int calls = 0;
    ClipStore withMaker(database, cipher, [&](const QByteArray& bytes, int maxSide) {
        ++calls;
        EXPECT_EQ(maxSide, 320);
        // No value stands for an image that can't be scaled. The "jpeg:" prefix makes the maker's
        // output recognisable in the stored column.
        return bytes == "bad" ? std::nullopt : std::optional<QByteArray>("jpeg:" + bytes);
    });
    ClipItem good = image("good");
    good.thumbnailData.reset();
    ClipItem bad = image("bad", 1);
    bad.thumbnailData.reset();
    const qint64 goodID = *withMaker.insert(good).id;
    withMaker.insert(bad);
    withMaker.insert(image("has", 2));

    withMaker.backfillThumbnails();
    // One call each for "good" and "bad"; "has" came with a thumbnail and is passed over. The
    // failure of "bad" raises no error.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(cipher.open(column(goodID, QStringLiteral("encThumbnail")).toBlob()),
              QByteArray("jpeg:good"));
    // "bad" still lacks a thumbnail, so there is work left, but this store was built without a
    // maker and has to cope with that.
    store.backfillThumbnails();  // no maker: nothing happens
}
