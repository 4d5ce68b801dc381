#include "ClipItem.h"

#include "AppLanguage.h"
#include "TextHelpers.h"

#include <QFileInfo>

namespace {
constexpr qsizetype kTitleCharacterLimit = 400;
}

ClipItem ClipItem::fromText(const QString& text, const QDateTime& createdAt) {
    ClipItem clip;
    clip.kind = ClipItemKind::text;
    clip.plainText = text;
    clip.createdAt = createdAt;
    clip.byteSize = text.toUtf8().size();
    return clip;
}

QString ClipItem::displayTitle() const {
    if (customTitle && !customTitle->isEmpty()) return *customTitle;

    if (kind == ClipItemKind::file) {
        QStringList names;
        names.reserve(fileURLs.size());
        for (const QString& path : fileURLs) {
            QString trimmed = path;
            while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
            names.append(QFileInfo(trimmed).fileName().isEmpty() ? trimmed
                                                                  : QFileInfo(trimmed).fileName());
        }
        return names.join(QStringLiteral(", "));
    }

    if (kind == ClipItemKind::image) return localized(QStringLiteral("Bild"));

    const QString head = TextHelpers::prefixCharacters(plainText.value_or(QString()),
                                                       kTitleCharacterLimit);
    // Split at "\n" only where it stands alone: "\r\n" is one character and no split point.
    QString firstLine;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= head.size(); ++i) {
        const bool atEnd = i == head.size();
        const bool isBreak = !atEnd && head[i] == QLatin1Char('\n') &&
                             !(i > 0 && head[i - 1] == QLatin1Char('\r'));
        if (atEnd || isBreak) {
            if (i > start) {
                firstLine = head.mid(start, i - start);
                break;
            }
            start = i + 1;
        }
    }
    return TextHelpers::trimmingSpacesAndTabs(firstLine);
}
