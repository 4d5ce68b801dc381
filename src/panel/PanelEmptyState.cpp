/*
 * Chooses the texts for an empty list and packs them into a map for the view. The checks run from
 * strongest to weakest: existing rows suppress the content, a query comes next, and only then does
 * the section decide. The German strings double as lookup keys for localized, so rewording one
 * here also changes its key.
 */
#include "PanelEmptyState.h"

std::optional<PanelEmptyState::Content> PanelEmptyState::build(int rowCount, const QString& query,
                                                                bool boardShown,
                                                                AppLanguage language) {
    if (rowCount > 0) {
        return std::nullopt;
    }
    const auto text = [language](const QString& key) { return localized(key, language); };
    // Tested before the section, so an empty board with the query "abc" reports no matches instead
    // of claiming that the board is empty.
    if (!query.isEmpty()) {
        return Content{
            QStringLiteral("magnifyingglass"), text(QStringLiteral("Keine Treffer")),
            text(QStringLiteral("Anderen Begriff probieren – oder ⌫ drücken, um Filter zu "
                                "entfernen."))};
    }
    if (!boardShown) {
        return Content{
            QStringLiteral("sparkles.rectangle.stack"), text(QStringLiteral("Noch nichts kopiert")),
            text(QStringLiteral("Kopiere irgendwo etwas mit Strg+C – es erscheint sofort hier."))};
    }
    return Content{QStringLiteral("tray"), text(QStringLiteral("Dieses Board ist noch leer")),
                   text(QStringLiteral("Strg+B im Verlauf speichert die Auswahl hierher, Strg+N "
                                       "legt ein neues Snippet an – oder zieh eine Karte auf den "
                                       "Chip."))};
}

QVariantMap PanelEmptyState::toVariantMap(const std::optional<Content>& content) {
    if (!content) {
        return {};
    }
    return {{QStringLiteral("symbol"), content->symbol},
            {QStringLiteral("title"), content->title},
            {QStringLiteral("hint"), content->hint}};
}
