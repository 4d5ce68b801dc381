/*
 * Converts between WAVE files and float samples in memory. Reading walks the chunks of the file:
 * "fmt " sets how the samples are decoded, and the first "data" chunk ends the walk with a result.
 * Writing produces a fixed 44-byte header followed by 16-bit samples, whatever the width they were
 * read from.
 */
#include "WavFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

quint16 u16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char* p) { return qFromLittleEndian<quint32>(p); }

}  // namespace

std::optional<WavFile> WavFile::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        return std::nullopt;
    }
    int format = 0;
    int bits = 0;
    WavFile wav;
    qsizetype at = 12;
    // Each chunk is a 4-byte id and a 4-byte size before its body; unknown chunks are stepped
    // over.
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        qint64 size = u32(bytes.constData() + at + 4);
        const qsizetype body = at + 8;
        // sox writes 0xFFFFFFFF-sized data chunks when streaming: take what is there.
        size = std::min<qint64>(size, bytes.size() - body);
        if (id == "fmt " && size >= 16) {
            const char* p = bytes.constData() + body;
            format = u16(p);
            wav.channelCount = u16(p + 2);
            wav.sampleRate = int(u32(p + 4));
            bits = u16(p + 14);
            // The extensible header keeps the real format code in the first two bytes of its
            // subformat field, 24 bytes into the chunk.
            if (format == 0xFFFE && size >= 26) format = u16(p + 24);
        } else if (id == "data") {
            // The format has to be known before the samples, so a "data" chunk ahead of "fmt "
            // gives none.
            if (format == 0 || wav.channelCount <= 0 || bits <= 0) return std::nullopt;
            const int width = bits / 8;
            // An incomplete last sample is dropped: 7 bytes at 16 bits give 3 samples.
            const qsizetype count = qsizetype(size) / width;
            wav.samples.resize(std::size_t(count));
            const char* p = bytes.constData() + body;
            for (qsizetype i = 0; i < count; ++i, p += width) {
                float value = 0.0f;
                if (format == 3 && bits == 32) {
                    std::memcpy(&value, p, 4);
                } else if (format == 1 && bits == 8) {
                    value = (float(quint8(*p)) - 128.0f) / 128.0f;
                } else if (format == 1 && bits == 16) {
                    value = float(qint16(u16(p))) / 32768.0f;
                } else if (format == 1 && bits == 24) {
                    // The three bytes go into the upper 24 bits so that the shift back by 8
                    // carries the sign: FF FF FF becomes 0xFFFFFF00, which is -256, and then -1.
                    const qint32 v = qint32((quint32(quint8(p[0])) << 8) |
                                            (quint32(quint8(p[1])) << 16) |
                                            (quint32(quint8(p[2])) << 24)) >> 8;
                    value = float(v) / 8388608.0f;
                } else if (format == 1 && bits == 32) {
                    value = float(double(qint32(u32(p))) / 2147483648.0);
                } else {
                    return std::nullopt;
                }
                wav.samples[std::size_t(i)] = value;
            }
            return wav;
        }
        // Chunks start at even offsets: a body of 5 bytes at 20 is followed by a pad byte, and the
        // next chunk is at 26.
        at = body + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

bool WavFile::write(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray data;
    data.resize(qsizetype(samples.size()) * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Clipping comes first because a value beyond the range would not fit 16 bits; 1 becomes
        // 32767 and -1 becomes -32767.
        const float clipped = std::clamp(samples[i], -1.0f, 1.0f);
        qToLittleEndian<qint16>(qint16(std::lround(clipped * 32767.0f)), data.data() + i * 2);
    }
    QByteArray header(44, '\0');
    char* h = header.data();
    std::memcpy(h, "RIFF", 4);
    // The size counts what follows its own field: the 44 header bytes less the first 8, plus the
    // samples.
    qToLittleEndian<quint32>(quint32(36 + data.size()), h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20);
    qToLittleEndian<quint16>(quint16(channelCount), h + 22);
    qToLittleEndian<quint32>(quint32(sampleRate), h + 24);
    qToLittleEndian<quint32>(quint32(sampleRate * channelCount * 2), h + 28);
    qToLittleEndian<quint16>(quint16(channelCount * 2), h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(quint32(data.size()), h + 40);
    return file.write(header) == header.size() && file.write(data) == data.size();
}
