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
        // A select-all in a large folder copies 100,000 files; a title is read for every row
        // drawn, so it takes names only until it holds more than a title keeps.
        QString names;
        for (const QString& path : fileURLs) {
            QString trimmed = path;
            while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
            const QString name = QFileInfo(trimmed).fileName();
            if (!names.isEmpty()) names += QStringLiteral(", ");
            names += name.isEmpty() ? trimmed : name;
            if (names.size() > kTitleCharacterLimit &&
                TextHelpers::hasMoreCharactersThan(names, kTitleCharacterLimit)) {
                return TextHelpers::prefixCharacters(names, kTitleCharacterLimit);
            }
        }
        return names;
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
