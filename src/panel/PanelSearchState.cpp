/*
 * Decides whether a row passes the filter tokens, which board a text search covers, and how the
 * header's state compares with a saved search. The functions only read the state and their
 * arguments, so they can be called in any order.
 */
#include "PanelSearchState.h"

#include <TextHelpers.h>

bool PanelFilters::matches(const DisplayItem& row, const QDateTime& now,
                           const QTimeZone& zone) const {
    if (kind && row.clip.kind != *kind) {
        return false;
    }
    if (appName && (!row.clip.sourceAppName || *row.clip.sourceAppName != *appName)) {
        return false;
    }
    if (date && !DateFilters::matches(*date, row.clip.createdAt, now, zone)) {
        return false;
    }
    return true;
}

QString PanelSearchState::effectiveQuery() const {
    const QString trimmed = query.trimmed();
    // Tested after trimming, so "  /x" counts as a command too and gives an empty query.
    if (trimmed.startsWith(QLatin1Char('/'))) {
        return {};
    }
    return trimmed;
}

std::optional<Board> PanelSearchState::searchScopeBoard(const QList<Board>& boards) const {
    if (scopeHistoryOnly) {
        return std::nullopt;
    }
    std::optional<qint64> wanted;
    // An explicit board wins over the shown one: with scopeBoardID 7 and section board 3, board 7
    // is looked up. boardScopeRemoved switches off the section's board alone.
    if (scopeBoardID) {
        wanted = scopeBoardID;
    } else if (!boardScopeRemoved && section.boardID) {
        wanted = section.boardID;
    }
    if (!wanted) {
        return std::nullopt;
    }
    for (const Board& board : boards) {
        if (board.id == wanted) {
            return board;
        }
    }
    return std::nullopt;
}

bool PanelSearchState::matchesCurrentSearch(const SmartCollection& collection) const {
    const std::optional<ClipItemKind> savedKind =
        collection.kindRaw ? ClipItemKinds::fromRawValue(*collection.kindRaw) : std::nullopt;
    const std::optional<DateFilter> savedDate =
        collection.dateRaw ? DateFilters::fromRawValue(*collection.dateRaw) : std::nullopt;
    // Only the outer blanks are ignored: "foo " equals "foo", while "a  b" and "a b" differ.
    return TextHelpers::trimmingSpacesAndTabs(query) ==
               TextHelpers::trimmingSpacesAndTabs(collection.query) &&
           filters.kind == savedKind &&
           filters.appName == collection.appName && filters.date == savedDate &&
           scopeHistoryOnly == collection.historyOnly && !scopeBoardID;
}

bool PanelSearchState::hasSomethingToSave() const {
    const QString q = TextHelpers::trimmingSpacesAndTabs(query);
    // One filter is enough by itself: with "/x" typed and a kind set, the result is true.
    return (!q.isEmpty() && !q.startsWith(QLatin1Char('/'))) || filters.isAnySet();
}
