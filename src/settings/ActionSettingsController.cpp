/*
 * Joins three sources for the view: the action catalogue, the set of switched-off ids and the use
 * counts. Loading replaces all three, while a language change rebuilds only the catalogue. Edits
 * change the set in memory first, then pass through save, which stores it and raises the revision
 * so that bound views ask again.
 */
#include "ActionSettingsController.h"

#include <KeyNames.h>
#include <SettingsStore.h>

ActionSettingsController::ActionSettingsController(SettingsStore& settings, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_language(AppLanguages::current()),
      m_catalogue(PaletteActionCatalog::categories(m_language)) {}

void ActionSettingsController::loadSettings() {
    m_catalogue = PaletteActionCatalog::categories(m_language);
    // The palette reads the same array the same way, so the switches show what it hides.
    const QStringList stored = m_settings.disabledActionIDs();
    // As a set, an id stored twice counts once, and a single setEnabled(true) removes it.
    m_disabled = QSet<QString>(stored.cbegin(), stored.cend());
    m_usage = m_settings.paletteUsage();
    // Emitted once the set and the counts are in place, because rows rebuilt on this signal read
    // both at once.
    emit catalogueChanged();
    touch();
}

void ActionSettingsController::setLanguage(AppLanguage language) {
    m_language = language;
    m_catalogue = PaletteActionCatalog::categories(m_language);
    emit catalogueChanged();
    touch();
}

QString ActionSettingsController::text(const QString& key) const {
    return localized(key, m_language);
}

void ActionSettingsController::touch() {
    // Raised before the signal, so bindings that pass the revision see a new argument and call
    // isEnabled and usageText again.
    ++m_revision;
    emit changed();
}

QVariantList ActionSettingsController::categories() const {
    QVariantList result;
    for (const PaletteActionCatalog::Category& category : m_catalogue) {
        QVariantList entries;
        for (const PaletteActionCatalog::Entry& entry : category.entries) {
            entries.append(QVariantMap{{QStringLiteral("id"), entry.id},
                                       {QStringLiteral("title"), entry.title}});
        }
        result.append(QVariantMap{{QStringLiteral("name"), category.name},
                                  {QStringLiteral("entries"), entries}});
    }
    return result;
}

QString ActionSettingsController::introduction() const {
    // One arg() call fills every %1 in the text, so the shortcut appears in all three places.
    return text(QStringLiteral(
                    "Steuert, welche Aktionen die Command Palette (%1) anbietet. Deaktivierte "
                    "Aktionen verschwinden nur aus %1 – die automatische Erkennung (z. B. "
                    "Vorschau-Chips) und Voice-Befehle bleiben aktiv. Die meistgenutzten Aktionen "
                    "erscheinen in %1 oben unter „Häufig verwendet“."))
        .arg(KeyNames::fromGlyphs(u"⌘K", m_language));
}

// The unnamed int is the revision: it has no effect on the answer and only makes a binding depend
// on it.
bool ActionSettingsController::isEnabled(const QString& actionID, int) const {
    return !m_disabled.contains(actionID);
}

void ActionSettingsController::setEnabled(bool on, const QString& actionID) {
    if (on) {
        m_disabled.remove(actionID);
    } else {
        m_disabled.insert(actionID);
    }
    save();
}

void ActionSettingsController::enableAll() {
    // Also drops ids the catalogue does not list, which setEnabled leaves alone unless it is given
    // that very id.
    m_disabled.clear();
    save();
}

void ActionSettingsController::save() {
    m_settings.setDisabledActionIDs(m_disabled);
    touch();
}

QString ActionSettingsController::usageText(const QString& actionID, int) const {
    const qint64 count = m_usage.value(actionID, 0);
    if (count < 1) return QString();
    // %lld is not a marker that arg() knows, so it is replaced as plain text: a count of 12 gives
    // "12 × genutzt".
    return text(QStringLiteral("%lld × genutzt"))
        .replace(QStringLiteral("%lld"), QString::number(count));
}
