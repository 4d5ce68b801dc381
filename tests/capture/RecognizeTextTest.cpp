#include <RecognizeText.h>

#include <FakeTextRecognizer.h>
#include <linux/TesseractTextRecognizer.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <memory>

namespace {

class GuiApplication : public ::testing::Environment {
public:
    void SetUp() override { m_app = std::make_unique<QGuiApplication>(m_argc, m_argv); }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[32] = "RecognizeTextTest";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_app;
};

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiApplication);

QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage blank(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

quint32 crc32Of(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    const quint32 length = qToBigEndian(quint32(data.size()));
    chunk.append(reinterpret_cast<const char*>(&length), 4);
    const QByteArray typed = QByteArray(type, 4) + data;
    chunk.append(typed);
    const quint32 crc = qToBigEndian(crc32Of(typed));
    chunk.append(reinterpret_cast<const char*>(&crc), 4);
    return chunk;
}

// A well-formed PNG header declaring width x height RGBA pixels, followed by a tiny, wrong
// pixel stream. Decoding it for real would first need width * height * 4 bytes.
QByteArray hugePngHeader(quint32 width, quint32 height) {
    QByteArray ihdr;
    const quint32 w = qToBigEndian(width), h = qToBigEndian(height);
    ihdr.append(reinterpret_cast<const char*>(&w), 4).append(reinterpret_cast<const char*>(&h), 4);
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(pngChunk("IHDR", ihdr));
    png.append(pngChunk("IDAT", QByteArray("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)));
    png.append(pngChunk("IEND", {}));
    return png;
}

// `jpeg` with an EXIF block saying "rotate 90 degrees clockwise to display" (orientation 6).
QByteArray rotatedByExif(const QByteArray& jpeg) {
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08\x00\x01", 10);       // header, IFD at 8, 1 entry
    tiff.append("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12);  // Orientation = 6
    tiff.append("\x00\x00\x00\x00", 4);
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    const quint16 length = quint16(payload.size() + 2);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

struct RefusedCase {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RecognizeTextRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RecognizeTextRefuses, WithoutReachingTheRecognizer) {
    FakeTextRecognizer recognizer;
    recognizer.setText(u"nie"_qs);
    EXPECT_EQ(recognizeText(GetParam().bytes, recognizer), QString());
    EXPECT_EQ(recognizer.callCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, RecognizeTextRefuses, ::testing::Values(
    RefusedCase{"empty", QByteArray()},
    RefusedCase{"notAnImage", QByteArray("Das ist kein Bild, nur Text.")},
    RefusedCase{"truncatedPng", encode(blank(200, 100), "PNG").left(60)},
    RefusedCase{"hugeDeclaredPng", hugePngHeader(100000, 100000)},
    RefusedCase{"overDecodeLimitPng", hugePngHeader(9000, 9000)},
    RefusedCase{"zeroWidthPng", hugePngHeader(0, 100)}
), [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(RecognizeText, PassesTheDecodedImageAndReturnsItsText) {
    FakeTextRecognizer recognizer;
    recognizer.setText(u"Zeile eins\nZeile zwei"_qs);
    EXPECT_EQ(recognizeText(encode(blank(40, 20), "PNG"), recognizer), u"Zeile eins\nZeile zwei"_qs);
    EXPECT_EQ(recognizer.callCount(), 1);
    EXPECT_EQ(recognizer.lastImageSize(), QSize(40, 20));
}

TEST(RecognizeText, TurnsPhotosUprightFirst) {
    FakeTextRecognizer recognizer;
    recognizeText(rotatedByExif(encode(blank(40, 20), "JPEG")), recognizer);
    EXPECT_EQ(recognizer.lastImageSize(), QSize(20, 40));
}

// From PNG bytes to text with the real engine.
TEST(RecognizeText, ReadsGermanTextFromPngWithTesseract) {
    const int id = QFontDatabase::addApplicationFont(
        u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"_qs);
    ASSERT_GE(id, 0);
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(28);
    QImage image = blank(700, 100);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(30, 60, u"Zahlung für März erhalten"_qs);
    }
    const QString text = recognizeText(encode(image, "PNG"), TesseractTextRecognizer());
    // Loose on purpose: the engine may miss a character; the words must be there.
    EXPECT_TRUE(text.contains(u"Zahlung"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"erhalten"_qs)) << text.toStdString();
}

}  // namespace
