/*
 * Turns the boards, groups and named clips held by the LibraryState into one flat list of rows and
 * carries out the column's commands. Rows are derived data: rebuildRows works out the full list on
 * each connected change, compares it with m_rows, and either patches the rows that differ or
 * resets the model. Changes run the other way, into the board store and back through a reload of
 * the state, or through setGroups when a group is collapsed. Steps that need the owner's consent
 * may finish later, so their callbacks carry copies and guarded pointers. An open editor or rename
 * likewise works on a copy taken when it was opened.
 */
#include "LibrarySidebarModel.h"

#include "BoardTransfer.h"
#include "LibraryState.h"

#include <AppEnvironment.h>
#include <BoardEditorModel.h>
#include <BoardStore.h>
#include <ColorFromHex.h>

#include <AppLanguage.h>

#include <utility>

namespace {

// Spaces and tabs at both ends go; line breaks stay.
QString trimmedOfBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    // For a space, a tab, "Team", a space and a tab, start is 2 and end is 6, so four characters
    // from position 2 remain. Text of blanks only brings start up to end and gives an empty
    // string, which saveGroupRename takes as no name.
    return text.mid(start, end - start);
}

QVariant idValue(const std::optional<qint64>& id) {
    // An absent ID becomes an invalid QVariant, which cannot be mistaken for a number such as -1.
    return id ? QVariant::fromValue(*id) : QVariant();
}

}  // namespace

// One finished row: rebuildRows fills it and data() only reads it, so nothing is computed while
// the view asks. An ID of -1 means the row has none.
struct LibrarySidebarModel::Row {
    RowKind kind = RowKind::board;
    QString title;
    qint64 boardID = -1;
    qint64 groupID = -1;
    bool inGroup = false;
    QString symbol;
    bool hasOwnSymbol = false;
    QString color;
    bool isSelected = false;
    bool isProtected = false;
    bool isLocked = false;
    QString lockSymbol;
    bool isCollapsed = false;
    bool isActiveContext = false;
    QString countText;
    bool isDropTarget = false;
    bool showsDropIndicator = false;

    // The same row, perhaps looking different: an update, not a new row.
    bool sameRow(const Row& other) const {
        // The group is part of a row's identity: board 7 moving from group 2 to group 3 is a
        // different row and leads to a reset, while a new name or colour is only an update.
        return kind == other.kind && boardID == other.boardID && groupID == other.groupID &&
               inGroup == other.inGroup;
    }
    // The defaulted comparison covers every field, so a field added to Row takes part in the
    // change check without further work.
    bool operator==(const Row&) const = default;
};

LibrarySidebarModel::LibrarySidebarModel(AppEnvironment& environment, LibraryState& state,
                                         BoardTransfer& transfer, QObject* parent)
    : QAbstractListModel(parent),
      m_env(environment),
      m_state(state),
      m_transfer(transfer),
      m_boardEditor(new BoardEditorModel(this)) {
    connect(m_boardEditor, &BoardEditorModel::save, this,
            [this](const QString& name, const QString& colorHex, const QString& symbolName,
                   bool isProtected) { saveEditedBoard(name, colorHex, symbolName, isProtected); });

    // The loop works because these signals share one pointer type; a signal with other parameters
    // needs its own connect.
    for (const auto signal :
         {&LibraryState::groupsChanged, &LibraryState::boardsChanged,
          &LibraryState::selectedBoardIDChanged, &LibraryState::titledClipsChanged,
          &LibraryState::showsTitledClipsChanged}) {
        connect(&m_state, signal, this, &LibrarySidebarModel::rebuildRows);
    }
    connect(&m_env, &AppEnvironment::activeContextGroupIDChanged, this,
            &LibrarySidebarModel::rebuildRows);
    // Rows store text that is already localized, so a change of language has to build them again.
    connect(&m_env, &AppEnvironment::appLanguageChanged, this, &LibrarySidebarModel::rebuildRows);
    // This one has its own slot, because besides the lock symbols the board on screen may have to
    // be locked.
    connect(&m_env, &AppEnvironment::unlockedBoardIDsChanged, this,
            &LibrarySidebarModel::onUnlockedBoardsChanged);
    connect(&m_transfer, &BoardTransfer::busyChanged, this,
            &LibrarySidebarModel::transferBusyChanged);
    rebuildRows();
}

// Defined here because the header only declares Row, and destroying m_rows needs the complete
// type.
LibrarySidebarModel::~LibrarySidebarModel() = default;

// --- Rows ------------------------------------------------------------------------------------

int LibrarySidebarModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibrarySidebarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size()) return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        // Without a default in this switch, a compiler can warn when a new RowKind has no name
        // here.
        switch (row.kind) {
        case RowKind::boardsHeader: return QStringLiteral("boardsHeader");
        case RowKind::board: return QStringLiteral("board");
        case RowKind::groupHeader: return QStringLiteral("groupHeader");
        case RowKind::sourcesHeader: return QStringLiteral("sourcesHeader");
        case RowKind::titledClips: return QStringLiteral("titledClips");
        }
        return {};
    case Qt::DisplayRole:
    case TitleRole: return row.title;
    case BoardIDRole: return row.boardID;
    case GroupIDRole: return row.groupID;
    case InGroupRole: return row.inGroup;
    case SymbolRole: return row.symbol;
    case HasOwnSymbolRole: return row.hasOwnSymbol;
    case ColorRole: return row.color;
    case IsSelectedRole: return row.isSelected;
    case IsProtectedRole: return row.isProtected;
    case IsLockedRole: return row.isLocked;
    case LockSymbolRole: return row.lockSymbol;
    case IsCollapsedRole: return row.isCollapsed;
    case IsActiveContextRole: return row.isActiveContext;
    case CountTextRole: return row.countText;
    case IsDropTargetRole: return row.isDropTarget;
    case ShowsDropIndicatorRole: return row.showsDropIndicator;
    default: return {};
    }
}

QHash<int, QByteArray> LibrarySidebarModel::roleNames() const {
    // Delegates reach the roles by these names, so a role added to the enum needs an entry here as
    // well as a case in data().
    return {
        {KindRole, "kind"},
        {TitleRole, "title"},
        {BoardIDRole, "boardID"},
        {GroupIDRole, "groupID"},
        {InGroupRole, "inGroup"},
        {SymbolRole, "symbol"},
        {HasOwnSymbolRole, "hasOwnSymbol"},
        {ColorRole, "color"},
        {IsSelectedRole, "isSelected"},
        {IsProtectedRole, "isProtected"},
        {IsLockedRole, "isLocked"},
        {LockSymbolRole, "lockSymbol"},
        {IsCollapsedRole, "isCollapsed"},
        {IsActiveContextRole, "isActiveContext"},
        {CountTextRole, "countText"},
        {IsDropTargetRole, "isDropTarget"},
        {ShowsDropIndicatorRole, "showsDropIndicator"},
    };
}

bool LibrarySidebarModel::isLocked(const Board& board) const {
    // A protected board without an ID is looked up as -1. unlockThen adds only real IDs to the
    // set, so it cannot unlock such a board.
    return board.isProtected && !m_env.unlockedBoardIDs().contains(board.id.value_or(-1));
}

void LibrarySidebarModel::rebuildRows() {
    const QString boardsTitle = localized(QStringLiteral("Boards")).toUpper();
    const QString sourcesTitle = localized(QStringLiteral("Quellen")).toUpper();
    const std::optional<qint64> context = m_env.activeContextGroupID();

    const auto boardRow = [&](const Board& board, bool inGroup) {
        Row row;
        row.kind = RowKind::board;
        row.title = board.name;
        row.boardID = board.id.value_or(-1);
        row.groupID = board.groupId.value_or(-1);
        row.inGroup = inGroup;
        // A missing symbol and an empty one both count as none and give the default circle.
        row.hasOwnSymbol = board.symbolName && !board.symbolName->isEmpty();
        row.symbol = row.hasOwnSymbol ? *board.symbolName : QStringLiteral("circle.fill");
        if (const std::optional<QColor> color = colorFromHex(board.colorHex)) {
            // Opaque colours are written without alpha, such as "#ff0000"; with an alpha of 128
            // the same red becomes "#80ff0000". A colour that cannot be read leaves the text
            // empty.
            row.color = color->name(color->alpha() < 255 ? QColor::HexArgb : QColor::HexRgb);
        }
        // While the named clips are on screen no board shows selected, even if the state still has
        // a selected board ID.
        row.isSelected =
            !m_state.showsTitledClips() && m_state.selectedBoardID() == row.boardID &&
            m_state.selectedBoardID().has_value();
        row.isProtected = board.isProtected;
        row.isLocked = isLocked(board);
        if (board.isProtected) {
            row.lockSymbol = row.isLocked ? QStringLiteral("lock.fill")
                                          : QStringLiteral("lock.open");
        }
        row.showsDropIndicator = m_dropTargetBoardID == row.boardID;
        return row;
    };

    // The new list is built beside m_rows, since both are needed for the comparison at the end.
    // With two ungrouped boards, one open group of three and some named clips it has 1 + 2 + 1 + 3
    // + 2 = 9 rows.
    QList<Row> rows;
    Row boardsHeader;
    boardsHeader.kind = RowKind::boardsHeader;
    boardsHeader.title = boardsTitle;
    boardsHeader.isDropTarget = m_boardsHeaderTargeted;
    boardsHeader.isSelected = m_boardsHeaderTargeted;
    rows.append(boardsHeader);

    for (const Board& board : m_state.boards()) {
        if (!board.groupId) rows.append(boardRow(board, false));
    }
    for (const BoardGroup& group : m_state.groups()) {
        const qint64 groupID = group.id.value_or(-1);
        qsizetype count = 0;
        // Counted over the state's boards rather than the rows, so a collapsed group still shows
        // its number.
        for (const Board& board : m_state.boards()) {
            // The second condition matters for a group without an ID: it and an ungrouped board
            // would both read as -1, and the board would be counted in the group.
            if (board.groupId.value_or(-1) == groupID && board.groupId) ++count;
        }
        Row header;
        header.kind = RowKind::groupHeader;
        header.title = group.name;
        header.groupID = groupID;
        header.isCollapsed = group.isCollapsed;
        header.isDropTarget = m_dropTargetGroupID && *m_dropTargetGroupID == groupID;
        header.isSelected = header.isDropTarget;
        header.symbol =
            header.isDropTarget ? QStringLiteral("folder.fill") : QStringLiteral("folder");
        header.isActiveContext = context && group.id && *context == *group.id;
        header.countText = QString::number(count);
        rows.append(header);
        // Collapsing drops the board rows and so changes the length of the list. The nine rows of
        // the example become six, which leads to a reset.
        if (group.isCollapsed) continue;
        for (const Board& board : m_state.boards()) {
            if (board.groupId && group.id && *board.groupId == *group.id) {
                rows.append(boardRow(board, true));
            }
        }
    }
    if (!m_state.titledClips().isEmpty()) {
        Row sources;
        sources.kind = RowKind::sourcesHeader;
        sources.title = sourcesTitle;
        rows.append(sources);
        Row clips;
        clips.kind = RowKind::titledClips;
        clips.title = localized(QStringLiteral("Benannte Clips"));
        clips.symbol = QStringLiteral("tag");
        clips.isSelected = m_state.showsTitledClips();
        clips.countText = QString::number(m_state.titledClips().size());
        rows.append(clips);
    }

    // The same rows in the same places are updated in place, so a drag over the column keeps
    // its delegates (a reset would end the drag).
    bool sameShape = rows.size() == m_rows.size();
    // Places are compared one by one, so two boards that swap places also count as a new shape
    // although the length is the same.
    for (qsizetype i = 0; sameShape && i < rows.size(); ++i) {
        sameShape = rows.at(i).sameRow(m_rows.at(i));
    }
    if (sameShape) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == m_rows.at(i)) continue;
            // Stored before the signal, because the view may read the row through data() while it
            // handles dataChanged.
            m_rows[i] = rows.at(i);
            emit dataChanged(index(int(i)), index(int(i)));
        }
    } else {
        // m_rows may change its shape only between these two calls; otherwise views would keep
        // indexes to rows that have moved or gone.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    // Sent after each rebuild, also when no row differs, as the groupMenu property has this as its
    // notify signal.
    emit rowsRebuilt();
}

QVariantList LibrarySidebarModel::groupMenu() const {
    QVariantList entries;
    for (const BoardGroup& group : m_state.groups()) {
        entries.append(QVariantMap{{QStringLiteral("groupID"), group.id.value_or(-1)},
                                   {QStringLiteral("name"), group.name}});
    }
    return entries;
}

bool LibrarySidebarModel::isTransferBusy() const {
    return m_transfer.isBusy();
}

QVariant LibrarySidebarModel::draggingBoardIDValue() const {
    return idValue(m_draggingBoardID);
}
QVariant LibrarySidebarModel::dropTargetGroupIDValue() const {
    return idValue(m_dropTargetGroupID);
}
QVariant LibrarySidebarModel::dropTargetBoardIDValue() const {
    return idValue(m_dropTargetBoardID);
}

std::optional<Board> LibrarySidebarModel::boardWithID(qint64 boardID) const {
    for (const Board& board : m_state.boards()) {
        // A board without an ID is found under -1, so callers that store by ID check it again. The
        // result is a copy and stays usable after a reload replaces the list.
        if (board.id.value_or(-1) == boardID) return board;
    }
    return std::nullopt;
}

std::optional<BoardGroup> LibrarySidebarModel::groupWithID(qint64 groupID) const {
    for (const BoardGroup& group : m_state.groups()) {
        // Unlike boardWithID, a group without an ID is never found, not even under -1.
        if (group.id && *group.id == groupID) return group;
    }
    return std::nullopt;
}

void LibrarySidebarModel::reload() {
    m_state.reload(m_env);
}

// --- Showing ---------------------------------------------------------------------------------

void LibrarySidebarModel::showBoard(qint64 boardID) {
    m_state.showBoard(boardID, m_env);
}

void LibrarySidebarModel::showTitledClips() {
    m_state.showTitledClips();
}

// --- Boards ----------------------------------------------------------------------------------

void LibrarySidebarModel::createNewBoard() {
    std::optional<Board> created;
    try {
        // The palette colour is picked by the number of boards in the list before the new one
        // joins it.
        created = m_env.boardStore().createBoard(localized(QStringLiteral("Neues Board")),
                                                 boardPaletteColor(m_state.boards().size()),
                                                 std::nullopt, false);
    } catch (const std::exception&) {
        // The reload shows the unchanged list; nothing is selected anew.
    }
    // Reloaded before the board is shown, so that the list holds the new board by then.
    reload();
    if (!created || !created->id) return;
    // Shown like any board chosen in the column, also while the named clips are on screen.
    m_state.showBoard(*created->id, m_env);
    // The board is already stored at this point, so cancelling the editor keeps it with its
    // default name and colour.
    openEditor(*created);
}

void LibrarySidebarModel::createNewGroup() {
    std::optional<BoardGroup> created;
    try {
        created = m_env.boardStore().createGroup(localized(QStringLiteral("Neue Gruppe")));
    } catch (const std::exception&) {
    }
    reload();
    if (!created) return;
    // Name and group are both set before the signal, since groupName and isRenamingGroup share it.
    // The group is already stored, so cancelling the rename leaves it under its default name.
    m_groupName = created->name;
    m_renamingGroup = created;
    emit renameChanged();
}

void LibrarySidebarModel::unlockThen(const Board& board, std::function<void()> then) {
    if (!isLocked(board)) {
        // Runs within this call, whereas a locked board runs `then` from the answer to the
        // question. Callers must therefore not rely on either order.
        then();
        return;
    }
    // A locked board without an ID could not be entered in the unlocked set, so nobody is asked
    // and `then` does not run.
    if (!board.id) return;
    const qint64 boardID = *board.id;
    QPointer<LibrarySidebarModel> self(this);
    m_env.authenticateBoardUnlock(board.name, [self, boardID, then = std::move(then)](bool ok) {
        // The answer may come after the model is gone. This check also protects `then`, since
        // editBoard and deleteBoard capture the bare model pointer in it.
        if (!self || !ok) return;
        QSet<qint64> unlocked = self->m_env.unlockedBoardIDs();
        unlocked.insert(boardID);
        // Written back before `then` runs, so isLocked already answers false for this board inside
        // it.
        self->m_env.setUnlockedBoardIDs(unlocked);
        then();
    });
}

void LibrarySidebarModel::editBoard(qint64 boardID) {
    const std::optional<Board> board = boardWithID(boardID);
    if (!board) return;
    // The board is captured by value, as the list it came from may have been replaced by the time
    // the owner answers.
    unlockThen(*board, [this, board = *board] { openEditor(board); });
}

void LibrarySidebarModel::openEditor(const Board& board) {
    // The fields are filled before editingChanged is sent, so the card appears with its start
    // values in place.
    m_boardEditor->setIsNew(false);
    m_boardEditor->setName(board.name);
    m_boardEditor->setColorHex(board.colorHex);
    m_boardEditor->setSymbolName(board.symbolName.value_or(QString()));
    m_boardEditor->setIsProtected(board.isProtected);
    // This copy is what the save starts from, and it is also what makes isEditingBoard true.
    m_editingBoard = board;
    emit editingChanged();
}

void LibrarySidebarModel::closeEditor() {
    if (!m_editingBoard) return;
    m_editingBoard.reset();
    emit editingChanged();
}

void LibrarySidebarModel::cancelBoardEditor() {
    closeEditor();
}

void LibrarySidebarModel::saveEditedBoard(const QString& name, const QString& colorHex,
                                          const QString& symbolName, bool isProtected) {
    if (!m_editingBoard) return;
    // Starting from the copy carries over what the card does not edit, such as the board's ID and
    // group.
    Board edited = *m_editingBoard;
    edited.name = name;
    edited.colorHex = colorHex;
    // An empty symbol is stored as no symbol, the counterpart of value_or in openEditor.
    edited.symbolName = symbolName.isEmpty() ? std::nullopt : std::optional<QString>(symbolName);
    edited.isProtected = isProtected;
    // Of the four combinations only protected before and unprotected after goes on to ask the
    // owner. Switching protection on, or leaving it as it is, saves at once.
    if (!m_editingBoard->isProtected || isProtected) {
        applyBoardEdit(edited);
        return;
    }
    // Protection off: only the owner may lift it. Declined, the editor closes unsaved.
    QPointer<LibrarySidebarModel> self(this);
    // The question names the board as it was before the edit, not by a name just typed in the
    // card.
    const QString boardName = m_editingBoard->name;
    // The edit travels by value, because the editor may have been closed before the answer
    // arrives.
    m_env.authenticateBoardUnlock(boardName, [self, edited](bool ok) {
        if (!self) return;
        if (ok) {
            self->applyBoardEdit(edited);
        } else {
            self->closeEditor();
        }
    });
}

void LibrarySidebarModel::applyBoardEdit(Board edited) {
    try {
        m_env.boardStore().updateBoard(edited);
    } catch (const std::exception&) {
    }
    if (edited.isProtected && edited.id) {
        QSet<qint64> unlocked = m_env.unlockedBoardIDs();
        // Saving a protected board locks it again, even if it was unlocked only to be edited. When
        // the ID was not in the set, remove answers false and the set is not written back.
        if (unlocked.remove(*edited.id)) m_env.setUnlockedBoardIDs(unlocked);
    }
    // Closed also when the store refused the update; the reload then shows the board as stored.
    closeEditor();
    reload();
}

void LibrarySidebarModel::moveBoardToGroup(qint64 boardID, const QVariant& groupID) {
    const std::optional<Board> board = boardWithID(boardID);
    if (!board || !board->id) return;
    std::optional<qint64> group;
    // Several inputs mean no group: an invalid or null value, one that does not convert to a
    // number, and a negative one. So 4 gives group 4, while -1 converts but fails the range check.
    if (groupID.isValid() && !groupID.isNull()) {
        bool ok = false;
        const qint64 value = groupID.toLongLong(&ok);
        if (ok && value >= 0) group = value;
    }
    try {
        m_env.boardStore().moveBoardToGroup(*board->id, group);
    } catch (const std::exception&) {
    }
    reload();
}

void LibrarySidebarModel::exportBoard(qint64 boardID) {
    const std::optional<Board> board = boardWithID(boardID);
    // Checked before the unlock, so the owner is not asked for an export that cannot start now.
    if (!board || m_transfer.isBusy()) return;
    // The export may start only after the owner answers, so the callback holds a guarded pointer
    // and does nothing if the transfer is gone.
    QPointer<BoardTransfer> transfer(&m_transfer);
    unlockThen(*board, [transfer, board = *board] {
        if (transfer) transfer->exportBoardWithPassphrase(board);
    });
}

void LibrarySidebarModel::deleteBoard(qint64 boardID) {
    const std::optional<Board> board = boardWithID(boardID);
    if (!board || !board->id) return;
    // A locked board is the owner's: deleting it asks as opening it would.
    unlockThen(*board, [this, id = *board->id] {
        try {
            m_env.boardStore().deleteBoard(id);
        } catch (const std::exception&) {
        }
        // Part of the callback, because deleteBoard may have returned long before the deletion
        // takes place.
        reload();
    });
}

void LibrarySidebarModel::importBoardFile() {
    m_transfer.importBoardFile();
}

// --- Groups ----------------------------------------------------------------------------------

void LibrarySidebarModel::toggleGroupCollapsed(qint64 groupID) {
    // A copy of the whole list: the changed group goes to the store, and the changed list goes
    // back to the state.
    QList<BoardGroup> groups = m_state.groups();
    for (BoardGroup& group : groups) {
        if (!group.id || *group.id != groupID) continue;
        group.isCollapsed = !group.isCollapsed;
        try {
            m_env.boardStore().updateGroup(group);
        } catch (const std::exception&) {
        }
        // No reload: the flag shows at once and is stored for the next run.
        m_state.setGroups(groups);
        return;
    }
}

void LibrarySidebarModel::activateContext(qint64 groupID) {
    // The header rows follow through activeContextGroupIDChanged, so no rebuild is started here.
    m_env.setActiveContextGroupID(groupID);
}

void LibrarySidebarModel::deactivateContext() {
    m_env.setActiveContextGroupID(std::nullopt);
}

void LibrarySidebarModel::startRename(qint64 groupID) {
    const std::optional<BoardGroup> group = groupWithID(groupID);
    if (!group) return;
    m_groupName = group->name;
    m_renamingGroup = group;
    emit renameChanged();
}

void LibrarySidebarModel::setGroupName(const QString& name) {
    // Without this check a field bound to groupName could keep writing back the value it was just
    // told.
    if (name == m_groupName) return;
    m_groupName = name;
    emit renameChanged();
}

void LibrarySidebarModel::saveGroupRename() {
    if (!m_renamingGroup) return;
    const QString name = trimmedOfBlanks(m_groupName);
    // A name of blanks only stores nothing, yet the rename still ends and the group keeps its old
    // name.
    if (!name.isEmpty()) {
        // The rest of the group comes from the copy taken when the rename began; only the name is
        // replaced.
        BoardGroup renamed = *m_renamingGroup;
        renamed.name = name;
        try {
            m_env.boardStore().updateGroup(renamed);
        } catch (const std::exception&) {
        }
    }
    m_renamingGroup.reset();
    emit renameChanged();
    reload();
}

void LibrarySidebarModel::cancelGroupRename() {
    if (!m_renamingGroup) return;
    // The typed text stays in m_groupName; startRename and createNewGroup overwrite it before the
    // alert shows again.
    m_renamingGroup.reset();
    emit renameChanged();
}

void LibrarySidebarModel::dissolveGroup(qint64 groupID) {
    // Cleared before the deletion, so the work context does not name a group that is already gone.
    if (m_env.activeContextGroupID() == groupID) m_env.setActiveContextGroupID(std::nullopt);
    try {
        m_env.boardStore().deleteGroup(groupID);
    } catch (const std::exception&) {
    }
    reload();
}

// --- Unlocks ---------------------------------------------------------------------------------

void LibrarySidebarModel::onUnlockedBoardsChanged() {
    // Done before the early returns, since lock symbols can change on rows other than the selected
    // one.
    rebuildRows();
    // With the named clips on screen, or the selection already locked, there is no open board left
    // to lock.
    if (m_state.showsTitledClips() || m_state.isSelectionLocked()) return;
    const std::optional<Board> shown = m_state.selectedBoard();
    // The unlocked set may have changed for another board, or grown; the shown board is touched
    // only if it is locked now.
    if (!shown || !isLocked(*shown)) return;
    // The unlock of the board on screen was withdrawn: what was typed is stored first, then
    // the board is selected again, which puts up the lock.
    if (m_flushPendingEdit) m_flushPendingEdit();
    // Must follow the flush, which needs the board still open to store the pending edit.
    m_state.selectBoard(m_env);
}
