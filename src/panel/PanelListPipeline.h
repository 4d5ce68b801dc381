#pragma once

#include "DisplayItem.h"
#include "PanelSearchState.h"

#include <Board.h>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <optional>

class BoardStore;
class ClipStore;

// Turns the search state into the rows of the panel's list. Reads the stores synchronously;
// every read that fails counts as an empty result, silently, and the run goes on with what
// was read. The fixed limits bound one run: 200 history clips, 100 board hits; filters, the
// lock rule and the work-context rule apply after the reads.
class PanelListPipeline {
public:
    static constexpr int kHistoryLimit = 200;
    static constexpr int kBoardHitLimit = 100;
    // The recently-used block: at most 3 rows, only on boards of more than 5 items.
    static constexpr int kRecentBlockMaxRows = 3;
    static constexpr int kRecentBlockMinBoardRows = 6;

    // What the run needs besides the search state.
    struct Context {
        QList<Board> boards;  // all boards as last loaded
        std::optional<qint64> activeContextGroupID;
        QSet<qint64> unlockedBoardIDs;
        QDateTime now;
        QTimeZone zone = QTimeZone::systemTimeZone();
    };

    struct Result {
        QList<DisplayItem> items;
        int recentCount = 0;
        // Board hits left out because their board belongs to another work context (counted
        // only when they pass the filters).
        int hiddenBoardHitCount = 0;
        // Distinct source application names of the rows, ascending.
        QStringList knownApps;
    };

    // Not owned; must outlive the pipeline.
    PanelListPipeline(ClipStore& clips, BoardStore& boards);

    Result run(const PanelSearchState& state, const Context& context) const;

private:
    QList<DisplayItem> sectionRows(const PanelSection& section, bool withRecentBlock,
                                   int& recentCount) const;
    QList<DisplayItem> searchEverything(const QString& query, const PanelSearchState& state,
                                        const Context& context, int& hiddenCount) const;

    ClipStore& m_clips;
    BoardStore& m_boards;
};
