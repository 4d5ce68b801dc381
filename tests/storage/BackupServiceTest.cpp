// Backup and board export against the stores: what goes into the payload, what a restore
// writes back and in which order, and what a bad file leaves behind (nothing).
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "AppDatabase.h"
#include "BackupError.h"
#include "BackupService.h"
#include "BoardStore.h"
#include "ClipStore.h"
#include "ContentCipher.h"

namespace {

const QString kPassphrase = QStringLiteral("lange genug");
// The 120 ms are there on purpose: tests compare createdAt exactly after a round trip, so a file
// format that cut times to whole seconds would fail them.
const QDateTime kT0(QDate(2025, 3, 1), QTime(17, 4, 9, 120), Qt::UTC);

// Thumbnails without an image library: "thumb:" + the image bytes; "kaputt" does not decode.
std::optional<QByteArray> fakeThumbnail(const QByteArray& image, int maxPixelSize) {
    // Checked on each call, whether a store or the restore asks for the thumbnail. EXPECT does not
    // stop the function, so a wrong size is reported and the test still runs on.
    EXPECT_EQ(maxPixelSize, 320);
    if (image == "kaputt") return std::nullopt;
    return QByteArray("thumb:") + image;
}

// A negative offset makes the clip older than kT0. The size is counted in UTF-8 bytes, so umlauts
// count twice; id and content hash stay unset.
ClipItem textClip(const QString& text, qint64 secondsAfterT0 = 0) {
    ClipItem item;
    item.kind = ClipItemKind::text;
    item.plainText = text;
    item.byteSize = text.toUtf8().size();
    item.createdAt = kT0.addSecs(secondsAfterT0);
    return item;
}

ClipItem imageClip(const QByteArray& bytes, qint64 secondsAfterT0 = 0) {
    ClipItem item;
    item.kind = ClipItemKind::image;
    item.imageData = bytes;
    // A marker that differs from anything fakeThumbnail returns. Finding "thumb:..." after a
    // restore therefore proves that the thumbnail was made anew from the image bytes.
    item.thumbnailData = QByteArray("old thumbnail");
    item.byteSize = bytes.size();
    item.createdAt = kT0.addSecs(secondsAfterT0);
    return item;
}

// One database with its two stores.
struct Stores {
    explicit Stores(const ContentCipher& cipher)
        : clips(database, cipher, fakeThumbnail), boards(database, cipher, fakeThumbnail) {}

    // Runs raw SQL past the stores. Tests use it to put a row into a state the stores' own calls
    // would not produce, or to make a later insert fail.
    void execute(const QString& sql, const QList<SqlValue>& args = {}) {
        database.dbQueue().write([&](DatabaseConnection& db) { db.execute(sql, args); });
    }

    // Must stay declared before the two stores: members are constructed in declaration order, and
    // both stores are built from this database.
    AppDatabase database = AppDatabase::inMemory();
    ClipStore clips;
    BoardStore boards;
};

// GoogleTest builds a new fixture for each test, so every test starts with a new key and two empty
// databases. Data goes from source to target only through a payload. The cipher has to stay the
// first member because both Stores are constructed with it.
class BackupServiceTest : public ::testing::Test {
protected:
    // Both databases share the key, so their content hashes can be compared.
    ContentCipher cipher = ContentCipher::ephemeral();
    Stores source{cipher};
    Stores target{cipher};

    // Export, seal, open and restore, as the settings window's export and import do.
    void backupAndRestore() {
        const BackupService::Export exported =
            BackupService::makeFullPayload(source.clips, source.boards);
        // Sealing to bytes and opening them again means that the target sees only what the file
        // format carries, not the objects read from the source.
        const QByteArray file = BackupService::encrypt(exported.payload, kPassphrase);
        BackupService::restore(BackupService::decrypt(file, kPassphrase), target.clips,
                               target.boards, fakeThumbnail);
    }
};

// A clip without plain text, such as an image, shows up as "-", so it keeps its place when two
// lists are compared.
QStringList texts(const QList<ClipItem>& clips) {
    QStringList out;
    for (const ClipItem& clip : clips) out.append(clip.plainText.value_or(QStringLiteral("-")));
    return out;
}

// Gives one "title|text" string per item in list order. A missing title leaves the part before the
// bar empty, as in "|oben", so a missing and an empty title look the same here.
QStringList itemTexts(BoardStore& store, qint64 boardID) {
    QStringList out;
    for (const BoardItem& item : store.items(boardID)) {
        out.append(item.title.value_or(QString()) + QLatin1Char('|') +
                   item.content.plainText.value_or(QString()));
    }
    return out;
}

}  // namespace

// --- Full backup -------------------------------------------------------------------------

TEST_F(BackupServiceTest, FullBackupRestoresHistoryAndBoardsInOrder) {
    // Equal creation times make the list order depend on the order of the inserts.
    source.clips.insert(textClip(QStringLiteral("drei"), -10));
    source.clips.insert(textClip(QStringLiteral("zwei")));
    source.clips.insert(textClip(QStringLiteral("eins")));
    // The oldest clip of all, so that only its pin can bring it to the head of the list.
    ClipItem pinned = textClip(QStringLiteral("angeheftet"), -100);
    pinned.isPinned = true;
    pinned.sourceAppBundleID = QStringLiteral("org.gnome.gedit");
    pinned.sourceAppName = QStringLiteral("Texteditor");
    source.clips.insert(pinned);
    ClipItem expiring = textClip(QStringLiteral("123456"), -5);
    expiring.expiresAt = kT0.addSecs(60);
    expiring.customTitle = QStringLiteral("Code");
    source.clips.insert(expiring);

    const Board work = source.boards.createBoard(
        QStringLiteral("Arbeit"), QStringLiteral("#42A5F5"), QStringLiteral("briefcase"), false);
    const Board secret = source.boards.createBoard(QStringLiteral("Geheim"),
                                                   QStringLiteral("#EF5350"), std::nullopt, true);
    // Each new item goes to the top of its board, so adding "unten", "mitte", "oben" lists "oben"
    // first. A restore that added the items in list order would turn the board upside down.
    source.boards.addTextItem(QStringLiteral("unten"), std::nullopt, *work.id);
    source.boards.addTextItem(QStringLiteral("mitte"), QStringLiteral("Mitte"), *work.id);
    source.boards.addTextItem(QStringLiteral("oben"), std::nullopt, *work.id);
    source.boards.addTextItem(QStringLiteral("PIN 0000"), QStringLiteral("Bank"), *secret.id);

    backupAndRestore();

    const QList<ClipItem> restored = target.clips.recent(100);
    EXPECT_EQ(texts(restored), texts(source.clips.recent(100)));
    // The pinned clip leads, then newest first: "eins" and "zwei" at 0 s, "123456" at -5 s, "drei"
    // at -10 s. On the tie the later insert comes first, so the restore has to write the history
    // from oldest to newest; writing it in list order would give "zwei" before "eins".
    EXPECT_EQ(texts(restored), (QStringList{QStringLiteral("angeheftet"), QStringLiteral("eins"),
                                            QStringLiteral("zwei"), QStringLiteral("123456"),
                                            QStringLiteral("drei")}));
    EXPECT_TRUE(restored[0].isPinned);
    EXPECT_EQ(restored[0].createdAt, kT0.addSecs(-100));
    EXPECT_EQ(restored[0].sourceAppName, QStringLiteral("Texteditor"));
    // Expiry and custom titles are not carried: a one-time code no longer expires.
    EXPECT_FALSE(restored[3].expiresAt.has_value());
    EXPECT_FALSE(restored[3].customTitle.has_value());

    const QList<Board> boards = target.boards.boards();
    ASSERT_EQ(boards.size(), 2);
    EXPECT_EQ(boards[0].name, QStringLiteral("Arbeit"));
    EXPECT_EQ(boards[0].symbolName, QStringLiteral("briefcase"));
    EXPECT_FALSE(boards[0].isProtected);
    EXPECT_EQ(boards[1].name, QStringLiteral("Geheim"));
    EXPECT_TRUE(boards[1].isProtected) << "a full backup keeps the protection";
    EXPECT_EQ(itemTexts(target.boards, *boards[0].id),
              (QStringList{QStringLiteral("|oben"), QStringLiteral("Mitte|mitte"),
                           QStringLiteral("|unten")}));
    EXPECT_EQ(itemTexts(target.boards, *boards[1].id),
              QStringList{QStringLiteral("Bank|PIN 0000")});
}

TEST_F(BackupServiceTest, ImagesTravelWholeAndGetNewThumbnails) {
    source.clips.insert(imageClip("PNG-Verlauf"));
    const Board board = source.boards.createBoard(QStringLiteral("Bilder"),
                                                  QStringLiteral("#000000"), std::nullopt, false);
    source.boards.insertItemAtTop(imageClip("PNG-Board"), *board.id, QStringLiteral("Logo"));
    // Inserted last and so at the top: this image is items[0] below, and "PNG-Board" is items[1].
    source.boards.insertItemAtTop(imageClip("kaputt"), *board.id);

    const BackupService::Export exported =
        BackupService::makeFullPayload(source.clips, source.boards);
    // The "kaputt" image is not counted. Its bytes can be opened and are carried; only making a
    // thumbnail from them fails.
    EXPECT_EQ(exported.imagesLeftOut, 0);
    EXPECT_EQ(exported.payload.history[0].imageData, QByteArray("PNG-Verlauf"));

    // The payload goes straight into the restore here, without being sealed and opened, so this
    // test is about the image handling alone.
    BackupService::restore(exported.payload, target.clips, target.boards, fakeThumbnail);

    const QList<ClipItem> clips = target.clips.recent(10);
    ASSERT_EQ(clips.size(), 1);
    EXPECT_EQ(clips[0].thumbnailData, QByteArray("thumb:PNG-Verlauf"));
    // The length of "PNG-Verlauf" in bytes; the thumbnail does not count towards the size.
    EXPECT_EQ(clips[0].byteSize, 11);
    // The whole image is fetched by id, apart from the list, and must be the original bytes rather
    // than the thumbnail.
    EXPECT_EQ(target.clips.fullImageData(*clips[0].id), QByteArray("PNG-Verlauf"));
    const QList<BoardItem> items = target.boards.items(*target.boards.boards()[0].id);
    ASSERT_EQ(items.size(), 2);
    // An image that yields no thumbnail is still restored as an item. The "old thumbnail" from
    // imageClip must not come back in its place.
    EXPECT_FALSE(items[0].content.thumbnailData.has_value()) << "undecodable image";
    EXPECT_EQ(items[1].content.thumbnailData, QByteArray("thumb:PNG-Board"));
    EXPECT_EQ(target.boards.fullImageData(*items[1].id), QByteArray("PNG-Board"));
}

TEST_F(BackupServiceTest, WhatCannotBeOpenedIsLeftOutAndCounted) {
    // The insert returns the stored clip with its id, which the UPDATE statements below need to
    // hit exactly this row.
    const ClipItem image = source.clips.insert(imageClip("PNG"));
    const ClipItem damaged = source.clips.insert(textClip(QStringLiteral("beschädigt")));
    source.clips.insert(textClip(QStringLiteral("gut")));
    const Board board = source.boards.createBoard(QStringLiteral("B"), QStringLiteral("#000000"),
                                                  std::nullopt, false);
    const BoardItem item = source.boards.insertItemAtTop(imageClip("PNG2"), *board.id);
    // Sealed boxes that do not authenticate under the key.
    const QByteArray garbage(40, 'x');
    // Three kinds of damage follow: the image of a history clip, the text of a history clip and
    // the image of a board item. The rows themselves stay in place, so the export meets them while
    // reading.
    source.execute(QStringLiteral("UPDATE clipItem SET encImageData = ? WHERE id = ?"),
                   {garbage, *image.id});
    source.execute(QStringLiteral("UPDATE clipItem SET encPlainText = ? WHERE id = ?"),
                   {garbage, *damaged.id});
    source.execute(QStringLiteral("UPDATE boardItem SET encImageData = ? WHERE id = ?"),
                   {garbage, *item.id});

    const BackupService::Export exported =
        BackupService::makeFullPayload(source.clips, source.boards);

    // Only "beschädigt" is dropped as a whole, because its text cannot be opened. The two damaged
    // images, one in the history and one on the board, are counted separately, and their clips
    // stay in the payload.
    EXPECT_EQ(exported.clipsLeftOut, 1);
    EXPECT_EQ(exported.imagesLeftOut, 2);
    ASSERT_EQ(exported.payload.history.size(), 2);
    // All three clips share one time, so the last insert comes first. With "beschädigt" gone the
    // history is "gut" at index 0 and the image clip at index 1.
    EXPECT_FALSE(exported.payload.history[1].imageData.has_value());
    EXPECT_FALSE(exported.payload.boards[0].items[0].clip.imageData.has_value());

    // Restored without image and without thumbnail.
    BackupService::restore(exported.payload, target.clips, target.boards, fakeThumbnail);
    const QList<ClipItem> clips = target.clips.recent(10);
    ASSERT_EQ(clips.size(), 2);
    // The clip keeps its kind although nothing is left to show, so readers of the history have to
    // cope with an image clip that has neither image nor thumbnail.
    EXPECT_EQ(clips[1].kind, ClipItemKind::image);
    EXPECT_FALSE(clips[1].thumbnailData.has_value());
    EXPECT_FALSE(target.clips.fullImageData(*clips[1].id).has_value());
}

TEST_F(BackupServiceTest, RestoringIntoTheSameHistoryAddsNoDuplicatesButBoardsTwice) {
    ClipItem pinned = textClip(QStringLiteral("Hallo"), -50);
    pinned.isPinned = true;
    source.clips.insert(pinned);
    source.clips.insert(textClip(QStringLiteral("Welt"), -40));
    source.boards.createBoard(QStringLiteral("A"), QStringLiteral("#000000"), std::nullopt, false);

    BackupService::Payload payload =
        BackupService::makeFullPayload(source.clips, source.boards).payload;
    // The target already holds "Hallo", unpinned and older; the file's time wins, the row's
    // pin stays.
    const ClipItem existing = target.clips.insert(textClip(QStringLiteral("Hallo"), -500));
    // The second run meets its own rows from the first. "Welt" is inserted once and then
    // recognised, while "Hallo" is recognised both times, which leaves two clips.
    BackupService::restore(payload, target.clips, target.boards);
    BackupService::restore(payload, target.clips, target.boards);

    EXPECT_EQ(target.clips.clipCount(), 2);
    const QList<ClipItem> clips = target.clips.recent(10);
    // Looked up by text because "Hallo" is not at the head of the list: it is at -50 s and
    // unpinned, and "Welt" at -40 s is newer.
    const auto hallo = std::find_if(clips.begin(), clips.end(), [](const ClipItem& c) {
        return c.plainText == QStringLiteral("Hallo");
    });
    ASSERT_NE(hallo, clips.end());
    // The same id shows that the existing row was updated, not deleted and inserted again, so an
    // id held elsewhere still points to the clip.
    EXPECT_EQ(hallo->id, existing.id);
    EXPECT_EQ(hallo->createdAt, kT0.addSecs(-50));
    EXPECT_FALSE(hallo->isPinned);
    // Boards are not matched by name or content: each restore creates board "A" once more.
    EXPECT_EQ(target.boards.boards().size(), 2);
}

// --- Board export ------------------------------------------------------------------------

TEST_F(BackupServiceTest, BoardExportCarriesOneBoardUnprotectedAndNoHistory) {
    // This clip and the board "Andere" are bait: neither may turn up in the export of "Geheim".
    source.clips.insert(textClip(QStringLiteral("Verlauf")));
    source.boards.createBoard(QStringLiteral("Andere"), QStringLiteral("#111111"), std::nullopt,
                              false);
    const Board secret = source.boards.createBoard(
        QStringLiteral("Geheim"), QStringLiteral("#EF5350"), QStringLiteral("lock"), true);
    source.boards.addTextItem(QStringLiteral("zweites"), std::nullopt, *secret.id);
    source.boards.addTextItem(QStringLiteral("erstes"), QStringLiteral("Titel"), *secret.id);

    const BackupService::Payload payload =
        BackupService::makeBoardPayload(*secret.id, source.boards).payload;
    EXPECT_TRUE(payload.history.isEmpty());
    ASSERT_EQ(payload.boards.size(), 1);
    EXPECT_EQ(payload.boards[0].name, QStringLiteral("Geheim"));
    // The protection is already dropped in the payload, before the file is written. The source
    // board is protected, so the flag cannot simply have been false all along.
    EXPECT_FALSE(payload.boards[0].isProtected);

    const QByteArray file = BackupService::encrypt(payload, kPassphrase);
    BackupService::restore(BackupService::decrypt(file, kPassphrase), target.clips, target.boards);
    EXPECT_EQ(target.clips.clipCount(), 0);
    const QList<Board> boards = target.boards.boards();
    ASSERT_EQ(boards.size(), 1);
    EXPECT_FALSE(boards[0].isProtected);
    EXPECT_EQ(boards[0].symbolName, QStringLiteral("lock"));
    EXPECT_EQ(itemTexts(target.boards, *boards[0].id),
              (QStringList{QStringLiteral("Titel|erstes"), QStringLiteral("|zweites")}));
}

TEST_F(BackupServiceTest, ExportOfAMissingBoardIsAnEmptyFileThatChangesNothing) {
    // No board was created in the source, so no id can match. The export answers with an empty
    // payload instead of throwing.
    const BackupService::Payload payload =
        BackupService::makeBoardPayload(4711, source.boards).payload;
    EXPECT_TRUE(payload.boards.isEmpty());
    EXPECT_TRUE(payload.history.isEmpty());

    target.clips.insert(textClip(QStringLiteral("bleibt")));
    // An empty payload can still be sealed and opened. Restoring only adds to the stores and does
    // not clear them first, so "bleibt" survives.
    BackupService::restore(
        BackupService::decrypt(BackupService::encrypt(payload, kPassphrase), kPassphrase),
        target.clips, target.boards);
    EXPECT_EQ(target.clips.clipCount(), 1);
    EXPECT_TRUE(target.boards.boards().isEmpty());
}

// --- Reading a clip object ---------------------------------------------------------------

TEST(BackupMakeClipItemTest, ClipObjectBecomesAFreshClip) {
    BackupService::ClipDTO dto;
    dto.kind = ClipItemKind::richText;
    dto.plainText = QStringLiteral("Grüße");
    dto.rtfData = QByteArray("{\\rtf1}");
    dto.createdAt = kT0;
    dto.isPinned = true;
    dto.fileURLs = {QStringLiteral("/tmp/a")};

    const ClipItem item = BackupService::makeClipItem(dto, fakeThumbnail);
    // A clip read from a file has no id, so it cannot pose as a row that already exists in the
    // target.
    EXPECT_FALSE(item.id.has_value());
    EXPECT_EQ(item.kind, ClipItemKind::richText);
    // "Grüße" has 5 characters, but ü and ß take two bytes each, which makes 7. The 7 bytes of RTF
    // are not added, or the result would be 14.
    EXPECT_EQ(item.byteSize, 7) << "UTF-8 bytes of the plain text";
    EXPECT_TRUE(item.isPinned);
    EXPECT_FALSE(item.thumbnailData.has_value());
    EXPECT_TRUE(item.contentHash.isEmpty());
    EXPECT_FALSE(item.expiresAt.has_value());
    EXPECT_EQ(item.fileURLs, dto.fileURLs);

    BackupService::ClipDTO picture;
    picture.kind = ClipItemKind::text;  // any kind with image bytes gets a thumbnail
    picture.imageData = QByteArray("12345");
    const ClipItem withImage = BackupService::makeClipItem(picture, fakeThumbnail);
    // Without plain text the size comes from the image, here the 5 bytes of "12345".
    EXPECT_EQ(withImage.byteSize, 5);
    EXPECT_EQ(withImage.thumbnailData, QByteArray("thumb:12345"));
    // With neither text nor image the size is 0. The thumbnail function may be left out, as here.
    EXPECT_EQ(BackupService::makeClipItem(BackupService::ClipDTO{}).byteSize, 0);
}

// --- Bad files store nothing -------------------------------------------------------------

TEST_F(BackupServiceTest, DamagedFileLeavesTheStoresAsTheyWere) {
    source.clips.insert(textClip(QStringLiteral("aus der Sicherung")));
    source.boards.createBoard(QStringLiteral("Sicherung"), QStringLiteral("#000000"), std::nullopt,
                              false);
    target.clips.insert(textClip(QStringLiteral("schon da")));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Sicherung.tavrinbackup"));
    BackupService::writeFile(
        path,
        BackupService::encrypt(BackupService::makeFullPayload(source.clips, source.boards).payload,
                               kPassphrase));
    // The damage below starts from the bytes read back from disk, so writeFile and readFile are
    // part of the path as well.
    const QByteArray good = BackupService::readFile(path);

    QByteArray tampered = good;
    // XOR with 0x40 flips one bit and so changes the byte whatever its value was; assigning a
    // fixed value might hit the one already there. Writing to the copy leaves "good" as it is.
    tampered[good.size() / 2] = char(tampered[good.size() / 2] ^ 0x40);
    // Three ways a file can go bad: the last 10 bytes missing, one bit changed in the middle, and
    // only the first 20 bytes left.
    for (const QByteArray& bad : {good.first(good.size() - 10), tampered, good.first(20)}) {
        // The import: read, open, and only then restore.
        EXPECT_THROW(BackupService::restore(BackupService::decrypt(bad, kPassphrase), target.clips,
                                            target.boards),
                     BackupError);
    }
    EXPECT_EQ(texts(target.clips.recent(10)), QStringList{QStringLiteral("schon da")});
    EXPECT_TRUE(target.boards.boards().isEmpty());
}

// --- A large history ---------------------------------------------------------------------

namespace {

// A digest over the whole history in list order: every carried field of every clip.
QByteArray historyDigest(ClipStore& store) {
    // Comparing two digests avoids 10000 separate checks, at the price that a mismatch does not
    // tell which clip or field differs.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const ClipItem& clip : store.recent(std::numeric_limits<int>::max())) {
        // Comparable between source and target only because both stores were given the same
        // cipher.
        hash.addData(clip.contentHash.toUtf8());
        hash.addData(ClipItemKinds::rawValue(clip.kind).toUtf8());
        // A missing text is hashed like an empty one, so the digest does not tell the two apart.
        // The same goes for the app name.
        hash.addData(clip.plainText.value_or(QString()).toUtf8());
        hash.addData(clip.sourceAppName.value_or(QString()).toUtf8());
        hash.addData(clip.createdAt.toString(Qt::ISODateWithMs).toUtf8());
        hash.addData(clip.isPinned ? "1" : "0");
        hash.addData(clip.fileURLs.join(QLatin1Char('\n')).toUtf8());
        // Closes each clip with a separator byte, so text moving from the end of one clip to the
        // start of the next changes the digest.
        hash.addData("\x1e");
    }
    return hash.result().toHex();
}

}  // namespace

TEST_F(BackupServiceTest, TenThousandClipsRoundTripIntoAnEmptyDatabase) {
    constexpr int kClips = 10000;
    for (int i = 0; i < kClips; ++i) {
        // The number makes each text unique; equal texts would be merged as duplicates and the
        // counts below would fall short of kClips. The tail of 0 to 96 x varies the length, and -i
        // gives every clip its own second, newest first.
        ClipItem clip =
            textClip(QStringLiteral("Eintrag %1 – %2").arg(i).arg(QString(i % 97, u'x')), -i);
        // Pins ten clips, 0, 1000 and so on up to 9000, so the pinned ones are spread over the
        // whole history.
        clip.isPinned = i % 1000 == 0;
        clip.sourceAppName = QStringLiteral("App %1").arg(i % 7);
        // Every tenth clip, 3, 13, 23 and so on, becomes a file clip with a path. It keeps its
        // plain text, so its size stays that of the text.
        if (i % 10 == 3) {
            clip.kind = ClipItemKind::file;
            clip.fileURLs = {QStringLiteral("/home/a/datei-%1.txt").arg(i)};
        }
        source.clips.insert(clip);
    }

    const BackupService::Export exported =
        BackupService::makeFullPayload(source.clips, source.boards);
    EXPECT_EQ(exported.payload.history.size(), kClips);
    EXPECT_EQ(exported.clipsLeftOut, 0);
    BackupService::restore(
        BackupService::decrypt(BackupService::encrypt(exported.payload, kPassphrase), kPassphrase),
        target.clips, target.boards);

    EXPECT_EQ(target.clips.clipCount(), kClips);
    EXPECT_EQ(historyDigest(target.clips), historyDigest(source.clips));
}

// --- Import in one transaction -------------------------------------------------------------

// The one-transaction import writes what restore() writes, and the stores' searches see it at
// once (their indexes were built before the import).
TEST_F(BackupServiceTest, ImportInOneTransactionWritesWhatRestoreWrites) {
    ClipItem pinned = textClip(QStringLiteral("angeheftet"), -100);
    pinned.isPinned = true;
    source.clips.insert(pinned);
    source.clips.insert(textClip(QStringLiteral("zwei"), -10));
    source.clips.insert(textClip(QStringLiteral("eins")));
    source.clips.insert(imageClip("bild", -20));
    const Board work = source.boards.createBoard(
        QStringLiteral("Arbeit"), QStringLiteral("#42A5F5"), QStringLiteral("briefcase"), false);
    const Board secret = source.boards.createBoard(QStringLiteral("Geheim"),
                                                   QStringLiteral("#EF5350"), std::nullopt, true);
    source.boards.addTextItem(QStringLiteral("unten"), std::nullopt, *work.id);
    source.boards.addTextItem(QStringLiteral("oben"), QStringLiteral("Oben"), *work.id);
    source.boards.addTextItem(QStringLiteral("PIN 0000"), QStringLiteral("Bank"), *secret.id);
    const BackupService::Payload payload =
        BackupService::makeFullPayload(source.clips, source.boards).payload;

    // A third, empty database filled by restore(). It serves as the yardstick for what
    // importPayload() writes into the target.
    Stores restored{cipher};
    BackupService::restore(payload, restored.clips, restored.boards, fakeThumbnail);
    // Built and empty before the import: only a store told of the new rows finds them.
    EXPECT_TRUE(target.clips.searchClips(QStringLiteral("eins"), 10).isEmpty());
    EXPECT_TRUE(target.boards.search(QStringLiteral("oben"), std::nullopt, 10).isEmpty());

    // Takes the database besides the two stores, since a single transaction has to span the
    // history and the boards.
    const BackupService::ImportResult result = BackupService::importPayload(
        payload, target.database, target.clips, target.boards, fakeThumbnail);

    EXPECT_EQ(result.historyClips, 4);
    ASSERT_EQ(result.boards.size(), 2);
    // Both lists read "angeheftet", "eins", "zwei", "-", where the last is the image clip at -20
    // s.
    EXPECT_EQ(texts(target.clips.recent(10)), texts(restored.clips.recent(10)));
    EXPECT_TRUE(target.clips.recent(10).constFirst().isPinned);
    const QList<Board> imported = target.boards.boards();
    const QList<Board> expected = restored.boards.boards();
    ASSERT_EQ(imported.size(), expected.size());
    for (qsizetype i = 0; i < imported.size(); ++i) {
        SCOPED_TRACE(i);
        // The result names the boards as stored, in list order, so a caller can use the returned
        // ids directly.
        EXPECT_EQ(imported[i].id, result.boards[i].id);
        EXPECT_EQ(imported[i].name, expected[i].name);
        EXPECT_EQ(imported[i].symbolName, expected[i].symbolName);
        EXPECT_EQ(imported[i].isProtected, expected[i].isProtected);
        // Comparable because both databases were empty beforehand; in a target that already has
        // boards the new ones are placed after them.
        EXPECT_EQ(imported[i].sortOrder, expected[i].sortOrder);
        EXPECT_EQ(imported[i].groupId, std::nullopt);
        EXPECT_EQ(itemTexts(target.boards, *imported[i].id),
                  itemTexts(restored.boards, *expected[i].id));
    }
    EXPECT_EQ(target.clips.searchClips(QStringLiteral("eins"), 10).size(), 1);
    EXPECT_EQ(target.boards.search(QStringLiteral("oben"), std::nullopt, 10).size(), 1);
    const QList<ClipItem> images = target.clips.searchClips(QString(), 10);
    const auto image = std::find_if(images.begin(), images.end(), [](const ClipItem& c) {
        return c.kind == ClipItemKind::image;
    });
    // ASSERT rather than EXPECT: the next line dereferences the iterator, which must not happen at
    // the end of the list.
    ASSERT_NE(image, images.end());
    EXPECT_EQ(image->thumbnailData, QByteArray("thumb:bild"));

    // Again: the history de-duplicates, the boards come twice, after the first ones.
    BackupService::importPayload(payload, target.database, target.clips, target.boards,
                                 fakeThumbnail);
    EXPECT_EQ(target.clips.clipCount(), 4);
    EXPECT_EQ(target.boards.boards().size(), 4);
    // "imported" is the list taken before the second import, so its last entry is the last board
    // of the first run.
    EXPECT_GT(target.boards.boards().constLast().sortOrder, imported.constLast().sortOrder);
}

TEST_F(BackupServiceTest, FailingImportStoresNothingAndKeepsTheIndexes) {
    source.clips.insert(textClip(QStringLiteral("Geschichte")));
    const Board board = source.boards.createBoard(QStringLiteral("A"), QStringLiteral("#000000"),
                                                  std::nullopt, false);
    source.boards.addTextItem(QStringLiteral("eins"), std::nullopt, *board.id);
    source.boards.addTextItem(QStringLiteral("zwei"), std::nullopt, *board.id);
    const BackupService::Payload payload =
        BackupService::makeFullPayload(source.clips, source.boards).payload;
    // The trigger counts the rows before each insert: the first item sees 0 and passes, the second
    // sees 1 and is aborted. The import thus fails midway, with a board and an item already
    // written. ABORT undoes only the failing statement, so taking back the earlier rows is up to
    // the import's transaction.
    target.execute(QStringLiteral(
        "CREATE TEMP TRIGGER failSecondItem BEFORE INSERT ON boardItem "
        "WHEN (SELECT count(*) FROM boardItem) >= 1 BEGIN SELECT RAISE(ABORT, 'voll'); END"));

    // The failure comes from the database and not from a bad file, so the test asks only for some
    // std::exception, not for BackupError.
    EXPECT_THROW(BackupService::importPayload(payload, target.database, target.clips,
                                              target.boards, fakeThumbnail),
                 std::exception);

    // History and boards must both be empty again; separate transactions for the two could leave
    // one of them filled.
    EXPECT_EQ(target.clips.clipCount(), 0);
    EXPECT_TRUE(target.boards.boards().isEmpty());
    // The rollback covers the tables, but the search must not find the clip either: an index told
    // of new rows before the commit would still list it.
    EXPECT_TRUE(target.clips.searchClips(QStringLiteral("geschichte"), 10).isEmpty());
}
