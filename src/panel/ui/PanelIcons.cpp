/*
 * Maps symbol names to icon files through one constant table and builds image addresses from them.
 * A bundled icon's address has the form that PanelIconProvider parses, file name and then colour.
 * An application icon's address is given only after the icon theme has confirmed the icon, and
 * those confirmations are the only state an object keeps.
 */
#include "PanelIcons.h"

#include <QHash>
#include <QIcon>

namespace {

// Built on the first call and shared from then on. The file names have hyphens where the symbols
// have dots, as in "sun.max" and "sun-max", because PanelIconProvider's pattern accepts only
// lower-case letters, digits and hyphens; a new entry must keep to that.
const QHash<QString, QString>& table() {
    static const QHash<QString, QString> symbols = {
        {QStringLiteral("magnifyingglass"), QStringLiteral("magnifyingglass")},
        {QStringLiteral("xmark"), QStringLiteral("xmark")},
        {QStringLiteral("text.alignleft"), QStringLiteral("text-alignleft")},
        {QStringLiteral("textformat"), QStringLiteral("textformat")},
        {QStringLiteral("link"), QStringLiteral("link")},
        {QStringLiteral("photo"), QStringLiteral("photo")},
        {QStringLiteral("doc"), QStringLiteral("doc")},
        {QStringLiteral("paintpalette"), QStringLiteral("paintpalette")},
        {QStringLiteral("sun.max"), QStringLiteral("sun-max")},
        {QStringLiteral("moon"), QStringLiteral("moon")},
        {QStringLiteral("calendar"), QStringLiteral("calendar")},
        {QStringLiteral("calendar.badge.clock"), QStringLiteral("calendar-badge-clock")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("clock-arrow-circlepath")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("square-grid-2x2")},
        {QStringLiteral("app"), QStringLiteral("app")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-badge-plus")},
        {QStringLiteral("bookmark"), QStringLiteral("bookmark")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("pause-circle-fill")},
        {QStringLiteral("hourglass"), QStringLiteral("hourglass")},
        {QStringLiteral("timer"), QStringLiteral("timer")},
        {QStringLiteral("pin"), QStringLiteral("pin")},
        {QStringLiteral("pin.slash"), QStringLiteral("pin-slash")},
        {QStringLiteral("pin.fill"), QStringLiteral("pin-fill")},
        {QStringLiteral("character.cursor.ibeam"), QStringLiteral("character-cursor-ibeam")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("checkmark-circle-fill")},
        // The chip bar and the filter suggestions.
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder-fill")},
        {QStringLiteral("folder.badge.minus"), QStringLiteral("folder-badge-minus")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock-fill")},
        {QStringLiteral("lock.open.fill"), QStringLiteral("lock-open-fill")},
        {QStringLiteral("plus"), QStringLiteral("plus")},
        {QStringLiteral("line.3.horizontal.decrease.circle"),
         QStringLiteral("line-3-horizontal-decrease-circle")},
    };
    return symbols;
}

}  // namespace

PanelIcons::PanelIcons(QObject* parent) : QObject(parent) {}

QString PanelIcons::fileFor(const QString& symbol) {
    return table().value(symbol);
}

bool PanelIcons::hasSymbol(const QString& symbol) {
    return table().contains(symbol);
}

// The order is that of the hash, not of the table above, and may differ between runs.
QStringList PanelIcons::symbols() {
    return table().keys();
}

QUrl PanelIcons::url(const QString& symbol, const QColor& color) const {
    // kFallbackSymbol must itself stay in the table, or an unknown symbol would give an address
    // without a file name.
    const QString file = hasSymbol(symbol) ? fileFor(symbol) : fileFor(kFallbackSymbol);
    // The colour travels without its "#", which a URL would take for a fragment.
    const QString colour = color.name(QColor::HexArgb).mid(1);
    return QUrl(QStringLiteral("image://%1/%2/%3").arg(kProviderName, file, colour));
}

bool PanelIcons::hasAppIcon(const QString& identifier) {
    if (identifier.isEmpty()) {
        return false;
    }
    // Entries are keyed by the identifier as given, so two spellings of one name are looked up
    // separately. Only the key counts; the stored value is never read.
    if (m_knownAppIcons.contains(identifier)) {
        return true;
    }
    // The lower-case form is tried first, so "Firefox" finds a theme icon named "firefox"; the
    // exact spelling serves themes that keep capitals.
    if (QIcon::hasThemeIcon(identifier.toLower()) || QIcon::hasThemeIcon(identifier)) {
        m_knownAppIcons.insert(identifier, true);
        return true;
    }
    return false;
}

QUrl PanelIcons::appIconUrl(const QString& identifier) {
    if (!hasAppIcon(identifier)) {
        return {};
    }
    // Encoding keeps a slash, "#" or "%" in the identifier from being read as part of the
    // address's structure. The encoded form is plain ASCII, so fromLatin1 loses nothing.
    return QUrl(QStringLiteral("image://panelimages/appicon/") +
                QString::fromLatin1(QUrl::toPercentEncoding(identifier)));
}
