#include <Thumbnail.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

namespace {

QByteArray encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// Left half red, right half blue.
QImage halves(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

QImage decodeJpeg(const std::optional<QByteArray>& bytes) {
    if (!bytes) return {};
    EXPECT_TRUE(bytes->startsWith("\xFF\xD8\xFF")) << "not a JPEG";
    return QImage::fromData(*bytes, "JPEG");
}

bool isReddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isBluish(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }

// A JPEG whose EXIF block says "rotate 90 degrees clockwise to display" (orientation 6).
// The APP1 segment goes right after the start-of-image marker.
QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation) {
    QByteArray tiff;
    tiff.append("MM\x00\x2A", 4);                      // big-endian TIFF header
    tiff.append("\x00\x00\x00\x08", 4);                // first IFD at offset 8
    tiff.append("\x00\x01", 2);                        // one entry
    tiff.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8);  // Orientation, SHORT, count 1
    tiff.append(char(orientation >> 8)).append(char(orientation & 0xFF)).append("\x00\x00", 2);
    tiff.append("\x00\x00\x00\x00", 4);                // no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    const quint16 length = quint16(payload.size() + 2);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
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
    ihdr.append("\x08\x06\x00\x00\x00", 5);  // 8 bit, RGBA, deflate, no filter, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(pngChunk("IHDR", ihdr));
    png.append(pngChunk("IDAT", QByteArray("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)));
    png.append(pngChunk("IEND", {}));
    return png;
}

// A small baseline JPEG whose frame header is rewritten to declare width x height.
QByteArray hugeJpegHeader(quint16 width, quint16 height) {
    QByteArray jpeg = encode(QImage(8, 8, QImage::Format_RGB32), "JPEG");
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    EXPECT_GT(sof, 0);
    // SOF0: marker(2) length(2) precision(1) height(2) width(2)
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

QSize declaredSize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

struct SizeCase {
    QSize source;
    QSize thumbnail;
};

class ThumbnailSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ThumbnailSizeTest, LongerSideFitsWithoutUpscaling) {
    const QImage source = halves(GetParam().source.width(), GetParam().source.height());
    const QImage thumbnail =
        decodeJpeg(makeJPEGThumbnail(encode(source, "PNG"), kThumbnailMaxPixelSize));
    EXPECT_EQ(thumbnail.size(), GetParam().thumbnail);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThumbnailSizeTest,
    ::testing::Values(SizeCase{{1000, 500}, {320, 160}}, SizeCase{{400, 1000}, {128, 320}},
                      SizeCase{{320, 320}, {320, 320}}, SizeCase{{321, 100}, {320, 100}},
                      SizeCase{{100, 50}, {100, 50}},      // small images keep their size
                      SizeCase{{5000, 3}, {320, 1}},       // never a zero side
                      SizeCase{{4000, 3000}, {320, 240}}));

TEST(MakeJPEGThumbnail, KeepsTheContentInPlace) {
    const QImage thumbnail =
        decodeJpeg(makeJPEGThumbnail(encode(halves(1000, 500), "PNG"), kThumbnailMaxPixelSize));
    ASSERT_EQ(thumbnail.size(), QSize(320, 160));
    EXPECT_TRUE(isReddish(thumbnail.pixel(40, 80)));
    EXPECT_TRUE(isBluish(thumbnail.pixel(280, 80)));
}

TEST(MakeJPEGThumbnail, ReadsJpegAndOtherFormats) {
    for (const char* format : {"JPEG", "BMP", "TIFF", "WEBP"}) {
        const QImage thumbnail =
            decodeJpeg(makeJPEGThumbnail(encode(halves(640, 480), format), kThumbnailMaxPixelSize));
        EXPECT_EQ(thumbnail.size(), QSize(320, 240)) << format;
    }
}

TEST(MakeJPEGThumbnail, AppliesExifOrientation) {
    // Stored landscape with red on the left; orientation 6 turns it upright with red on top.
    const QByteArray rotated = withExifOrientation(encode(halves(640, 320), "JPEG", 95), 6);
    ASSERT_EQ(declaredSize(rotated), QSize(640, 320));  // the fixture really is stored landscape

    const QImage thumbnail = decodeJpeg(makeJPEGThumbnail(rotated, kThumbnailMaxPixelSize));
    ASSERT_EQ(thumbnail.size(), QSize(160, 320));
    EXPECT_TRUE(isReddish(thumbnail.pixel(80, 40)));
    EXPECT_TRUE(isBluish(thumbnail.pixel(80, 280)));
}

TEST(MakeJPEGThumbnail, CorruptDataGivesNone) {
    const QByteArray png = encode(halves(200, 100), "PNG");
    const QByteArray cases[] = {
        QByteArray(),
        QByteArrayLiteral("not an image at all"),
        QByteArray(4096, '\xAB'),
        QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, '\x00'),
        png.left(png.size() / 3),                                   // cut in the pixel data
        QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(300, '\x11'),  // JPEG start, then noise
    };
    for (const QByteArray& bytes : cases) {
        EXPECT_FALSE(makeJPEGThumbnail(bytes, kThumbnailMaxPixelSize)) << bytes.left(16).toHex().constData();
    }
}

TEST(MakeJPEGThumbnail, RefusesImagesDeclaredTooLargeToDecode) {
    // Each header is valid and read back with its declared size; the pixels would need
    // gigabytes, so nothing may be decoded.
    const QByteArray png = hugePngHeader(60'000, 60'000);
    ASSERT_EQ(declaredSize(png), QSize(60'000, 60'000));
    EXPECT_FALSE(makeJPEGThumbnail(png, kThumbnailMaxPixelSize));

    const QByteArray tallPng = hugePngHeader(1, 500'000'000);
    EXPECT_FALSE(makeJPEGThumbnail(tallPng, kThumbnailMaxPixelSize));

    // Just over the decode limit: 8193 x 8192 x 4 bytes > 256 MiB.
    EXPECT_FALSE(makeJPEGThumbnail(hugePngHeader(8193, 8192), kThumbnailMaxPixelSize));

    const QByteArray jpeg = hugeJpegHeader(65'000, 65'000);
    ASSERT_EQ(declaredSize(jpeg), QSize(65'000, 65'000));
    EXPECT_FALSE(makeJPEGThumbnail(jpeg, kThumbnailMaxPixelSize));
}

TEST(MakeJPEGThumbnail, NonPositiveSizeGivesNone) {
    EXPECT_FALSE(makeJPEGThumbnail(encode(halves(20, 20), "PNG"), 0));
}

}  // namespace
