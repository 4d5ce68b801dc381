#pragma once

#include <QtGlobal>
#include <optional>

// What the list shows without a search: the history, or one board.
struct PanelSection {
    std::optional<qint64> boardID;  // none = the history

    static PanelSection history() { return {}; }
    static PanelSection board(qint64 id) { return {id}; }
    bool isHistory() const { return !boardID.has_value(); }

    bool operator==(const PanelSection& other) const = default;
};
