// The model side of the filter suggestions, the work context and the saved searches of the
// chip bar.
#include "PanelModel.h"

#include "PanelChipBar.h"
#include "PanelFilterSuggestions.h"
#include "PanelToast.h"

#include <AppEnvironment.h>

#include <AppLanguage.h>
#include <SettingsStore.h>
#include <TextHelpers.h>

#include <algorithm>

QList<PanelActionChip> PanelModel::filterSuggestions() {
    return PanelFilterSuggestions::build(*this);
}

// Only title and symbol are passed on. The action stays behind, so a chip is named by its position
// in this list, which is the index applyFilterSuggestion() takes.
QVariantList PanelModel::filterSuggestionChips() {
    QVariantList list;
    for (const PanelActionChip& chip : filterSuggestions()) {
        list.append(QVariantMap{{QStringLiteral("title"), chip.title},
                                {QStringLiteral("symbol"), chip.symbol}});
    }
    return list;
}

// Builds the suggestions anew, so the index counts in the list as it stands now, not in one read
// earlier. An index outside that list is ignored.
void PanelModel::applyFilterSuggestion(int index) {
    const QList<PanelActionChip> chips = filterSuggestions();
    if (index < 0 || index >= chips.size()) {
        return;
    }
    // A chip without an action still leads to the reload below.
    if (chips[index].action) {
        chips[index].action();
    }
    reloadItems(false);
}

// Sets the context rather than flipping it: std::nullopt turns it off, and the group that is
// already active returns early with no reload and no toast.
void PanelModel::toggleWorkContext(std::optional<qint64> groupID) {
    if (groupID == m_env.activeContextGroupID()) {
        return;
    }
    // Stores the context and advances the refresh token, which reloads the panel.
    m_env.setActiveContextGroupID(groupID);
    m_search.includeOtherContexts = false;
    // Asked after the new context is stored, so a board that is not visible under it gives way to
    // the history before the list is reloaded.
    if (!isSelectedBoardVisible()) {
        m_search.section = PanelSection::history();
    }
    emit searchStateChanged();
    reloadItems(false);
    // Read after the change, so the toast names the new group and not the one just left.
    if (const std::optional<QString> name = m_env.activeContextGroupName()) {
        showToast(localized(QStringLiteral("Kontext: %@")).replace(QStringLiteral("%@"), *name),
                  PanelToast::Kind::info);
    } else {
        showToast(localized(QStringLiteral("Kontext aus – alle Boards")), PanelToast::Kind::info);
    }
}

// Null and values that do not convert both leave ok false and so turn the context off. For
// example, 7 selects group 7 and "abc" gives std::nullopt, while a real 0 converts and is passed
// on as group 0.
void PanelModel::toggleWorkContextValue(const QVariant& groupID) {
    bool ok = false;
    const qint64 id = groupID.isNull() ? 0 : groupID.toLongLong(&ok);
    toggleWorkContext(ok ? std::optional<qint64>(id) : std::nullopt);
}

void PanelModel::pulseBoard(std::optional<qint64> boardID) {
    m_chipBar->pulseBoard(boardID);
}

// Replaces the current search instead of adding to it: a kind, app or date the collection does not
// set is cleared. The includeOtherContexts flag keeps its value.
void PanelModel::applyCollection(const SmartCollection& collection) {
    m_search.section = PanelSection::history();
    m_search.scopeBoardID.reset();
    m_search.boardScopeRemoved = false;
    m_search.scopeHistoryOnly = collection.historyOnly;
    m_search.filters.kind =
        collection.kindRaw ? ClipItemKinds::fromRawValue(*collection.kindRaw) : std::nullopt;
    m_search.filters.appName = collection.appName;
    m_search.filters.date =
        collection.dateRaw ? DateFilters::fromRawValue(*collection.dateRaw) : std::nullopt;
    m_search.query = collection.query;
    emit searchStateChanged();
    reloadItems(false);
}

void PanelModel::deleteCollection(const QUuid& id) {
    // Works on a copy, so m_collections still matches the stored list if saving fails.
    QList<SmartCollection> collections = m_collections;
    collections.removeIf([&](const SmartCollection& c) { return c.id == id; });
    // An equal size means no entry had this ID, so nothing is written or signalled.
    if (collections.size() == m_collections.size()) {
        return;
    }
    // Only a list that was stored is shown: the next reload reads the stored one.
    if (!m_env.settings().setSmartCollections(collections)) {
        return;
    }
    m_collections = collections;
    emit boardsChanged();
    emit headerChanged();
}

void PanelModel::renameCollection(const QUuid& id, const QString& name) {
    // The iterator points into m_collections and is used below only for its offset, so the list
    // must not change before then.
    const auto it = std::find_if(m_collections.cbegin(), m_collections.cend(),
                                 [&](const SmartCollection& c) { return c.id == id; });
    if (it == m_collections.cend()) {
        return;
    }
    // A name of only spaces and tabs is empty after trimming and leaves the old name in place.
    const QString trimmed = TextHelpers::trimmingSpacesAndTabs(name);
    if (trimmed.isEmpty()) {
        return;
    }
    QList<SmartCollection> collections = m_collections;
    // The position found in m_collections holds for the copy too, as both have the same order: a
    // match on the second entry gives offset 1.
    collections[it - m_collections.cbegin()].name = trimmed;
    if (!m_env.settings().setSmartCollections(collections)) {
        return;
    }
    m_collections = collections;
    emit boardsChanged();
    emit headerChanged();
}

// Passing std::nullopt clears the collection being renamed. An equal value emits nothing.
void PanelModel::setRenamingCollection(std::optional<SmartCollection> collection) {
    if (collection == m_renamingCollection) {
        return;
    }
    m_renamingCollection = std::move(collection);
    emit renamingCollectionChanged();
}
