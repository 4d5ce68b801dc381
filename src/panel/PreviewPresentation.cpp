/*
 * Works out the values the preview pane draws for one clip. make() fills the fixed texts first and
 * returns early without an item; otherwise the clip's kind selects the section to fill, and chips
 * and footer follow for every kind. Fields that a kind does not use keep their defaults, so the
 * view can read them regardless. make() leaves only the picture's path open: setImageRow() derives
 * it from the chosen imageSource and therefore has to run afterwards.
 */
#include "PreviewPresentation.h"

#include "ColorFromHex.h"
#include "HtmlSanitizer.h"

#include <ColorString.h>
#include <AppLanguage.h>
#include <LocaleDateFormatter.h>
#include <LocalizedCount.h>
#include <MessageDetectors.h>
#include <TextHelpers.h>

#include <QBuffer>
#include <QImageReader>
#include <QMimeDatabase>

#include <algorithm>

namespace {

// Whether the bytes' header reads as a picture of a size; the pixels are decoded by the view.
bool readsAsImage(const std::optional<QByteArray>& data) {
    if (!data || data->isEmpty()) {
        return false;
    }
    // QBuffer takes a non-const array; this copy shares the bytes with the original as long as
    // neither is changed.
    QByteArray bytes = *data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // canRead() only tells that the format is recognised. The size tests also refuse a header that
    // gives no size or a side of zero.
    return reader.canRead() && reader.size().isValid() && !reader.size().isEmpty();
}

QString withoutLeadingWww(const QString& host) {
    // Takes off one prefix and keeps other subdomains. The comparison is case-sensitive, which
    // suffices because QUrl::host() returns lower case.
    return host.startsWith(QLatin1String("www.")) ? host.mid(4) : host;
}

}  // namespace

QString PreviewPresentation::fileSymbol(const QString& path) {
    // Settled before the lookup, since nothing after the last slash is left to look up by name.
    if (path.endsWith(QLatin1Char('/'))) {
        return QStringLiteral("folder");
    }
    static const QMimeDatabase database;
    // By the name alone: mimeTypesForFileName never opens or stats the path.
    const QList<QMimeType> types = database.mimeTypesForFileName(path);
    if (types.isEmpty()) {
        return QStringLiteral("doc");
    }
    // When several types fit the name, the first alone decides.
    const QString icon = types.first().genericIconName();
    if (icon == QLatin1String("image-x-generic")) return QStringLiteral("photo");
    if (icon == QLatin1String("video-x-generic")) return QStringLiteral("film");
    if (icon == QLatin1String("audio-x-generic")) return QStringLiteral("music.note");
    if (icon == QLatin1String("package-x-generic")) return QStringLiteral("doc.zipper");
    if (icon == QLatin1String("text-x-generic") || icon == QLatin1String("text-x-script") ||
        icon == QLatin1String("x-office-document")) {
        return QStringLiteral("doc.text");
    }
    return QStringLiteral("doc");
}

void PreviewPresentation::setImageRow(const QString& rowID) {
    // With imageSource "thumbnail" and row "42" the path becomes "thumb/42". Without a source, a
    // path from an earlier call is cleared.
    if (imageSource == QLatin1String("resolved")) {
        imagePath = QStringLiteral("preview/") + rowID;
    } else if (imageSource == QLatin1String("imageData")) {
        imagePath = QStringLiteral("clip/") + rowID;
    } else if (imageSource == QLatin1String("thumbnail")) {
        imagePath = QStringLiteral("thumb/") + rowID;
    } else {
        imagePath.clear();
    }
}

QStringList PreviewPresentation::symbols() {
    // Each symbol fileSymbol() can return is listed, so a new one there needs an entry here. Chip
    // symbols come in with the suggestions and are not included.
    return {QStringLiteral("text.append"),   QStringLiteral("link.circle.fill"),
            QStringLiteral("app"),           QStringLiteral("clock"),
            QStringLiteral("internaldrive"), QStringLiteral("timer"),
            QStringLiteral("photo"),         QStringLiteral("film"),
            QStringLiteral("music.note"),    QStringLiteral("doc.zipper"),
            QStringLiteral("doc.text"),      QStringLiteral("folder"),
            QStringLiteral("doc")};
}

PreviewPresentation PreviewPresentation::make(const Inputs& in) {
    PreviewPresentation p;
    const auto text = [&in](const char* key) {
        // The keys contain umlauts and other non-ASCII characters as UTF-8, which a Latin-1
        // conversion would garble.
        return localized(QString::fromUtf8(key), in.language);
    };
    p.fontSize = in.fontSize;
    p.emptyText = text("Kein Element ausgewählt");
    p.openLinkText = text("Im Browser öffnen");
    p.allActionsText = text("alle Aktionen");
    p.expiryText = text("Sensibler Inhalt – wird automatisch gelöscht");
    if (!in.item) {
        return p;
    }
    const ClipItem& item = *in.item;
    const QLocale locale = AppLanguages::locale(in.language);
    p.hasItem = true;
    const QString plain = item.plainText.value_or(QString());

    switch (item.kind) {
    case ClipItemKind::text:
    case ClipItemKind::richText: {
        p.section = QStringLiteral("text");
        // The limit is tested before anything is counted, so a megabyte text costs only its
        // first characters.
        const bool cut = TextHelpers::hasMoreCharactersThan(plain, in.characterLimit);
        p.text = cut ? TextHelpers::prefixCharacters(plain, in.characterLimit) : plain;
        // A cut text has exactly the limit's length and needs no counting; an uncut one is no
        // longer than the limit, so counting it stays cheap.
        const qint64 shownCount = cut ? in.characterLimit : TextHelpers::characterCount(p.text);
        // With a limit of 2000, a text of 5000 characters is cut and its total counted as 5000. A
        // text that arrives already shortened to 2000, with truncatedFrom 90000, is not cut here,
        // yet 2000 < 90000 still marks it as truncated.
        p.total = in.truncatedFrom ? *in.truncatedFrom
                                   : (cut ? TextHelpers::characterCount(plain) : shownCount);
        p.truncated = shownCount < p.total;
        if (p.truncated) {
            // QString::arg() does not know the placeholder %@, so the number goes in by replace().
            p.notice = text("Gekürzt – ␣ zeigt mehr, ↩ fügt alles ein (%@ Zeichen)")
                           .replace(QStringLiteral("%@"), locale.toString(p.total));
        }
        // The size is tested before looksLikeHtml(), so larger data is never examined. On success
        // the sanitized HTML replaces the plain text in p.text, while total keeps the plain text's
        // count. monospaced is set only in the other branch, so it is never combined with rich.
        if (item.kind == ClipItemKind::richText && !p.truncated && item.rtfData &&
            item.rtfData->size() <= kMaxRichTextBytes &&
            HtmlSanitizer::looksLikeHtml(*item.rtfData)) {
            p.rich = true;
            p.text = HtmlSanitizer::sanitized(*item.rtfData);
        } else {
            p.monospaced = MessageDetectors::looksLikeCode(p.text);
        }
        break;
    }
    case ClipItemKind::url: {
        p.section = QStringLiteral("link");
        p.text = plain;
        if (item.plainText) {
            // Strict parsing does not repair malformed text: such a link still shows its text, but
            // gets neither a host nor a button.
            const QUrl url(plain, QUrl::StrictMode);
            if (url.isValid() && !url.host().isEmpty()) {
                // The host is shown for other schemes too, such as ftp; only the button depends on
                // the scheme.
                p.linkHost = withoutLeadingWww(url.host());
                const QString scheme = url.scheme().toLower();
                // Only web links open: a file, script or custom-scheme link is shown only.
                if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
                    p.canOpenLink = true;
                    p.link = url;
                }
            }
        }
        break;
    }
    case ClipItemKind::image:
        p.section = QStringLiteral("image");
        // The flag alone is enough for the resolved picture; headers are read only for the
        // fallbacks, the thumbnail's only when the image data fails.
        if (in.hasResolvedImage) {
            p.imageSource = QStringLiteral("resolved");
        } else if (readsAsImage(item.imageData)) {
            p.imageSource = QStringLiteral("imageData");
        } else if (readsAsImage(item.thumbnailData)) {
            p.imageSource = QStringLiteral("thumbnail");
        }
        break;
    case ClipItemKind::file: {
        p.section = QStringLiteral("files");
        const qsizetype listed = std::min<qsizetype>(item.fileURLs.size(), kMaxFileRows);
        p.files.reserve(listed);
        for (qsizetype i = 0; i < listed; ++i) {
            const QString& path = item.fileURLs[i];
            p.files.append(QVariantMap{{QStringLiteral("path"), path},
                                       {QStringLiteral("symbol"), fileSymbol(path)}});
        }
        // fileURLs may itself be a shortened list, so wholeFileCount takes precedence: 250 stored
        // paths with a whole count of 100000 leave 99900 after the 100 listed. Without that count,
        // the same paths leave 150.
        const qsizetype rest = item.wholeFileCount.value_or(item.fileURLs.size()) - listed;
        if (rest > 0) {
            p.moreFilesText =
                localizedCount(QStringLiteral("… und %1 weitere Dateien"), rest, in.language)
                    .arg(locale.toString(rest));
        }
        break;
    }
    case ClipItemKind::color: {
        p.section = QStringLiteral("color");
        p.text = plain;
        if (item.plainText) {
            // The two parsers give different results: the first also fills the hex and RGB lines,
            // the second only the swatch, with colorParsed still false. If both fail, the swatch
            // stays transparent.
            if (const std::optional<RGBAColor> parsed = parseColorString(plain)) {
                p.colorParsed = true;
                p.swatchColor = QColor::fromRgbF(float(parsed->red), float(parsed->green),
                                                 float(parsed->blue), float(parsed->alpha));
                p.hexLine = formatColorHex(parsed->red, parsed->green, parsed->blue, parsed->alpha);
                p.rgbLine = formatColorRGB(parsed->red, parsed->green, parsed->blue, parsed->alpha);
            } else if (const std::optional<QColor> color = colorFromHex(plain)) {
                p.swatchColor = *color;
            }
        }
        break;
    }
    }

    if (in.suggestions) {
        // Absent and empty suggestions both end without chips. The index is stored so that a chip
        // can be traced back to its suggestion.
        for (int i = 0; i < in.suggestions->size() && i < kMaxChips; ++i) {
            const Suggestion& s = (*in.suggestions)[i];
            p.chips.append(QVariantMap{{QStringLiteral("title"), s.title},
                                       {QStringLiteral("symbol"), s.symbol},
                                       {QStringLiteral("index"), i}});
        }
    }
    p.showsChips = !p.chips.isEmpty();

    p.appName = item.sourceAppName.value_or(QString());
    p.createdText = LocaleDateFormatter::format(item.createdAt, LocaleDateFormatter::Style::medium,
                                                LocaleDateFormatter::Style::shortStyle, locale);
    // SI units count in thousands: 1500000 bytes become 1.5 MB, written "1,5 MB" in German.
    p.sizeText = locale.formattedDataSize(item.byteSize, 1, QLocale::DataSizeSIFormat);
    p.expires = item.expiresAt.has_value();
    return p;
}
