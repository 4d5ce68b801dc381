#pragma once

#include "DisplayItem.h"
#include "PanelSection.h"

#include <Board.h>
#include <ClipItemKind.h>
#include <DateFilter.h>
#include <SmartCollection.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

// The filter tokens of the search header. A token that is not set accepts every row.
struct PanelFilters {
    std::optional<ClipItemKind> kind;
    std::optional<QString> appName;  // compared character for character
    std::optional<DateFilter> date;

    bool isAnySet() const { return kind || appName || date; }
    // Kind, then application (a clip without a source application never matches a set
    // application filter), then date against `now` in `zone`; stops at the first refusal.
    bool matches(const DisplayItem& row, const QDateTime& now, const QTimeZone& zone) const;

    bool operator==(const PanelFilters& other) const = default;
};

// Everything the list depends on that the user sets in the header and chip bar.
struct PanelSearchState {
    QString query;  // as typed
    PanelSection section;
    PanelFilters filters;
    std::optional<qint64> scopeBoardID;
    bool scopeHistoryOnly = false;
    bool boardScopeRemoved = false;
    bool includeOtherContexts = false;

    // `query` trimmed of white space and line breaks; empty when it begins with "/" (the
    // field's command mode lists the section as if it were empty).
    QString effectiveQuery() const;
    // The board a text search is restricted to: none with the history-only scope; the board
    // named by `scopeBoardID` (none when `boards` has no such board); else the shown board
    // unless its implicit scope was removed.
    std::optional<Board> searchScopeBoard(const QList<Board>& boards) const;
    // Whether this state is the saved search: the queries equal once blanks and tabs around
    // them are trimmed (a saved query is stored trimmed), the kind,
    // application and date filters equal to the saved ones (an unknown raw value stands for
    // no filter), the same history-only flag, and no board scope. Section, the inclusion of
    // other contexts and the removed implicit scope play no part.
    bool matchesCurrentSearch(const SmartCollection& collection) const;
    // Something to save: a query that is not blank (spaces and tabs only) and does not begin
    // with "/", or any filter token.
    bool hasSomethingToSave() const;
};
