/*
 * Builds the rows for one search state in a single pass. run() picks one source: the chosen
 * section when the effective query is empty, otherwise the history, one board or everything. Board
 * hits of a search must pass the lock rule, then the filters thin out the rows, and the
 * application names are gathered from those left. The pass keeps no state of its own between runs;
 * the recent and hidden counts travel back through references into the Result, where both start at
 * 0.
 */
#include "PanelListPipeline.h"

#include <BoardStore.h>
#include <ClipStore.h>

#include <algorithm>
#include <exception>

namespace {

QList<DisplayItem> historyRows(const QList<ClipItem>& clips) {
    QList<DisplayItem> rows;
    rows.reserve(clips.size());
    for (const ClipItem& clip : clips) {
        rows.append(DisplayItem::historyRow(clip));
    }
    return rows;
}

QList<DisplayItem> filtered(const QList<DisplayItem>& rows, const PanelFilters& filters,
                            const PanelListPipeline::Context& context) {
    // With no filter set the list goes back as an implicitly shared copy, so the usual unfiltered
    // run copies no rows.
    if (!filters.isAnySet()) {
        return rows;
    }
    QList<DisplayItem> kept;
    for (const DisplayItem& row : rows) {
        if (filters.matches(row, context.now, context.zone)) {
            kept.append(row);
        }
    }
    return kept;
}

// A protected board without an id counts as locked, because it can't be looked up among the
// unlocked ones. PanelModel::isBoardLocked() applies the same rule, so the two must change
// together.
bool passesLock(const Board& board, const QSet<qint64>& unlocked) {
    return !board.isProtected || (board.id && unlocked.contains(*board.id));
}

}  // namespace

PanelListPipeline::PanelListPipeline(ClipStore& clips, BoardStore& boards)
    : m_clips(clips), m_boards(boards) {}

PanelListPipeline::Result PanelListPipeline::run(const PanelSearchState& state,
                                                 const Context& context) const {
    Result result;
    const QString q = state.effectiveQuery();
    const bool filterSet = state.filters.isAnySet();

    if (q.isEmpty()) {
        // The recent block is asked for only while no filter is set. That keeps recentCount true:
        // the filtering below could otherwise drop rows of the block while the count still
        // included them.
        result.items = sectionRows(state.section, !filterSet, result.recentCount);
        result.items = filtered(result.items, state.filters, context);
    } else if (state.scopeHistoryOnly) {
        QList<ClipItem> clips;
        try {
            clips = m_clips.searchClips(q, kHistoryLimit, ContentForm::listed);
        } catch (const std::exception&) {
        }
        result.items = filtered(historyRows(clips), state.filters, context);
    } else if (const std::optional<Board> scope = state.searchScopeBoard(context.boards)) {
        QList<std::pair<BoardItem, Board>> hits;
        try {
            hits = m_boards.search(q, scope->id, kBoardHitLimit, ContentForm::listed);
        } catch (const std::exception&) {
        }
        QList<DisplayItem> rows;
        for (const auto& [item, board] : std::as_const(hits)) {
            if (passesLock(board, context.unlockedBoardIDs)) {
                rows.append(DisplayItem::boardRow(item));
            }
        }
        result.items = filtered(rows, state.filters, context);
    } else {
        result.items = searchEverything(q, state, context, result.hiddenBoardHitCount);
    }

    // Names come from the rows that passed the filters, so a narrower list also offers fewer
    // names. std::unique drops only adjacent duplicates, hence the sort first: B, A, B becomes A,
    // B, B and then A, B.
    QStringList apps;
    for (const DisplayItem& row : std::as_const(result.items)) {
        if (row.clip.sourceAppName) {
            apps.append(*row.clip.sourceAppName);
        }
    }
    std::sort(apps.begin(), apps.end());
    apps.erase(std::unique(apps.begin(), apps.end()), apps.end());
    result.knownApps = apps;
    return result;
}

QList<DisplayItem> PanelListPipeline::sectionRows(const PanelSection& section,
                                                  bool withRecentBlock, int& recentCount) const {
    if (section.isHistory()) {
        try {
            return historyRows(m_clips.recent(kHistoryLimit, ContentForm::listed));
        } catch (const std::exception&) {
            return {};
        }
    }
    QList<BoardItem> boardItems;
    try {
        // The id is dereferenced unchecked, so a section that is not the history must carry a
        // board id.
        boardItems = m_boards.items(*section.boardID, ContentForm::listed);
    } catch (const std::exception&) {
        return {};
    }
    QList<DisplayItem> rows;
    rows.reserve(boardItems.size() + kRecentBlockMaxRows);
    for (const BoardItem& item : std::as_const(boardItems)) {
        rows.append(DisplayItem::boardRow(item));
    }
    if (!withRecentBlock) {
        return rows;
    }
    QList<DisplayItem> used;
    for (const DisplayItem& row : std::as_const(rows)) {
        if (row.lastUsedAt) {
            used.append(row);
        }
    }
    used = DisplayItems::sortedByRecentUse(used);
    const int n = std::min<int>(kRecentBlockMaxRows, int(used.size()));
    // Both conditions leave recentCount untouched. A board of 5 rows gets no block; one of 8 rows
    // with 2 used ones gets a block of 2, which makes 10 rows and a recentCount of 2.
    if (rows.size() < kRecentBlockMinBoardRows || n < 1) {
        return rows;
    }
    recentCount = n;
    QList<DisplayItem> withBlock;
    withBlock.reserve(rows.size() + n);
    for (int i = 0; i < n; ++i) {
        // The block repeats rows that also keep their place in the board's own order below, so
        // code that needs each board item once has to start at recentCount.
        withBlock.append(DisplayItem::repeatedRow(used[i]));
    }
    withBlock.append(rows);
    return withBlock;
}

QList<DisplayItem> PanelListPipeline::searchEverything(const QString& query,
                                                       const PanelSearchState& state,
                                                       const Context& context,
                                                       int& hiddenCount) const {
    QList<DisplayItem> rows;
    try {
        rows = historyRows(m_clips.searchClips(query, kHistoryLimit, ContentForm::listed));
    } catch (const std::exception&) {
    }
    // The boards have a try block of their own, so a failed history search still leaves the board
    // hits, and the other way round.
    QList<std::pair<BoardItem, Board>> hits;
    try {
        hits = m_boards.search(query, std::nullopt, kBoardHitLimit, ContentForm::listed);
    } catch (const std::exception&) {
    }
    const bool contextRule = context.activeContextGroupID && !state.includeOtherContexts;
    for (const auto& [item, board] : std::as_const(hits)) {
        // The lock is tested before the context rule, so hits on locked boards are left out
        // without adding to the hidden count.
        if (!passesLock(board, context.unlockedBoardIDs)) {
            continue;
        }
        DisplayItem row = DisplayItem::boardRow(item, board);
        // A board without a group belongs to no work context and stays in the result in every one.
        // With context 4 active, a hit on a board of group 7 is hidden, while one of group 4 or of
        // no group is listed.
        if (contextRule && board.groupId && board.groupId != context.activeContextGroupID) {
            if (state.filters.matches(row, context.now, context.zone)) {
                ++hiddenCount;
            }
            continue;
        }
        rows.append(std::move(row));
    }
    return filtered(rows, state.filters, context);
}
