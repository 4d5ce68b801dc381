#include "LibraryItemList.h"

#include "LibraryItemListModel.h"

#include <AppEnvironment.h>

LibraryItemList::Selection LibraryItemList::selectionAfterClick(const Selection& before,
                                                                const QList<qint64>&, qint64,
                                                                Qt::KeyboardModifiers) {
    return before;
}

LibraryItemList::LibraryItemList(AppEnvironment& environment, LibraryState& state,
                                 QObject* parent)
    : QObject(parent), m_environment(&environment), m_state(state),
      m_rows(new LibraryItemListModel(state, {}, this)) {}

LibraryItemList::~LibraryItemList() = default;

QString LibraryItemList::content() const { return {}; }
QString LibraryItemList::boardName() const { return {}; }
QString LibraryItemList::boardSymbol() const { return {}; }
bool LibraryItemList::boardHasSymbol() const { return false; }
QString LibraryItemList::boardColor() const { return {}; }
int LibraryItemList::shownCount() const { return 0; }
QString LibraryItemList::searchText() const { return {}; }
void LibraryItemList::setSearchText(const QString&) {}
bool LibraryItemList::showsClearButton() const { return false; }
QString LibraryItemList::sortMode() const { return {}; }
void LibraryItemList::setSortMode(const QString&) {}
QVariantList LibraryItemList::sortModes() const { return {}; }
QString LibraryItemList::emptyListHint() const { return {}; }
QString LibraryItemList::selectionCountText() const { return {}; }
QString LibraryItemList::lockedTitle() const { return {}; }
QVariant LibraryItemList::selectionAnchorValue() const { return {}; }
void LibraryItemList::select(const QVariant&, int) {}
void LibraryItemList::clearSearch() {}
void LibraryItemList::unlock() {}
