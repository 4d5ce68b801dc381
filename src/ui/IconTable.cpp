/*
 * Maps dotted symbol names to bundled SVG files and builds the image addresses that
 * IconImageProvider later takes apart. The resource folder itself serves as the table: a symbol is
 * known when its name is well formed and its file exists. Application icons are checked against
 * the icon theme instead, and hits are remembered per object.
 */
#include "IconTable.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QRegularExpression>

namespace {

// Symbol names are lower-case words joined by dots; a file name joins them by dashes.
bool isSymbolName(const QString& symbol) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)*$"));
    return pattern.match(symbol).hasMatch();
}

QString fileName(const QString& symbol) {
    return QString(symbol).replace(QLatin1Char('.'), QLatin1Char('-'));
}

}  // namespace

IconTable::IconTable(QObject* parent) : QObject(parent) {}

QString IconTable::fileFor(const QString& symbol) {
    return hasSymbol(symbol) ? fileName(symbol) : QString();
}

bool IconTable::hasSymbol(const QString& symbol) {
    // The name check comes first, so "a-b" is refused although it would lead to the same file as
    // "a.b".
    return isSymbolName(symbol) &&
           QFile::exists(kResourceFolder + fileName(symbol) + QStringLiteral(".svg"));
}

QStringList IconTable::symbols() {
    QStringList result;
    const QStringList files =
        QDir(kResourceFolder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // Reverses `fileName`: "a-b.svg" loses its four-character ending and becomes "a.b". This
        // is unambiguous because symbol names contain no dashes.
        result.append(file.chopped(4).replace(QLatin1Char('-'), QLatin1Char('.')));
    }
    return result;
}

QUrl IconTable::url(const QString& symbol, const QColor& color) const {
    // The fallback goes through the same lookup, so its file must exist, or the address would have
    // an empty file part.
    const QString file = hasSymbol(symbol) ? fileFor(symbol) : fileFor(kFallbackSymbol);
    // The colour travels without its "#", which a URL would take for a fragment.
    const QString colour = color.name(QColor::HexArgb).mid(1);
    return QUrl(QStringLiteral("image://%1/%2/%3").arg(kProviderName, file, colour));
}

bool IconTable::hasAppIcon(const QString& identifier) {
    if (identifier.isEmpty()) {
        return false;
    }
    if (m_knownAppIcons.contains(identifier)) {
        return true;
    }
    if (QIcon::hasThemeIcon(identifier.toLower()) || QIcon::hasThemeIcon(identifier)) {
        // Just the key matters; the stored value is always true, and misses are not entered.
        m_knownAppIcons.insert(identifier, true);
        return true;
    }
    return false;
}

QUrl IconTable::appIconUrl(const QString& identifier) {
    if (!hasAppIcon(identifier)) {
        return {};
    }
    // Encoding keeps characters such as "/" or a space in the identifier from altering the
    // address; `IconImageProvider::appIcon` decodes it again.
    return QUrl(QStringLiteral("image://%1/_app/").arg(kProviderName) +
                QString::fromLatin1(QUrl::toPercentEncoding(identifier)));
}
