/*
 * Serves the board chips to the views, one row per chip and one role per part of its look. The
 * owner hands over a complete new list each time, and the model works out the smallest
 * announcement that fits: row moves and data changes when the keys are the same, a full reset
 * otherwise.
 */
#include "PanelBoardChipModel.h"

#include <algorithm>

PanelBoardChipModel::PanelBoardChipModel(QObject* parent) : QAbstractListModel(parent) {}

int PanelBoardChipModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_chips.size());
}

QVariant PanelBoardChipModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_chips.size()) {
        return {};
    }
    const PanelChipLook& chip = m_chips[index.row()];
    switch (role) {
    // A board without an id reads as -1, which the chip bar's drag and click entry points treat as
    // no board.
    case BoardIDRole: return chip.boardID ? QVariant(*chip.boardID) : QVariant(qint64(-1));
    case TitleRole: return chip.title;
    case MarkRole:
        switch (chip.mark) {
        case PanelChipLook::Mark::icon: return QStringLiteral("icon");
        case PanelChipLook::Mark::dot: return QStringLiteral("dot");
        case PanelChipLook::Mark::none: return QStringLiteral("none");
        }
        return {};
    case SymbolRole: return chip.symbol;
    case ColorRole: return chip.color ? QVariant(*chip.color) : QVariant();
    case SelectedRole: return chip.selected;
    case CountRole: return chip.count ? QVariant(*chip.count) : QVariant();
    case ScaleRole: return chip.scale;
    case ChipOpacityRole: return chip.opacity;
    case OutlinedRole: return chip.outlined;
    case LockedRole: return chip.locked;
    default: return {};
    }
}

QHash<int, QByteArray> PanelBoardChipModel::roleNames() const {
    // These strings are what view delegates bind to, and some differ from the enum names, such as
    // markColor for ColorRole. Renaming one means changing the delegates too.
    return {
        {BoardIDRole, "boardId"},   {TitleRole, "title"},         {MarkRole, "mark"},
        {ColorRole, "markColor"},   {SelectedRole, "selected"},   {CountRole, "count"},
        {ScaleRole, "chipScale"},   {ChipOpacityRole, "chipOpacity"},
        {OutlinedRole, "outlined"}, {LockedRole, "locked"},         {SymbolRole, "symbolName"},
    };
}

void PanelBoardChipModel::setChips(const QList<PanelChipLook>& chips) {
    QStringList before;
    for (const PanelChipLook& chip : std::as_const(m_chips)) before.append(chip.key());
    QStringList after;
    for (const PanelChipLook& chip : chips) after.append(chip.key());

    QStringList sortedBefore = before;
    QStringList sortedAfter = after;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    // Sorting both key lists compares them regardless of order. A duplicate key also forces the
    // reset, because the moves below find a chip by its key and could not tell two equal ones
    // apart.
    const bool sameSet = sortedBefore == sortedAfter &&
                         std::adjacent_find(sortedAfter.cbegin(), sortedAfter.cend()) ==
                             sortedAfter.cend();
    if (!sameSet) {
        beginResetModel();
        m_chips = chips;
        endResetModel();
        return;
    }
    // The same chips: bring each into its new place by single moves, then refresh the looks.
    for (int target = 0; target < after.size(); ++target) {
        // Rows before target are already settled, so the search starts there and source is never
        // smaller than target. Moves therefore only go upwards, where beginMoveRows() takes the
        // final row as its destination. From a, b, c to c, a, b: target 0 finds c at 2 and moves
        // it, after which targets 1 and 2 already match.
        const int source = int(before.indexOf(after[target], target));
        if (source != target) {
            beginMoveRows({}, source, source, {}, target);
            m_chips.move(source, target);
            // The key list must follow each move, or the next indexOf() would return a stale row.
            before.move(source, target);
            endMoveRows();
        }
    }
    for (int row = 0; row < chips.size(); ++row) {
        if (!(m_chips[row] == chips[row])) {
            m_chips[row] = chips[row];
            emit dataChanged(index(row), index(row));
        }
    }
}
