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

qint64 utf8Length(const QString& text) { return text.toUtf8().size(); }

}  // namespace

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
        item.kind = ClipItemKind::file;
        item.fileURLs = paths;
        item.plainText = joined;
        item.byteSize = utf8Length(joined);
        return item;
    }

    if (content.pngImageData) {
        const QByteArray& png = *content.pngImageData;
        if (png.size() > kMaxClipImageBytes) return std::nullopt;
        item.kind = ClipItemKind::image;
        item.imageData = png;
        item.thumbnailData = makeJPEGThumbnail(png, kThumbnailMaxPixelSize);
        item.byteSize = png.size();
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
    } else if (content.rtfData) {
        item.kind = ClipItemKind::richText;
        item.rtfData = content.rtfData;
    } else {
        item.kind = ClipItemKind::text;
    }
    return item;
}
