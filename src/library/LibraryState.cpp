#include "LibraryState.h"

#include <AppEnvironment.h>

QString LibraryState::rawValue(SortMode mode) {
    switch (mode) {
    case SortMode::manual: return QStringLiteral("manual");
    case SortMode::newest: return QStringLiteral("newest");
    case SortMode::title: return QStringLiteral("title");
    case SortMode::lastUsed: return QStringLiteral("lastUsed");
    case SortMode::rarelyUsed: return QStringLiteral("rarelyUsed");
    }
    return QStringLiteral("manual");
}

std::optional<LibraryState::SortMode> LibraryState::sortModeFromRawValue(const QString& raw) {
    for (SortMode mode : kAllSortModes) {
        if (rawValue(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}

QString LibraryState::labelKey(SortMode) { return {}; }
QString LibraryState::label(SortMode) { return {}; }

LibraryState::LibraryState(QObject* parent) : QObject(parent) {}

void LibraryState::setGroups(const QList<BoardGroup>&) {}
void LibraryState::setBoards(const QList<Board>&) {}
void LibraryState::setSelectedBoardID(std::optional<qint64>) {}
QVariant LibraryState::selectedBoardIDValue() const { return {}; }
void LibraryState::setItems(const QList<BoardItem>&) {}
void LibraryState::setSelectedItemIDs(const QList<qint64>&) {}
QVariantList LibraryState::selectedItemIDList() const { return {}; }
void LibraryState::setSearchText(const QString&) {}
void LibraryState::setSortMode(SortMode) {}
void LibraryState::setTitledClips(const QList<TitledClip>&) {}
QVariantList LibraryState::titledClipList() const { return {}; }
void LibraryState::setShowsTitledClips(bool) {}
void LibraryState::setIsSelectionLocked(bool) {}
std::optional<Board> LibraryState::selectedBoard() const { return std::nullopt; }
std::optional<BoardItem> LibraryState::selectedItem() const { return std::nullopt; }
void LibraryState::reload(AppEnvironment&) {}
void LibraryState::selectBoard(AppEnvironment&) {}
void LibraryState::visibleItems() {}
void LibraryState::adoptTitledClip(int, qint64, AppEnvironment&) {}
void LibraryState::replaceItem(QList<BoardItem>&, qint64, const std::optional<QString>&,
                               const std::optional<QString>&) {}
void LibraryState::replaceItemEverywhere(qint64, const std::optional<QString>&,
                                         const std::optional<QString>&) {}
void LibraryState::showBoard(qint64, AppEnvironment&) {}
void LibraryState::showTitledClips() {}
QList<BoardItem> LibraryState::filteredAndSorted(const QList<BoardItem>& loaded, const QString&,
                                                 SortMode) {
    return loaded;
}
