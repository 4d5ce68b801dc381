/*
 * Runs clip records through RecordCodec against an in-memory clipItem table. Records from the two
 * helpers are inserted in write blocks, then either decoded and compared or inspected with raw
 * SQL, which shows column forms that a round trip alone would hide. Two further tests decode rows
 * that differ from a full, well-formed read: one with columns left out, one written by hand with a
 * malformed time.
 */
#include "AppDatabase.h"
#include "ClipItemRecord.h"
#include "DatabaseError.h"
#include "QueryBuilder.h"
#include "RecordCodec.h"

#include <gtest/gtest.h>

namespace {

// Leaves id unset, since the insert hands it out. The enc fields carry differing bytes, so two
// swapped columns would show up in a comparison.
ClipItemRecord fullRecord() {
    ClipItemRecord r;
    r.kind = QStringLiteral("image");
    r.encPlainText = QByteArray("box-plain");
    r.encRtfData = QByteArray("box-rtf");
    // The explicit length of 9 keeps the zero byte and the five letters after it; without it the
    // array would end at "box".
    r.encImageData = QByteArray("box\0image", 9);
    r.encThumbnail = QByteArray("box-thumb");
    r.encOcrText = QByteArray("box-ocr");
    r.encTitle = QByteArray("box-title");
    r.encFileURLs = QByteArray("box-files");
    r.sourceAppBundleID = QStringLiteral("org.kde.kate");
    r.sourceAppName = QStringLiteral("Kate");
    r.createdAt = QDateTime(QDate(2025, 3, 1), QTime(17, 4, 9, 120), Qt::UTC);
    r.isPinned = true;
    r.contentHash = QString(64, QLatin1Char('a'));
    // Larger than a 32-bit integer can hold, so a narrowing on the way to or from the column would
    // change the value.
    r.byteSize = 1234567890123;
    r.expiresAt = QDateTime(QDate(2025, 3, 1), QTime(17, 5, 9, 121), Qt::UTC);
    r.normalizedHash = QString(64, QLatin1Char('b'));
    return r;
}

ClipItemRecord minimalRecord() {
    ClipItemRecord r;
    r.kind = QStringLiteral("html");  // unknown kinds are kept as stored
    r.createdAt = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    r.contentHash = QStringLiteral("h");
    return r;
}

struct RecordCase {
    const char* name;
    ClipItemRecord record;
};

class ClipItemRecordCodec : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no rows carry over between tests;
    // cases looped inside one test do share the database.
    AppDatabase database = AppDatabase::inMemory();
};

}  // namespace

TEST_F(ClipItemRecordCodec, RoundTripsThroughTheTable) {
    const std::vector<RecordCase> cases = {
        {"every field set", fullRecord()},
        {"all optionals absent", minimalRecord()},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClipItemRecord expected = c.record;
        // The input has no id but the row read back does, so the id returned by the insert goes
        // into the expected copy before comparing.
        expected.id = database.dbQueue().write(
            [&](DatabaseConnection& db) { return RecordCodec::insert(db, c.record); });
        const auto back = database.dbQueue().read([&](DatabaseConnection& db) {
            return RecordCodec::fetchById<ClipItemRecord>(db, *expected.id);
        });
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, expected);
    }
}

TEST_F(ClipItemRecordCodec, StoresPlainColumnsInTheirDatabaseForms) {
    ClipItemRecord record = fullRecord();
    database.dbQueue().write([&](DatabaseConnection& db) {
        const qint64 id = RecordCodec::insert(db, record);
        const Row row = *db.queryOne(
            "SELECT typeof(createdAt) AS t, createdAt, isPinned, typeof(encTitle) AS e FROM "
            "clipItem WHERE id = ?",
            {id});
        EXPECT_EQ(row.text("t"), QStringLiteral("text"));
        // All three millisecond digits are expected: 120 ms ends in ".120", not ".12".
        EXPECT_EQ(row.text("createdAt"), QStringLiteral("2025-03-01 17:04:09.120"));
        EXPECT_EQ(row.value("isPinned"), SqlValue(1));
        EXPECT_EQ(row.text("e"), QStringLiteral("blob"));

        // Updating to absent values writes NULL, not empty blobs.
        record.encTitle.reset();
        record.isPinned = false;
        EXPECT_TRUE(RecordCodec::update(db, record, id));
        EXPECT_TRUE(db.queryValue("SELECT encTitle FROM clipItem WHERE id = ?", {id}).isNull());
        EXPECT_EQ(db.queryValue("SELECT isPinned FROM clipItem WHERE id = ?", {id}), SqlValue(0));
    });
}

TEST_F(ClipItemRecordCodec, ListsMayLeaveOutOptionalColumns) {
    database.dbQueue().write([](DatabaseConnection& db) { RecordCodec::insert(db, fullRecord()); });
    const auto rows = database.dbQueue().read([](DatabaseConnection& db) {
        using C = ClipItemRecord::Columns;
        return QueryBuilder(ClipItemRecord::kTableName)
            .select({C::id, C::kind, C::encThumbnail, C::createdAt, C::isPinned, C::contentHash,
                     C::byteSize})
            .fetchAll(db);
    });
    ASSERT_EQ(rows.size(), 1);
    const ClipItemRecord record = ClipItemRecord::decode(rows[0]);
    // The stored row does hold image bytes; they are absent here because the query did not select
    // that column.
    EXPECT_EQ(record.encImageData, std::nullopt);
    EXPECT_EQ(record.encThumbnail, fullRecord().encThumbnail);
    EXPECT_EQ(record.byteSize, fullRecord().byteSize);
}

TEST_F(ClipItemRecordCodec, UnreadableRowFailsNamingTheColumn) {
    const auto rows = database.dbQueue().write([](DatabaseConnection& db) {
        // Raw SQL puts in a time that a QDateTime field could not express.
        db.execute("INSERT INTO clipItem (kind, createdAt, contentHash, byteSize) "
                   "VALUES ('text', 'yesterday', 'h', 1)");
        return db.query("SELECT * FROM clipItem");
    });
    // The exception is caught by hand instead of with EXPECT_THROW because its message is checked
    // too.
    try {
        ClipItemRecord::decode(rows.at(0));
        FAIL() << "a broken time was accepted";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.message().contains("createdAt")) << error.message().toStdString();
    }
}
