/*
 * Checks how makeClipItem turns captured content into a clip or into none, and how two predicates
 * judge a string. Files outrank an image and an image outranks text; text that is a colour or a
 * web address keeps that kind even when RTF came with it. Text limits are counted in UTF-8 bytes,
 * not characters, and the cases sit at a limit and one byte over it. The inputs are built in
 * memory and the creation time is passed in, so results can be compared exactly.
 */
#include <ClipItemFactory.h>
#include <Thumbnail.h>

#include <ImageFixtures.h>

#include <gtest/gtest.h>

#include <QImage>

namespace {

// A fixed time with 10 ms at its end, so rounding to whole seconds would be noticed.
const QDateTime kCreatedAt = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
const QByteArray kRtf = QByteArrayLiteral("{\\rtf1\\ansi Hallo}");

CapturedContent textContent(const QString& text, std::optional<QByteArray> rtf = std::nullopt) {
    CapturedContent content;
    content.plainText = text;
    content.rtfData = rtf;
    return content;
}

// Fields that every made clip leaves to the store and the capture handler, and those it copies.
void expectCommonFields(const ClipItem& item) {
    // EXPECT_FALSE on an optional asks whether it holds a value, so an ocrText set to an empty
    // string would fail here too.
    EXPECT_FALSE(item.id);
    EXPECT_EQ(item.createdAt, kCreatedAt);
    EXPECT_FALSE(item.isPinned);
    EXPECT_TRUE(item.contentHash.isEmpty());
    EXPECT_FALSE(item.expiresAt);
    EXPECT_FALSE(item.ocrText);
    EXPECT_FALSE(item.customTitle);
}

TEST(MakeClipItem, FilesWinOverEverythingElse) {
    CapturedContent content;
    content.fileURLs = {QUrl::fromLocalFile(QStringLiteral("/home/anna/Bericht März.pdf")),
                        QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))};
    // Text, RTF and image are present in order to be outranked. The text is a bare file name, so
    // the check on plainText below shows that the clip's text is built from the paths and not
    // copied from here.
    content.plainText = QStringLiteral("Bericht März.pdf");
    content.rtfData = kRtf;
    content.pngImageData = pngImage(10, 10);
    content.sourceAppBundleID = QStringLiteral("org.gnome.Nautilus");
    content.sourceAppName = QStringLiteral("Dateien");

    const auto item = makeClipItem(content, kCreatedAt);
    ASSERT_TRUE(item);
    expectCommonFields(*item);
    // The local paths, one to a line, with no newline after the last.
    const QString joined = QStringLiteral("/home/anna/Bericht März.pdf\n/tmp/b.txt");
    EXPECT_EQ(item->kind, ClipItemKind::file);
    EXPECT_EQ(item->fileURLs, QStringList({QStringLiteral("/home/anna/Bericht März.pdf"),
                                           QStringLiteral("/tmp/b.txt")}));
    EXPECT_EQ(item->plainText, joined);
    EXPECT_EQ(item->byteSize, joined.toUtf8().size());
    EXPECT_EQ(item->byteSize, joined.size() + 1);  // "ä" takes two bytes
    EXPECT_FALSE(item->rtfData);
    EXPECT_FALSE(item->imageData);
    EXPECT_FALSE(item->thumbnailData);
    EXPECT_EQ(item->sourceAppBundleID, QStringLiteral("org.gnome.Nautilus"));
    EXPECT_EQ(item->sourceAppName, QStringLiteral("Dateien"));
}

TEST(MakeClipItem, ImageKeepsItsTextDropsRichTextAndGetsAThumbnail) {
    CapturedContent content;
    content.pngImageData = pngImage(800, 400);
    content.plainText = QStringLiteral("#fff");  // would be a colour on its own
    content.rtfData = kRtf;

    const auto item = makeClipItem(content, kCreatedAt);
    ASSERT_TRUE(item);
    expectCommonFields(*item);
    EXPECT_EQ(item->kind, ClipItemKind::image);
    EXPECT_EQ(item->imageData, content.pngImageData);
    // The image bytes alone count; the caption's four characters are not added.
    EXPECT_EQ(item->byteSize, content.pngImageData->size());
    EXPECT_EQ(item->plainText, QStringLiteral("#fff"));
    EXPECT_FALSE(item->rtfData);
    EXPECT_TRUE(item->fileURLs.isEmpty());
    ASSERT_TRUE(item->thumbnailData);
    const QImage thumbnail = QImage::fromData(*item->thumbnailData, "JPEG");
    // 800 x 400 scaled by 0.4, so the thumbnail keeps the proportions of the image.
    EXPECT_EQ(thumbnail.size(), QSize(320, 160));
}

TEST(MakeClipItem, ImageWithoutTextHasNoText) {
    CapturedContent content;
    content.pngImageData = pngImage(4, 4);
    const auto item = makeClipItem(content, kCreatedAt);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, ClipItemKind::image);
    // No value at all, as opposed to an empty string.
    EXPECT_FALSE(item->plainText);
}

TEST(MakeClipItem, UndecodableImageIsStillAnImageWithoutThumbnail) {
    CapturedContent content;
    // Begins with the eight-byte PNG signature and goes on as plain words, so it looks like a PNG
    // but cannot be decoded. The clip is kept and merely goes without a preview.
    content.pngImageData = QByteArrayLiteral("\x89PNG\r\n\x1a\nnot really");
    const auto item = makeClipItem(content, kCreatedAt);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, ClipItemKind::image);
    EXPECT_FALSE(item->thumbnailData);
}

TEST(MakeClipItem, ImageSizeLimitIsInclusive) {
    CapturedContent content;
    // Zero bytes will do, because an image that cannot be decoded is still accepted and the size
    // alone decides here.
    content.pngImageData = QByteArray(kMaxClipImageBytes, '\0');
    const auto atLimit = makeClipItem(content, kCreatedAt);
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->kind, ClipItemKind::image);
    // 50 * 1024 * 1024, written out so that a change of the constant is noticed.
    EXPECT_EQ(atLimit->byteSize, 52'428'800);

    content.pngImageData->append('\0');
    content.plainText = QStringLiteral("caption");  // text does not rescue an over-large image
    EXPECT_FALSE(makeClipItem(content, kCreatedAt));
}

TEST(MakeClipItem, TextSizeLimitCountsUtf8Bytes) {
    EXPECT_EQ(kMaxClipTextBytes, 10'485'760);
    // An ASCII letter takes one byte, so here the number of characters is also the number of
    // bytes.
    const QString atLimit(kMaxClipTextBytes, QLatin1Char('a'));
    const auto item = makeClipItem(textContent(atLimit), kCreatedAt);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, ClipItemKind::text);
    EXPECT_EQ(item->byteSize, kMaxClipTextBytes);

    EXPECT_FALSE(makeClipItem(textContent(atLimit + QLatin1Char('a')), kCreatedAt));

    // 3,495,253 three-byte characters plus one ASCII byte is exactly the limit...
    const QString euros = QString(3'495'253, QChar(0x20AC)) + QLatin1Char('x');
    // 3,495,253 * 3 = 10,485,759, and the "x" brings it to 10,485,760.
    const auto multiByte = makeClipItem(textContent(euros), kCreatedAt);
    ASSERT_TRUE(multiByte);
    EXPECT_EQ(multiByte->byteSize, kMaxClipTextBytes);
    // ...and 4,000,000 of them (12,000,000 bytes) are refused though only 4,000,000 long.
    EXPECT_FALSE(makeClipItem(textContent(QString(4'000'000, QChar(0x20AC))), kCreatedAt));
}

TEST(MakeClipItem, NothingStorableGivesNone) {
    EXPECT_FALSE(makeClipItem(CapturedContent{}, kCreatedAt));
    // The text is present but empty, which counts the same as no text.
    EXPECT_FALSE(makeClipItem(textContent(QString()), kCreatedAt));
    CapturedContent rtfOnly;
    rtfOnly.rtfData = kRtf;
    // RTF can accompany plain text but does not make a clip by itself.
    EXPECT_FALSE(makeClipItem(rtfOnly, kCreatedAt));
}

// Every text field a clip carries obeys the text limit, whatever kind the clip is. A field over
// the limit that is the clip's content refuses the clip; one that only comes along with other
// content (an image's caption, the formatting of a text) is left out and the rest is kept.
enum class Field { plainText, rtfData };

// One row of the limit table. The field named by oversized gets the chosen size and the other text
// field keeps a short default; in rows with files the joined paths are given that size as well.
struct FieldLimitCase {
    const char* name;
    bool withImage;
    bool withFiles;
    Field oversized;                 // the field that is made 1 byte over, or exactly at, the limit
    qint64 extraBytes;               // 0: at the limit; 1: one byte over
    std::optional<ClipItemKind> kind;  // none: no clip
    bool keepsPlainText;
    bool keepsRtf;
};

void PrintTo(const FieldLimitCase& c, std::ostream* os) { *os << c.name; }

class MakeClipItemFieldLimit : public ::testing::TestWithParam<FieldLimitCase> {};

TEST_P(MakeClipItemFieldLimit, HoldsEveryTextFieldToTheLimit) {
    const FieldLimitCase& c = GetParam();
    const qint64 size = kMaxClipTextBytes + c.extraBytes;
    CapturedContent content;
    content.plainText = QStringLiteral("Hallo Welt");
    content.rtfData = kRtf;
    // Takes size / 2 characters of two bytes, plus one "a" if size is odd. 10,485,761 gives
    // 5,242,880 times "ä" and an "a": one byte over the limit, but only 5,242,881 UTF-16 units.
    if (c.oversized == Field::plainText) {
        // Two-byte characters, so a count of UTF-16 units would stay under the limit.
        content.plainText = QString(size / 2, QChar(0x00E4)) + QString(size % 2, QLatin1Char('a'));
    } else {
        // The opening takes 7 bytes and the closing brace 1, which are the 8 taken off the filler.
        content.rtfData = QByteArray("{\\rtf1 ") + QByteArray(size - 8, 'x') + '}';
    }
    // Checks the arithmetic above, so that a wrong filler length shows up here and not as a
    // puzzling result of makeClipItem.
    ASSERT_EQ(c.oversized == Field::plainText ? content.plainText->toUtf8().size()
                                              : content.rtfData->size(),
              size);
    if (c.withImage) content.pngImageData = pngImage(8, 8);
    if (c.withFiles) {
        // Paths whose joined text is the chosen size.
        const qint64 half = (size - 1) / 2;
        // The joined text is first path, newline, second path. For a size of 10,485,760, half is
        // 5,242,879; the paths then have 5,242,879 and 5,242,880 characters with their slashes,
        // and the newline completes the size. The characters are ASCII, so they equal bytes.
        content.fileURLs = {QUrl::fromLocalFile(QLatin1Char('/') + QString(half - 1, QLatin1Char('a'))),
                            QUrl::fromLocalFile(QLatin1Char('/') +
                                                QString(size - 1 - half - 1, QLatin1Char('b')))};
    }

    const auto item = makeClipItem(content, kCreatedAt);
    // Has to be an ASSERT: beyond the return below, both item and c.kind are dereferenced.
    ASSERT_EQ(item.has_value(), c.kind.has_value());
    if (!item) return;
    EXPECT_EQ(item->kind, *c.kind);
    EXPECT_EQ(item->plainText.has_value(), c.keepsPlainText);
    // The text of a file clip is its joined paths, so content.plainText is not what to compare it
    // with.
    if (c.keepsPlainText && !c.withFiles) {
        EXPECT_EQ(item->plainText, content.plainText);
    }
    EXPECT_EQ(item->rtfData.has_value(), c.keepsRtf);
    if (c.withImage) {
        EXPECT_EQ(item->imageData, content.pngImageData);
    }
    // Independent of what the row expects: a field that was kept has to lie within the limit.
    if (item->plainText) {
        EXPECT_LE(item->plainText->toUtf8().size(), kMaxClipTextBytes);
    }
    if (item->rtfData) {
        EXPECT_LE(item->rtfData->size(), kMaxClipTextBytes);
    }
}

// The limit holds for each field by itself: TextAtLimit has 10,485,760 bytes of text and RTF on
// top, and is still accepted. One byte more has different results. Text or paths that are the
// content refuse the clip, the RTF of a text falls away and leaves a plain text clip, and an
// image's caption falls away and leaves the image. The image and file clips in these rows carry no
// RTF, whatever its size.
INSTANTIATE_TEST_SUITE_P(
    Table, MakeClipItemFieldLimit,
    ::testing::Values(
        // name, image, files, oversized field, extra bytes, kind, keeps text, keeps RTF
        FieldLimitCase{"TextAtLimit", false, false, Field::plainText, 0, ClipItemKind::richText,
                       true, true},
        FieldLimitCase{"TextOverLimit", false, false, Field::plainText, 1, std::nullopt, false,
                       false},
        FieldLimitCase{"RtfAtLimit", false, false, Field::rtfData, 0, ClipItemKind::richText, true,
                       true},
        FieldLimitCase{"RtfOverLimitLeavesPlainText", false, false, Field::rtfData, 1,
                       ClipItemKind::text, true, false},
        FieldLimitCase{"ImageTextAtLimit", true, false, Field::plainText, 0, ClipItemKind::image,
                       true, false},
        FieldLimitCase{"ImageTextOverLimitLeavesTheImage", true, false, Field::plainText, 1,
                       ClipItemKind::image, false, false},
        FieldLimitCase{"ImageWithOverLimitRtf", true, false, Field::rtfData, 1,
                       ClipItemKind::image, true, false},
        FieldLimitCase{"FilePathsAtLimit", false, true, Field::rtfData, 0, ClipItemKind::file, true,
                       false},
        FieldLimitCase{"FilePathsOverLimit", false, true, Field::rtfData, 1, std::nullopt, false,
                       false}),
    [](const ::testing::TestParamInfo<FieldLimitCase>& info) { return info.param.name; });

struct TextKindCase {
    const char* name;
    const char* text;
    bool withRtf;
    ClipItemKind kind;
};

void PrintTo(const TextKindCase& c, std::ostream* os) { *os << c.name; }

class MakeClipItemTextKind : public ::testing::TestWithParam<TextKindCase> {};

TEST_P(MakeClipItemTextKind, DecidesKindAndKeepsTextUntrimmed) {
    const TextKindCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    // Wrapping kRtf in an optional gives both branches a common type; a bare QByteArray and
    // std::nullopt have none.
    const auto item = makeClipItem(
        textContent(text, c.withRtf ? std::optional(kRtf) : std::nullopt), kCreatedAt);
    ASSERT_TRUE(item);
    expectCommonFields(*item);
    EXPECT_EQ(item->kind, c.kind);
    // Surrounding white space is ignored when the kind is decided but stays in the stored text:
    // "\n  #abc \n" is a colour and comes back whole.
    EXPECT_EQ(item->plainText, text);
    // For "Grüße 👋🏽 €" this is 7 + 1 + 8 + 1 + 3 = 20 bytes against 12 UTF-16 units, since the
    // emoji consists of two code points of four bytes each.
    EXPECT_EQ(item->byteSize, text.toUtf8().size());
    EXPECT_FALSE(item->imageData);
    EXPECT_TRUE(item->fileURLs.isEmpty());
    // Only a rich-text item carries the RTF data.
    EXPECT_EQ(item->rtfData.has_value(), c.kind == ClipItemKind::richText);
    if (item->rtfData) {
        EXPECT_EQ(*item->rtfData, kRtf);
    }
}

// Near misses fall back to plain text: "#abcd" with four digits, a word before the address, ftp,
// and http without a host. Spaces alone are kept as a text clip and not treated as empty, unlike a
// string of length zero.
INSTANTIATE_TEST_SUITE_P(
    Table, MakeClipItemTextKind,
    ::testing::Values(
        TextKindCase{"HexColour", "#FFAA00", false, ClipItemKind::color},
        TextKindCase{"HexColourWithLineBreaks", "\n  #abc \n", true, ClipItemKind::color},
        TextKindCase{"RgbColourWithRtf", "rgb(255 0 0 / 50%)", true, ClipItemKind::color},
        TextKindCase{"HslColour", "hsl(120, 100%, 50%)", false, ClipItemKind::color},
        TextKindCase{"FourHexDigitsIsNoColour", "#abcd", false, ClipItemKind::text},
        TextKindCase{"HttpsUrl", "\nhttps://example.com/a?b=1\n", false, ClipItemKind::url},
        TextKindCase{"UrlBeatsRtf", "http://example.com", true, ClipItemKind::url},
        TextKindCase{"WordBeforeUrl", "siehe https://example.com", false, ClipItemKind::text},
        TextKindCase{"FtpUrl", "ftp://example.com/file", false, ClipItemKind::text},
        TextKindCase{"HttpWithoutHost", "http:///path", false, ClipItemKind::text},
        TextKindCase{"RichText", "Hallo Welt", true, ClipItemKind::richText},
        TextKindCase{"PlainText", "Hallo Welt", false, ClipItemKind::text},
        TextKindCase{"OnlySpaces", "   ", false, ClipItemKind::text},
        TextKindCase{"EmojiCountsFourBytes", "Grüße 👋🏽 €", false, ClipItemKind::text}));

TEST(MakeClipItem, UnpairedSurrogatesCountAsTheyAreWritten) {
    // 0xD83D and 0xDC4B side by side would form one emoji; the "b" between them leaves two lone
    // halves.
    const QString text = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b") + QChar(0xDC4B);
    const auto item = makeClipItem(textContent(text), kCreatedAt);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->byteSize, text.toUtf8().size());
    // toUtf8 writes a lone surrogate as a single "?", so the sum is 1 + 1 + 1 + 1. Counting three
    // bytes for each half would give 8.
    EXPECT_EQ(item->byteSize, 4);
}

struct PredicateCase {
    const char* text;
    bool expected;
};

// The quotes make the empty string and the one of three spaces visible in a failure message.
void PrintTo(const PredicateCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// GoogleTest ties TEST_P and its table to the fixture class, so the two predicates need a class
// each although they share the parameter type.
class IsHexColorStringTest : public ::testing::TestWithParam<PredicateCase> {};

TEST_P(IsHexColorStringTest, Answers) {
    EXPECT_EQ(isHexColorString(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Three, six or eight hex digits after the "#" pass, with white space around them ignored; four,
// five or seven do not, nor does white space inside or a combining mark on a digit. The literal
// with the accent is split because a hex escape swallows the hex digits after it: "\x81ff" would
// be read as one number. No name function is given, so the cases are numbered; texts such as "#"
// could not serve as test names.
INSTANTIATE_TEST_SUITE_P(
    Table, IsHexColorStringTest,
    ::testing::Values(PredicateCase{"#fff", true}, PredicateCase{"#FFF", true},
                      PredicateCase{" \t#aBc\r\n", true}, PredicateCase{"#00ff7f", true},
                      PredicateCase{"#00FF7F80", true},
                      PredicateCase{"#ｆｆｆ", true},          // full-width digits count
                      PredicateCase{"#ＡＢ１２３４", true},
                      PredicateCase{"#ffff", false}, PredicateCase{"#fffff", false},
                      PredicateCase{"#fffffff", false}, PredicateCase{"#fffffffff", false},
                      PredicateCase{"fff", false}, PredicateCase{"#", false},
                      PredicateCase{"#ggg", false}, PredicateCase{"# fff", false},
                      PredicateCase{"#f\xcc\x81" "ff", false},  // f + combining accent
                      PredicateCase{"#fff fff", false}, PredicateCase{"", false}));

class IsSingleWebURLTest : public ::testing::TestWithParam<PredicateCase> {};

TEST_P(IsSingleWebURLTest, Answers) {
    EXPECT_EQ(isSingleWebURL(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IsSingleWebURLTest,
    ::testing::Values(PredicateCase{"https://example.com", true},
                      PredicateCase{"\n\nhttps://example.com/pfad?x=1#a\n", true},
                      PredicateCase{"HTTP://Example.COM", true},
                      PredicateCase{"https://bücher.de/straße", true},
                      PredicateCase{"http://localhost:8080", true},
                      PredicateCase{"siehe https://example.com", false},
                      PredicateCase{"https://example.com/a b", false},
                      PredicateCase{"https://example.com/\xc2\xa0x", false},  // no-break space
                      PredicateCase{"ftp://example.com", false},
                      PredicateCase{"mailto:anna@example.com", false},
                      PredicateCase{"example.com", false}, PredicateCase{"http://", false},
                      PredicateCase{"http:///pfad", false}, PredicateCase{"https:example.com", false},
                      PredicateCase{"   ", false}, PredicateCase{"", false}));

}  // namespace
