#include "FileListFormats.h"

#include <QStringEncoder>
#include <QUrl>

#include <algorithm>
#include <array>
#include <exception>

namespace {

// The bytes a file URL's path holds as they stand, as QUrl writes it: the unreserved
// characters, the sub-delimiters, ":", "@", "/", "[" and "]". Every other byte is
// percent-encoded.
constexpr std::array<bool, 256> kKeptInPath = [] {
    std::array<bool, 256> kept{};
    for (unsigned char c = 'a'; c <= 'z'; ++c) kept[c] = true;
    for (unsigned char c = 'A'; c <= 'Z'; ++c) kept[c] = true;
    for (unsigned char c = '0'; c <= '9'; ++c) kept[c] = true;
    for (unsigned char c : std::string_view("-._~!$&'()*+,;=:@/[]")) kept[c] = true;
    return kept;
}();

// Whether the file URL of `path` is written here, byte for byte what
// QUrl::fromLocalFile(path).toEncoded() gives. Written by hand because QUrl parses and checks
// every URL it builds (100,000 paths took a fifth of a second). Paths QUrl reads in a way of
// its own ("//" and a host, a relative path, text that is not valid UTF-16) are left to it.
bool encodedByHand(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1String("//")) &&
           QStringView(path).isValidUtf16();
}

// The file URLs of `paths`, each followed by `separator`.
QByteArray fileUrls(const QStringList& paths, QByteArrayView separator) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr char kScheme[] = "file://";
    qsizetype guess = 0;
    for (const QString& path : paths) guess += 7 + path.size() + separator.size();
    QByteArray list(guess + guess / 8, Qt::Uninitialized);
    qsizetype size = 0;
    // Room for `bytes` more, growing by half at least.
    const auto roomFor = [&](qsizetype bytes) {
        if (size + bytes > list.size()) list.resize(std::max(size + bytes, list.size() * 3 / 2));
        return list.data() + size;
    };
    QByteArray utf8;
    for (const QString& path : paths) {
        char* out = nullptr;
        if (encodedByHand(path)) {
            utf8.resize(3 * path.size());  // at most 3 bytes for each UTF-16 unit
            QStringEncoder toUtf8(QStringEncoder::Utf8);
            const char* const utf8End = toUtf8.appendToBuffer(utf8.data(), path);
            out = std::copy_n(kScheme, 7, roomFor(7 + 3 * (utf8End - utf8.constData()) +
                                                  separator.size()));
            for (const char* c = utf8.constData(); c != utf8End; ++c) {
                const auto byte = static_cast<unsigned char>(*c);
                if (kKeptInPath[byte]) {
                    *out++ = *c;
                } else {
                    *out++ = '%';
                    *out++ = kHex[byte >> 4];
                    *out++ = kHex[byte & 0xF];
                }
            }
        } else {
            const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
            out = std::copy(url.begin(), url.end(), roomFor(url.size() + separator.size()));
        }
        out = std::copy(separator.begin(), separator.end(), out);
        size = out - list.constData();
    }
    list.truncate(size);
    return list;
}

}  // namespace

void FileListFormats::addTo(Clipboard::Content& content, const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    // A select-all in a large folder is 100,000 paths, and a paste asks for one form of them.
    content.setDataOnDemand(QString::fromLatin1(Clipboard::kUriListType),
                            [paths] { return uriList(paths); });
    content.setDataOnDemand(QString::fromLatin1(Clipboard::kGnomeCopiedFilesType),
                            [paths] { return gnomeCopiedFiles(paths); });
    content.setDataOnDemand(QString::fromLatin1(Clipboard::kPlainTextUtf8Type),
                            [paths] { return plainText(paths); });
}

void FileListFormats::addTo(Clipboard::Content& content, const StoredFileList& list) {
    // Each form decodes the list on its own: a paste is mostly asked for one of them, and the
    // clipboard keeps the stored form (5 MB for 100,000 paths) rather than the paths as strings.
    const auto made = [list](QByteArray (*form)(const QStringList&)) {
        return [list, form] {
            QStringList paths;
            try {
                paths = list.paths();
            } catch (const std::exception&) {
                return QByteArray();
            }
            return paths.isEmpty() ? QByteArray() : form(paths);
        };
    };
    content.setDataOnDemand(QString::fromLatin1(Clipboard::kUriListType), made(&uriList));
    content.setDataOnDemand(QString::fromLatin1(Clipboard::kGnomeCopiedFilesType),
                            made(&gnomeCopiedFiles));
    content.setDataOnDemand(QString::fromLatin1(Clipboard::kPlainTextUtf8Type),
                            made(&plainText));
}

QByteArray FileListFormats::uriList(const QStringList& paths) {
    return fileUrls(paths, "\r\n");
}

QByteArray FileListFormats::gnomeCopiedFiles(const QStringList& paths) {
    QByteArray list = "copy\n" + fileUrls(paths, "\n");
    list.chop(1);
    return list;
}

QByteArray FileListFormats::plainText(const QStringList& paths) {
    // Straight into UTF-8, without the joined text in between; room for ASCII, grown by half
    // where the paths need more.
    qsizetype room = 0;
    qsizetype longest = 0;
    for (const QString& path : paths) {
        room += path.size() + 1;
        longest = std::max(longest, path.size());
    }
    QByteArray text(room + 2 * longest, Qt::Uninitialized);
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    qsizetype size = 0;
    for (const QString& path : paths) {
        const qsizetype most = 1 + 3 * path.size();
        if (size + most > text.size()) text.resize(std::max(size + most, text.size() * 3 / 2));
        char* end = text.data() + size;
        if (size > 0) *end++ = '\n';
        size = toUtf8.appendToBuffer(end, path) - text.constData();
    }
    text.truncate(size);
    return text;
}
