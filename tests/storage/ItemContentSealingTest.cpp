// The content mapping clips and board items share: what goes in comes out, for both record
// types, and sealed text opens exactly as the cipher's own string decoding has it.
#include "AppDatabase.h"
#include "BoardItemRecord.h"
#include "ClipItemRecord.h"
#include "ClipStore.h"
#include "ContentCipher.h"
#include "ItemContentSealing.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the global
// namespace, where QString is declared, and not in the unnamed one below. It makes failed
// comparisons print readable text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

// A decoder that takes the leading U+FEFF for an encoding mark drops it, so a lost first character
// shows up as a failed comparison.
const QString kByteOrderMarkText = QStringLiteral("\uFEFFBestellung 4711");

ClipItem fullClip() {
    ClipItem item;
    item.kind = ClipItemKind::image;
    item.plainText = kByteOrderMarkText;
    item.rtfData = QByteArray("{\\rtf1 x}");
    // The length is given because the data holds a zero byte: without it, QByteArray would stop
    // there and keep 3 of the 9 bytes.
    item.imageData = QByteArray("png\0bytes", 9);
    item.thumbnailData = QByteArray("thumb");
    item.ocrText = QStringLiteral("Grüße");
    item.fileURLs = {QStringLiteral("/home/anna/a b.txt")};
    item.sourceAppBundleID = QStringLiteral("org.kde.kate");
    item.sourceAppName = QStringLiteral("Kate");
    item.createdAt = QDateTime(QDate(2025, 3, 1), QTime(17, 4, 9, 120), Qt::UTC);
    item.byteSize = 42;
    return item;
}

// Seals a full clip into a Record and opens it into a fresh ClipItem. One body serves both record
// types, as they share the field names used here.
template <typename Record>
void expectContentRoundTrip(const ContentCipher& cipher) {
    const ClipItem in = fullClip();
    Record record;
    ItemContentSealing::seal(cipher, in, record);
    // The hash is set on the record by hand between sealing and opening, and is then expected in
    // the opened clip although the input had none.
    record.contentHash = QStringLiteral("hash");
    ClipItem out;
    ItemContentSealing::open(cipher, record, out);

    // Title, pinning, expiry and id are the stores' own: they stay unset.
    ClipItem expected = in;
    expected.contentHash = QStringLiteral("hash");
    EXPECT_TRUE(out == expected) << "content changed on the way through the record";
    // Nothing readable is left in the sealed columns.
    EXPECT_FALSE(record.encPlainText->contains("Bestellung"));
}

TEST(ItemContentSealing, ContentComesBackForBothRecordTypes) {
    const ContentCipher cipher = ContentCipher::ephemeral();
    {
        SCOPED_TRACE("clip");
        expectContentRoundTrip<ClipItemRecord>(cipher);
    }
    {
        SCOPED_TRACE("board item");
        expectContentRoundTrip<BoardItemRecord>(cipher);
    }
}

// Missing text and file lists are stored as null, not as a box around nothing, and null text opens
// as unset again. A kind name that is not recognised falls back to text and does not fail.
TEST(ItemContentSealing, EmptyContentStaysNullAndUnknownKindReadsAsText) {
    const ContentCipher cipher = ContentCipher::ephemeral();
    ClipItemRecord record;
    ItemContentSealing::seal(cipher, ClipItem(), record);
    EXPECT_EQ(record.encPlainText, std::nullopt);
    EXPECT_EQ(record.encFileURLs, std::nullopt);

    record.kind = QStringLiteral("html");
    ClipItem out;
    ItemContentSealing::open(cipher, record, out);
    EXPECT_EQ(out.kind, ClipItemKind::text);
    EXPECT_EQ(out.plainText, std::nullopt);
}

// The field sealed holds the plain bytes that go into the cipher, not a finished box. They are
// bytes and not a QString so that a case can contain invalid UTF-8.
struct TextCase {
    const char* name;
    QByteArray sealed;
    QString expected;
};

TEST(ItemContentSealing, OpenTextGivesTheCipherStringDecoding) {
    // In the ill-formed case, 0xC3 announces a two-byte character but "(" cannot continue it. Only
    // the 0xC3 becomes U+FFFD, and the "(" after it is kept.
    const std::vector<TextCase> cases = {
        {"well-formed", QStringLiteral("Grüße 😀").toUtf8(), QStringLiteral("Grüße 😀")},
        {"leading byte order mark", kByteOrderMarkText.toUtf8(), kByteOrderMarkText},
        {"ill-formed byte repaired", QByteArray("a\xC3(b"), QStringLiteral("a\uFFFD(b")},
        {"empty", QByteArray(), QString()},
    };
    const ContentCipher cipher = ContentCipher::ephemeral();
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray box = cipher.seal(c.sealed);
        EXPECT_EQ(ItemContentSealing::openText(cipher, box), c.expected);
        // Besides the fixed expectation, both decoders are compared on the same box, so a change
        // to only one of them is noticed.
        EXPECT_EQ(ItemContentSealing::openText(cipher, box), cipher.openString(box));
    }
}

// A copied text that begins with U+FEFF came back from the store without it.
TEST(ItemContentSealing, StoredClipKeepsALeadingByteOrderMark) {
    AppDatabase database = AppDatabase::inMemory();
    const ContentCipher cipher = ContentCipher::ephemeral();
    ClipStore store(database, cipher);
    ClipItem item;
    item.kind = ClipItemKind::text;
    item.plainText = kByteOrderMarkText;
    // The title does not pass through the shared content mapping, so its leading mark needs a
    // check of its own through the store.
    item.customTitle = QStringLiteral("\uFEFFTitel");
    // Counted in UTF-8 bytes, not characters: U+FEFF takes 3 and the remaining text 15, which
    // makes 18.
    item.byteSize = kByteOrderMarkText.toUtf8().size();
    item.createdAt = QDateTime(QDate(2025, 3, 1), QTime(17, 4, 9), Qt::UTC);
    store.insert(item);

    const QList<ClipItem> stored = store.recent(1);
    // This has to be an ASSERT, which ends the test on failure, because first() must not be called
    // on an empty list.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().plainText, kByteOrderMarkText);
    EXPECT_EQ(stored.first().customTitle, QStringLiteral("\uFEFFTitel"));
}

}  // namespace
