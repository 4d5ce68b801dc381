/*
 * Keeps the state and the clock it is given and answers the row count from m_rows, which starts
 * empty.
 */
#include "LibraryItemListModel.h"

#include "LibraryState.h"

LibraryItemListModel::LibraryItemListModel(LibraryState& state, Clock clock, QObject* parent)
    : QAbstractListModel(parent), m_state(state), m_clock(std::move(clock)) {}

int LibraryItemListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent names a row, and rows have no children, so the answer is 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibraryItemListModel::data(const QModelIndex&, int) const { return {}; }

QHash<int, QByteArray> LibraryItemListModel::roleNames() const { return {}; }

QString LibraryItemListModel::kindSymbol(ClipItemKind) { return {}; }
bool LibraryItemListModel::isTemplate(const BoardItem&) { return false; }
QString LibraryItemListModel::usageText(const BoardItem&, const QDateTime&) { return {}; }
void LibraryItemListModel::resetRows() {}
void LibraryItemListModel::refreshRoles() {}
