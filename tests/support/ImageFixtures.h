#pragma once

// Image bytes for tests: small well-formed images, images whose headers declare sizes no
// decoder should allocate for, and JPEGs with an EXIF orientation.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QtEndian>

// `image` in `format` ("PNG", "JPEG"); `quality` as QImage::save takes it (-1: the default).
inline QByteArray encodeImage(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// PNG bytes of a small image of one colour.
inline QByteArray pngImage(int width = 40, int height = 30) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return encodeImage(image, "PNG");
}

// The CRC-32 a PNG chunk carries over its type and data.
inline quint32 pngCrc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One PNG chunk: length, four-letter type, data, CRC.
inline QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    const quint32 length = qToBigEndian(quint32(data.size()));
    chunk.append(reinterpret_cast<const char*>(&length), 4);
    const QByteArray typed = QByteArray(type, 4) + data;
    chunk.append(typed);
    const quint32 crc = qToBigEndian(pngCrc32(typed));
    chunk.append(reinterpret_cast<const char*>(&crc), 4);
    return chunk;
}

// A well-formed PNG header declaring width x height RGBA pixels, followed by a tiny, wrong
// pixel stream. Decoding it for real would first need width * height * 4 bytes.
inline QByteArray hugePngHeader(quint32 width, quint32 height) {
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

// `jpeg` with an EXIF block carrying `orientation` (6: "rotate 90 degrees clockwise to
// display"). The APP1 segment goes right after the start-of-image marker.
inline QByteArray withExifOrientation(const QByteArray& jpeg, quint16 orientation) {
    QByteArray tiff;
    tiff.append("MM\x00\x2A", 4);                        // big-endian TIFF header
    tiff.append("\x00\x00\x00\x08", 4);                  // first IFD at offset 8
    tiff.append("\x00\x01", 2);                          // one entry
    tiff.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8);  // Orientation, SHORT, count 1
    tiff.append(char(orientation >> 8)).append(char(orientation & 0xFF)).append("\x00\x00", 2);
    tiff.append("\x00\x00\x00\x00", 4);                  // no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    const quint16 length = quint16(payload.size() + 2);
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}
