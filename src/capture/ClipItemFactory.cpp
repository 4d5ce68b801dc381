#include "ClipItemFactory.h"

#include "Thumbnail.h"

#include <ColorString.h>
#include <TextHelpers.h>

#include <QTextBoundaryFinder>
#include <QUrl>

namespace {

bool isHexDigitCharacter(QStringView character) {
    if (character.size() != 1) return false;
    const char16_t u = character.front().unicode();
    const auto within = [u](char16_t first, char16_t last) { return u >= first && u <= last; };
    return within(u'0', u'9') || within(u'a', u'f') || within(u'A', u'F')
        || within(u'\uFF10', u'\uFF19')   // full-width digits
        || within(u'\uFF21', u'\uFF26')   // full-width A-F
        || within(u'\uFF41', u'\uFF46');  // full-width a-f
}

// The length toUtf8() would give, counted without making the copy: a text offered with an
// image may be far over the limit and is measured only to be left out. An unpaired surrogate
// counts one byte: toUtf8() writes "?" for it.
qint64 utf8Length(const QString& text) {
    qint64 bytes = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u < 0x80) {
            bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else if (c.isSurrogate()) {
            bytes += 1;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

}  // namespace

bool fitsClipTextLimit(const QString& text) {
    // Every UTF-16 unit takes at least one byte and at most three.
    if (text.size() > kMaxClipTextBytes) return false;
    if (text.size() <= kMaxClipTextBytes / 3) return true;
    return utf8Length(text) <= kMaxClipTextBytes;
}

bool isHexColorString(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('#'))) return false;
    const QStringView rest = QStringView(trimmed).mid(1);
    // Every hex digit is one UTF-16 unit, so a longer rest cannot qualify; this keeps a huge
    // text from being walked grapheme by grapheme.
    if (rest.size() > 8) return false;
    const qsizetype count = TextHelpers::characterCount(rest);
    if (count != 3 && count != 6 && count != 8) return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest.data(), rest.size());
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (!isHexDigitCharacter(rest.mid(start, end - start))) return false;
        start = end;
    }
    return true;
}

bool isSingleWebURL(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    // QChar::isSpace is the Unicode White_Space property; all such scalars lie in the BMP.
    for (const QChar c : trimmed) {
        if (c.isSpace()) return false;
    }
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    return !url.host().isEmpty();
}

std::optional<ClipItem> makeClipItem(const CapturedContent& content, const QDateTime& createdAt) {
    ClipItem item;
    item.sourceAppBundleID = content.sourceAppBundleID;
    item.sourceAppName = content.sourceAppName;
    item.createdAt = createdAt;

    if (!content.fileURLs.isEmpty()) {
        QStringList paths;
        paths.reserve(content.fileURLs.size());
        for (const QUrl& url : content.fileURLs)
            paths.append(url.isLocalFile() ? url.toLocalFile() : url.path());
        const QString joined = paths.join(QLatin1Char('\n'));
        const qint64 bytes = utf8Length(joined);
        // The joined paths are the clip's text: a list too long for it is not stored.
        if (bytes > kMaxClipTextBytes) return std::nullopt;
        item.kind = ClipItemKind::file;
        item.fileURLs = paths;
        item.plainText = joined;
        item.byteSize = bytes;
        return item;
    }

    if (content.pngImageData) {
        const QByteArray& png = *content.pngImageData;
        if (png.size() > kMaxClipImageBytes) return std::nullopt;
        item.kind = ClipItemKind::image;
        item.imageData = png;
        item.thumbnailData = makeJPEGThumbnail(png, kThumbnailMaxPixelSize);
        item.byteSize = png.size();
        // The text offered along with an image is only its caption: one over the limit is
        // left out and the image kept.
        if (content.plainText && fitsClipTextLimit(*content.plainText))
            item.plainText = content.plainText;
        return item;
    }

    if (!content.plainText || content.plainText->isEmpty()) return std::nullopt;
    const QString& text = *content.plainText;
    const qint64 bytes = utf8Length(text);
    if (bytes > kMaxClipTextBytes) return std::nullopt;
    item.byteSize = bytes;
    item.plainText = text;
    if (isHexColorString(text) || parseColorString(text)) {
        item.kind = ClipItemKind::color;
    } else if (isSingleWebURL(text)) {
        item.kind = ClipItemKind::url;
    } else if (content.rtfData && content.rtfData->size() <= kMaxClipTextBytes) {
        // Formatting over the limit is left out; the plain text is kept as a text clip.
        item.kind = ClipItemKind::richText;
        item.rtfData = content.rtfData;
    } else {
        item.kind = ClipItemKind::text;
    }
    return item;
}
