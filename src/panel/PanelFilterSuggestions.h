#pragma once

#include "PanelNeighbours.h"

#include <QList>
#include <QString>

class PanelModel;

// The filter tokens the panel proposes for what is typed into its search field: work contexts
// to switch to or to leave, a board or the history as scope, searching everywhere, a kind, a
// date range, a source application. Taking one sets its token and empties the query.
//
// The term is the query trimmed of blanks and tabs and lowercased. A query that begins with
// "/" is the field's command mode: the term is the rest, and an empty term matches every
// keyword. Otherwise a term of fewer than two characters proposes nothing. A keyword (or a
// group's, board's or application's name) matches when, lowercased, it begins with the term.
//
// The list is computed afresh on every call and never stored; each chip's action works on the
// model it was built for and must not outlive it. Main thread only.
class PanelFilterSuggestions {
public:
    static constexpr int kLimit = 5;

    static bool keywordMatches(const QString& keyword, bool commandMode, const QString& term);

    // At most kLimit chips, in this order: work contexts (by group order), leaving the work
    // context, board scopes (boards of the work context), the history scope, everywhere,
    // kinds, dates, applications.
    static QList<PanelActionChip> build(PanelModel& model);
};
