/*
 * Checks how recognizeText turns image bytes into text, mostly with a FakeTextRecognizer that
 * returns a preset text and records the call count and the size of the image it was given. One
 * table feeds in bytes that must be turned down before the recognizer is called; the other tests
 * cover the limit on the returned text, the hand-over of the decoded image and its rotation. The
 * last test draws a sentence and reads it back through Tesseract.
 */
#include <RecognizeText.h>

#include <ClipItemFactory.h>

#include <FakeTextRecognizer.h>
#include <linux/TesseractTextRecognizer.h>

#include <ImageFixtures.h>
#include <QtApplicationEnvironment.h>

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

// GoogleTest takes ownership of the registered environment, so nothing here deletes it.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("RecognizeTextTest"));

// A new QImage has uninitialised pixels, so the fill is what makes the content predictable.
QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

struct RefusedCase {
    const char* name;
    QByteArray bytes;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// contents.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RecognizeTextRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RecognizeTextRefuses, WithoutReachingTheRecognizer) {
    FakeTextRecognizer recognizer;
    // A non-empty preset makes a wrongly consulted recognizer show up in the returned text as well
    // as in the call count.
    recognizer.setText(u"nie"_qs);
    EXPECT_EQ(recognizeText(GetParam().bytes, recognizer), QString());
    EXPECT_EQ(recognizer.callCount(), 0);
}

// 9000 x 9000 pixels at 4 bytes each are 324,000,000 bytes, more than 256 MiB (268,435,456). The
// names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, RecognizeTextRefuses, ::testing::Values(
    RefusedCase{"empty", QByteArray()},
    RefusedCase{"notAnImage", QByteArray("Das ist kein Bild, nur Text.")},
    RefusedCase{"truncatedPng", encodeImage(blank(200, 100), "PNG").left(60)},
    RefusedCase{"hugeDeclaredPng", hugePngHeader(100000, 100000)},
    RefusedCase{"overDecodeLimitPng", hugePngHeader(9000, 9000)},
    RefusedCase{"zeroWidthPng", hugePngHeader(0, 100)}
), [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The recognised text is one of the clip's text fields and obeys the same limit: a text over it
// counts as none found (and is stored empty, so the image is not read again).
TEST(RecognizeText, TextOverTheClipTextLimitCountsAsNone) {
    const struct {
        qint64 bytes;
        bool kept;
    } cases[] = {{kMaxClipTextBytes, true}, {kMaxClipTextBytes + 1, false}};
    // An odd byte count is made up with one single-byte letter: 7 bytes would be three two-byte
    // characters plus one 'u', which is only 4 UTF-16 units.
    for (const auto& c : cases) {
        FakeTextRecognizer recognizer;
        // Two-byte characters: the limit counts UTF-8 bytes, not UTF-16 units.
        const QString text = QString(c.bytes / 2, QChar(0x00FC)) + QString(c.bytes % 2, QLatin1Char('u'));
        recognizer.setText(text);
        const QString recognised = recognizeText(encodeImage(blank(40, 20), "PNG"), recognizer);
        EXPECT_EQ(recognised.size(), c.kept ? text.size() : 0) << c.bytes;
    }
}

TEST(RecognizeText, PassesTheDecodedImageAndReturnsItsText) {
    FakeTextRecognizer recognizer;
    recognizer.setText(u"Zeile eins\nZeile zwei"_qs);
    EXPECT_EQ(recognizeText(encodeImage(blank(40, 20), "PNG"), recognizer), u"Zeile eins\nZeile zwei"_qs);
    EXPECT_EQ(recognizer.callCount(), 1);
    EXPECT_EQ(recognizer.lastImageSize(), QSize(40, 20));
}

TEST(RecognizeText, TurnsPhotosUprightFirst) {
    FakeTextRecognizer recognizer;
    // Orientation 6 means a quarter turn, so the stored 40 x 20 picture must arrive as 20 x 40.
    recognizeText(withExifOrientation(encodeImage(blank(40, 20), "JPEG"), 6), recognizer);
    EXPECT_EQ(recognizer.lastImageSize(), QSize(20, 40));
}

// From PNG bytes to text with the real engine.
TEST(RecognizeText, ReadsGermanTextFromPngWithTesseract) {
    const int id = QFontDatabase::addApplicationFont(
        u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_qs);
    // addApplicationFont returns -1 if the file can't be loaded, so a machine without this font
    // fails here rather than reading text drawn in some substitute.
    ASSERT_GE(id, 0);
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(28);
    QImage image = blank(700, 100);
    {
        // The inner scope ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(30, 60, u"Zahlung für März erhalten"_qs);
    }
    const QString text = recognizeText(encodeImage(image, "PNG"), TesseractTextRecognizer());
    // Loose on purpose: the engine may miss a character; the words must be there.
    EXPECT_TRUE(text.contains(u"Zahlung"_qs)) << text.toStdString();
    // The two words with umlauts are left unchecked.
    EXPECT_TRUE(text.contains(u"erhalten"_qs)) << text.toStdString();
}

}  // namespace
