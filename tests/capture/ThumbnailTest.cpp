#include <Thumbnail.h>

#include <ImageFixtures.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

namespace {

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

// A small baseline JPEG whose frame header is rewritten to declare width x height.
QByteArray hugeJpegHeader(quint16 width, quint16 height) {
    QByteArray jpeg = encodeImage(QImage(8, 8, QImage::Format_RGB32), "JPEG");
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
        decodeJpeg(makeJPEGThumbnail(encodeImage(source, "PNG"), kThumbnailMaxPixelSize));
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
        decodeJpeg(makeJPEGThumbnail(encodeImage(halves(1000, 500), "PNG"),
                                     kThumbnailMaxPixelSize));
    ASSERT_EQ(thumbnail.size(), QSize(320, 160));
    EXPECT_TRUE(isReddish(thumbnail.pixel(40, 80)));
    EXPECT_TRUE(isBluish(thumbnail.pixel(280, 80)));
}

TEST(MakeJPEGThumbnail, ReadsJpegAndOtherFormats) {
    for (const char* format : {"JPEG", "BMP", "TIFF", "WEBP"}) {
        const QImage thumbnail =
            decodeJpeg(makeJPEGThumbnail(encodeImage(halves(640, 480), format),
                                         kThumbnailMaxPixelSize));
        EXPECT_EQ(thumbnail.size(), QSize(320, 240)) << format;
    }
}

// The halves stored as PNG in each pixel format a copied picture arrives in: the thumbnail
// keeps the colours of each half. A two-colour PNG (one bit per pixel) came out as grey noise,
// and a transparent picture on black.
TEST(MakeJPEGThumbnail, KeepsTheColoursOfEveryPixelFormat) {
    struct Case {
        const char* name;
        QImage source;
        bool (*left)(QRgb);
        bool (*right)(QRgb);
    };
    const auto whitish = [](QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; };
    QImage transparentLeft = halves(1000, 500).convertToFormat(QImage::Format_ARGB32);
    {
        QPainter painter(&transparentLeft);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 0, 500, 500, Qt::transparent);
    }
    const Case cases[] = {
        {"32-bit", halves(1000, 500), isReddish, isBluish},
        {"two colours, one bit each",
         halves(1000, 500).convertToFormat(QImage::Format_Mono, {qRgb(255, 0, 0), qRgb(0, 0, 255)}),
         isReddish, isBluish},
        {"eight-bit palette",
         halves(1000, 500).convertToFormat(QImage::Format_Indexed8,
                                           {qRgb(255, 0, 0), qRgb(0, 0, 255)}),
         isReddish, isBluish},
        {"transparent half", transparentLeft, whitish, isBluish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = encodeImage(c.source, "PNG");
        const QImage thumbnail = decodeJpeg(makeJPEGThumbnail(png, kThumbnailMaxPixelSize));
        ASSERT_EQ(thumbnail.size(), QSize(320, 160));
        for (const int y : {10, 80, 150}) {
            EXPECT_TRUE(c.left(thumbnail.pixel(40, y))) << std::hex << thumbnail.pixel(40, y);
            EXPECT_TRUE(c.right(thumbnail.pixel(280, y))) << std::hex << thumbnail.pixel(280, y);
        }
    }
}

TEST(MakeJPEGThumbnail, AppliesExifOrientation) {
    // Stored landscape with red on the left; orientation 6 turns it upright with red on top.
    const QByteArray rotated = withExifOrientation(encodeImage(halves(640, 320), "JPEG", 95), 6);
    ASSERT_EQ(declaredSize(rotated), QSize(640, 320));  // the fixture really is stored landscape

    const QImage thumbnail = decodeJpeg(makeJPEGThumbnail(rotated, kThumbnailMaxPixelSize));
    ASSERT_EQ(thumbnail.size(), QSize(160, 320));
    EXPECT_TRUE(isReddish(thumbnail.pixel(80, 40)));
    EXPECT_TRUE(isBluish(thumbnail.pixel(80, 280)));
}

TEST(MakeJPEGThumbnail, CorruptDataGivesNone) {
    const QByteArray png = encodeImage(halves(200, 100), "PNG");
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
    EXPECT_FALSE(makeJPEGThumbnail(encodeImage(halves(20, 20), "PNG"), 0));
}

}  // namespace
