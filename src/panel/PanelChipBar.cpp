/*
 * Turns the state of the panel model into the looks of the chip bar and turns clicks, menus and
 * drags on the chips back into calls on that model. The bar itself holds just three optional board
 * ids: the pulsing board, the dragged one and the drop target. Whoever changes one of them calls
 * refresh(), which rebuilds the looks, updates the board chip model and then emits changed().
 * Menus travel as rows whose payload map names an action, and that map comes back through
 * runMenuEntry(). A board drag reorders the model's list while it runs and stores the order at its
 * end.
 */
#include "PanelChipBar.h"

#include "HexColor.h"
#include "PanelBoardChipModel.h"
#include "PanelItemActions.h"
#include "PanelModel.h"

#include <AppEnvironment.h>

#include <AppLanguage.h>
#include <BoardStore.h>

#include <QPointer>

#include <algorithm>
#include <exception>

namespace {

// The menu builders write these keys and runMenuEntry() reads them back, so both sides have to
// agree on them and on the action names.
const QString kActionKey = QStringLiteral("action");
const QString kBoardIDKey = QStringLiteral("boardID");
const QString kGroupIDKey = QStringLiteral("groupID");
const QString kCollectionIDKey = QStringLiteral("collectionID");

MenuRow actionRow(const QString& text, QVariantMap payload, QString symbol = {}) {
    MenuRow row;
    row.kind = MenuRow::Kind::action;
    row.text = text;
    row.payload = payload;
    row.symbol = std::move(symbol);
    return row;
}

QString kindName(MenuRow::Kind kind) {
    switch (kind) {
    case MenuRow::Kind::action: return QStringLiteral("action");
    case MenuRow::Kind::text: return QStringLiteral("text");
    case MenuRow::Kind::separator: return QStringLiteral("separator");
    case MenuRow::Kind::section: return QStringLiteral("section");
    case MenuRow::Kind::submenu: return QStringLiteral("submenu");
    }
    // Reached only by a value outside the cases above, so a kind added to MenuRow needs its own
    // name here or the views receive an empty one.
    return {};
}

}  // namespace

PanelChipBar::PanelChipBar(PanelModel& model, Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      m_model(model),
      m_scheduler(scheduler),
      m_boardChips(new PanelBoardChipModel(this)) {}

PanelChipBar::~PanelChipBar() = default;

// --- Looks ----------------------------------------------------------------------------------

PanelChipLook PanelChipBar::boardChip(const Board& board) const {
    PanelChipLook chip;
    chip.kind = PanelChipLook::Kind::board;
    chip.boardID = board.id;
    chip.title = board.name;
    chip.color = HexColor::parse(board.colorHex);
    chip.locked = m_model.isBoardLocked(board);
    std::optional<QString> symbol = board.symbolName;
    // For a protected board the lock state replaces the board's own symbol, so such a chip shows
    // an icon even if the board has no symbol set.
    if (board.isProtected) {
        symbol = chip.locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open.fill");
    }
    // A symbol wins over the colour dot. The colour stays in chip.color either way, and with
    // neither the mark keeps its default.
    if (symbol && !symbol->isEmpty()) {
        chip.mark = PanelChipLook::Mark::icon;
        chip.symbol = *symbol;
    } else if (chip.color) {
        chip.mark = PanelChipLook::Mark::dot;
    }
    if (board.id) {
        const qint64 count = m_model.boardCounts().value(*board.id, 0);
        // A count of 0, also the fallback for a board missing from the counts, leaves chip.count
        // empty so that no number is shown.
        if (count >= 1) {
            chip.count = count;
        }
    }
    // The id has to be present before the comparison: two empty optionals are equal, so a board
    // without an id would otherwise look selected whenever the section has no board. The pulse,
    // target and drag tests below guard against the same thing.
    chip.selected = board.id && m_model.section().boardID == board.id;
    const bool pulsing = board.id && m_pulsingBoardID == board.id;
    const bool target = board.id && m_dropTargetBoardID == board.id;
    chip.outlined = target;
    // The pulse outranks the drop target: a chip that is both is drawn at 1.15, not 1.1, but keeps
    // its outline.
    chip.scale = pulsing ? 1.15 : target ? 1.1 : 1.0;
    chip.opacity = board.id && m_draggingBoardID == board.id ? 0.3 : 1.0;
    return chip;
}

QList<PanelChipLook> PanelChipBar::chips() const {
    QList<PanelChipLook> list;
    const std::optional<qint64> activeGroup = m_model.m_env.activeContextGroupID();
    // Without groups there is no work context to pick, so the chip is left out and
    // contextChipValue() reports it as not shown.
    if (!m_model.groups().isEmpty()) {
        PanelChipLook chip;
        chip.kind = PanelChipLook::Kind::context;
        chip.mark = PanelChipLook::Mark::icon;
        chip.symbol = activeGroup ? QStringLiteral("folder.fill") : QStringLiteral("folder");
        chip.accentMark = activeGroup.has_value();
        chip.selected = activeGroup.has_value();
        chip.title = m_model.m_env.activeContextGroupName().value_or(QString());
        chip.tooltip = localized(QStringLiteral(
            "Arbeitskontext: Chips zeigen nur Boards dieser Gruppe (plus gruppenlose)"));
        list.append(chip);
    }
    PanelChipLook history;
    history.kind = PanelChipLook::Kind::history;
    history.mark = PanelChipLook::Mark::icon;
    history.symbol = QStringLiteral("clock.arrow.circlepath");
    history.title = localized(QStringLiteral("Verlauf"));
    history.selected = m_model.section().isHistory();
    list.append(history);
    // Only the boards of the work context get a chip, whereas dragging and storing work on the
    // model's whole board list.
    for (const Board& board : m_model.visibleBoards()) {
        list.append(boardChip(board));
    }
    PanelChipLook newBoard;
    newBoard.kind = PanelChipLook::Kind::newBoard;
    newBoard.mark = PanelChipLook::Mark::icon;
    newBoard.symbol = QStringLiteral("plus");
    newBoard.tooltip = localized(QStringLiteral("Neues Board"));
    list.append(newBoard);
    if (!m_model.collections().isEmpty()) {
        PanelChipLook separator;
        separator.kind = PanelChipLook::Kind::separator;
        list.append(separator);
        for (const SmartCollection& collection : m_model.collections()) {
            PanelChipLook chip;
            chip.kind = PanelChipLook::Kind::collection;
            chip.collectionID = collection.id;
            chip.title = collection.name;
            chip.mark = PanelChipLook::Mark::icon;
            chip.symbol = QStringLiteral("line.3.horizontal.decrease.circle");
            // The highlight is derived from the current search, not from a remembered click, so it
            // goes out once the search no longer matches the saved one.
            chip.selected = m_model.searchState().matchesCurrentSearch(collection);
            chip.accentMark = chip.selected;
            chip.tooltip = localized(QStringLiteral("Gespeicherte Suche anwenden"));
            list.append(chip);
        }
    }
    return list;
}

QStringList PanelChipBar::chipKeys() const {
    QStringList keys;
    for (const PanelChipLook& chip : chips()) {
        keys.append(chip.key());
    }
    return keys;
}

void PanelChipBar::refresh() {
    QList<PanelChipLook> boardChips;
    for (const PanelChipLook& chip : chips()) {
        if (chip.kind == PanelChipLook::Kind::board) {
            boardChips.append(chip);
        }
    }
    // The model is updated before the signal, so a view reacting to changed() already finds the
    // new board rows. The other chips need no model, as the views read them again through the
    // properties.
    m_boardChips->setChips(boardChips);
    emit changed();
}

QVariantMap PanelChipBar::contextChipValue() const {
    // The look is taken from chips() instead of being worked out again, so this property cannot
    // disagree with the full list.
    for (const PanelChipLook& chip : chips()) {
        if (chip.kind == PanelChipLook::Kind::context) {
            return {{QStringLiteral("shown"), true},
                    {QStringLiteral("active"), chip.selected},
                    {QStringLiteral("symbol"), chip.symbol},
                    {QStringLiteral("title"), chip.title},
                    {QStringLiteral("tooltip"), chip.tooltip}};
        }
    }
    // The same keys are returned when the chip is hidden, so bindings to them still find values.
    return {{QStringLiteral("shown"), false},
            {QStringLiteral("active"), false},
            {QStringLiteral("symbol"), QStringLiteral("folder")},
            {QStringLiteral("title"), QString()},
            {QStringLiteral("tooltip"), QString()}};
}

QVariantMap PanelChipBar::historyChipValue() const {
    for (const PanelChipLook& chip : chips()) {
        if (chip.kind == PanelChipLook::Kind::history) {
            return {{QStringLiteral("selected"), chip.selected},
                    {QStringLiteral("symbol"), chip.symbol},
                    {QStringLiteral("title"), chip.title}};
        }
    }
    return {};
}

bool PanelChipBar::showsSavedSearches() const {
    return !m_model.collections().isEmpty();
}

QVariantList PanelChipBar::collectionChipsValue() const {
    QVariantList list;
    for (const PanelChipLook& chip : chips()) {
        if (chip.kind == PanelChipLook::Kind::collection) {
            // Reading collectionID without a test relies on chips() setting it for each chip of
            // this kind. The id goes out without braces, a form QUuid::fromString() accepts when
            // it comes back in collectionByID().
            list.append(QVariantMap{
                {QStringLiteral("id"), chip.collectionID->toString(QUuid::WithoutBraces)},
                {QStringLiteral("title"), chip.title},
                {QStringLiteral("active"), chip.selected},
                {QStringLiteral("symbol"), chip.symbol},
                {QStringLiteral("tooltip"), chip.tooltip}});
        }
    }
    return list;
}

// --- Pulse ----------------------------------------------------------------------------------

void PanelChipBar::pulseBoard(std::optional<qint64> boardID) {
    m_pulsingBoardID = boardID;
    refresh();
    // The scheduled call can come after the bar is gone, so it holds a guarded pointer instead of
    // this. It is not cancelled by a later pulse: with pulses at 0 and 200 ms, the first call at
    // 300 ms ends the second pulse after 100 ms.
    QPointer<PanelChipBar> self(this);
    m_scheduler.schedule(kPulseDuration, [self] {
        if (self) {
            self->m_pulsingBoardID.reset();
            self->refresh();
        }
    });
}

// --- Drag and drop --------------------------------------------------------------------------

QString PanelChipBar::beginBoardDrag(qint64 boardID) {
    // A negative id marks no board as dragged, so the chips are not reordered and entering one
    // highlights it as any other drag would.
    m_draggingBoardID = boardID >= 0 ? std::optional<qint64>(boardID) : std::nullopt;
    refresh();
    return kBoardPayloadPrefix + QString::number(boardID);
}

void PanelChipBar::boardChipTargeted(bool targeted, qint64 boardID) {
    // The chips swap places on entering, not on dropping. Leaving a chip, or passing over the
    // dragged chip itself, falls through to setChipDropTarget(), which sets no highlight during a
    // board drag.
    if (targeted && m_draggingBoardID && boardID >= 0 && boardID != *m_draggingBoardID) {
        moveBoardChip(*m_draggingBoardID, boardID);
        return;
    }
    setChipDropTarget(boardID, targeted);
}

void PanelChipBar::moveBoardChip(qint64 draggedID, qint64 targetID) {
    QList<Board>& boards = m_model.m_boards;
    const auto find = [&](qint64 id) {
        return std::find_if(boards.cbegin(), boards.cend(),
                            [&](const Board& b) { return b.id == id; }) -
               boards.cbegin();
    };
    // A board that is not found yields an index equal to boards.size(), which the check below
    // turns into no move.
    const qsizetype i = find(draggedID);
    const qsizetype j = find(targetID);
    if (i >= boards.size() || j >= boards.size() || i == j) {
        return;
    }
    // The dragged board takes the target's index and those between shift by one: dragging A onto C
    // in A, B, C, D gives B, C, A, D. Boards outside the work context count as well, since the
    // indexes are those of the whole list. Nothing is refreshed here; the signal announces the new
    // order.
    boards.move(i, j);
    emit m_model.boardsChanged();
}

void PanelChipBar::setChipDropTarget(qint64 boardID, bool targeted) {
    if (targeted && !m_draggingBoardID) {
        m_dropTargetBoardID = boardID;
    } else if (m_dropTargetBoardID == boardID) {
        // Only the chip that holds the highlight may clear it. If a drag enters B before its leave
        // event for A arrives, B is already the target, so the late event for A changes nothing
        // and skips the refresh.
        m_dropTargetBoardID.reset();
    } else {
        return;
    }
    refresh();
}

bool PanelChipBar::handleBoardChipDrop(const QStringList& texts, qint64 boardID) {
    // Each dropped text may hold several lines, so all are flattened into one list first. Empty
    // lines are dropped.
    QStringList lines;
    for (const QString& text : texts) {
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            lines.append(line);
        }
    }
    // One line with the board prefix is enough to treat the whole drop as a board drag; other
    // lines are then ignored.
    const bool boardDrag = std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        return line.startsWith(kBoardPayloadPrefix);
    });
    if (boardDrag) {
        // The order is the one the chips took while dragged; the id in the text is not read.
        storeBoardOrder();
        // Clearing the dragged id here keeps boardDragFinished() from storing the order a second
        // time when the drag then ends.
        m_draggingBoardID.reset();
        refresh();
        return true;
    }
    QList<DisplayItem> rows;
    for (const QString& line : std::as_const(lines)) {
        const DisplayItem* row = DisplayItems::find(m_model.items(), line);
        // Lines that name no row of the current list are ignored, and so are rows already on this
        // board. A drop made up solely of such lines leaves nothing to file and returns false.
        if (row != nullptr && row->boardID != boardID) {
            rows.append(*row);
        }
    }
    const std::optional<Board> board = boardByID(boardID);
    if (rows.isEmpty() || !board) {
        return false;
    }
    m_model.actions().saveItemsToBoard(rows, *board);
    return true;
}

void PanelChipBar::boardDragFinished() {
    // The dragged id is still set only if no chip took the drop. This has to run before
    // clearBoardDragState(), which erases that sign.
    if (m_draggingBoardID) {
        storeBoardOrder();
    }
    clearBoardDragState();
}

void PanelChipBar::clearBoardDragState() {
    // With no drag state left there is nothing to redraw, so calling this repeatedly costs no
    // refresh.
    if (!m_draggingBoardID && !m_dropTargetBoardID) {
        return;
    }
    m_draggingBoardID.reset();
    m_dropTargetBoardID.reset();
    refresh();
}

void PanelChipBar::storeBoardOrder() {
    // The ids are collected in list order, and that sequence is what the store receives as the new
    // order. Boards without an id are left out.
    QList<qint64> ids;
    for (const Board& board : m_model.boards()) {
        if (board.id) {
            ids.append(*board.id);
        }
    }
    try {
        m_model.m_env.boardStore().reorderBoards(ids);
    } catch (const std::exception&) {
        // The chips keep the order on screen until the next reload reads the stored one.
    }
}

// --- Menus ----------------------------------------------------------------------------------

std::vector<MenuRow> PanelChipBar::boardChipMenu(const Board& board) const {
    // A board without an id gets a null payload id. The number conversion in runMenuEntry() then
    // fails, and the entry does nothing.
    const QVariant id = board.id ? QVariant(*board.id) : QVariant();
    MenuRow remove = actionRow(localized(QStringLiteral("Löschen")),
                               {{kActionKey, QStringLiteral("deleteBoard")}, {kBoardIDKey, id}});
    remove.destructive = true;
    return {actionRow(localized(QStringLiteral("Bearbeiten …")),
                      {{kActionKey, QStringLiteral("editBoard")}, {kBoardIDKey, id}}),
            remove};
}

std::vector<MenuRow> PanelChipBar::contextPickerMenu() const {
    const std::optional<qint64> active = m_model.m_env.activeContextGroupID();
    std::vector<MenuRow> rows;
    MenuRow title;
    title.kind = MenuRow::Kind::section;
    title.text = localized(QStringLiteral("Kontext"));
    rows.push_back(title);
    // The null group id in this payload stands for no group, which is how choosing all boards is
    // told apart from choosing one.
    MenuRow all = actionRow(localized(QStringLiteral("Alle Boards")),
                            {{kActionKey, QStringLiteral("setContext")}, {kGroupIDKey, QVariant()}},
                            QStringLiteral("square.grid.2x2"));
    all.checkable = true;
    all.checked = !active;
    rows.push_back(all);
    for (const BoardGroup& group : m_model.groups()) {
        MenuRow row = actionRow(group.name,
                                {{kActionKey, QStringLiteral("setContext")},
                                 {kGroupIDKey, group.id ? QVariant(*group.id) : QVariant()}},
                                QStringLiteral("folder"));
        row.checkable = true;
        // Testing active first keeps a group without an id from being checked when no context is
        // set, since two empty optionals compare equal.
        row.checked = active && group.id == active;
        rows.push_back(row);
    }
    return rows;
}

std::vector<MenuRow> PanelChipBar::collectionChipMenu(const SmartCollection& collection) const {
    const QString id = collection.id.toString(QUuid::WithoutBraces);
    MenuRow remove =
        actionRow(localized(QStringLiteral("Löschen")),
                  {{kActionKey, QStringLiteral("deleteCollection")}, {kCollectionIDKey, id}});
    remove.destructive = true;
    return {actionRow(localized(QStringLiteral("Umbenennen …")),
                      {{kActionKey, QStringLiteral("renameCollection")}, {kCollectionIDKey, id}}),
            remove};
}

QVariantList PanelChipBar::toVariant(const std::vector<MenuRow>& rows) {
    QVariantList list;
    for (const MenuRow& row : rows) {
        list.append(QVariantMap{{QStringLiteral("kind"), kindName(row.kind)},
                                {QStringLiteral("text"), row.text},
                                {QStringLiteral("symbol"), row.symbol},
                                {QStringLiteral("checkable"), row.checkable},
                                {QStringLiteral("checked"), row.checked},
                                {QStringLiteral("destructive"), row.destructive},
                                {QStringLiteral("payload"), row.payload}});
    }
    return list;
}

QVariantList PanelChipBar::boardChipMenuEntries(qint64 boardID) const {
    // The menu is built from the board as it is now; an id that no longer exists gives an empty
    // list instead of entries that lead nowhere.
    const std::optional<Board> board = boardByID(boardID);
    return board ? toVariant(boardChipMenu(*board)) : QVariantList();
}

QVariantList PanelChipBar::contextMenuEntries() const {
    return toVariant(contextPickerMenu());
}

QVariantList PanelChipBar::collectionMenuEntries(const QString& collectionID) const {
    const std::optional<SmartCollection> collection = collectionByID(collectionID);
    return collection ? toVariant(collectionChipMenu(*collection)) : QVariantList();
}

void PanelChipBar::runMenuEntry(const QVariant& payload) {
    // The payload carries only ids, which may be stale by the time an entry runs, so boards and
    // renamed searches are looked up again. A payload that is no map yields an empty action and
    // matches no branch.
    const QVariantMap map = payload.toMap();
    const QString action = map.value(kActionKey).toString();
    if (action == QLatin1String("setContext")) {
        m_model.toggleWorkContextValue(map.value(kGroupIDKey));
    } else if (action == QLatin1String("editBoard") || action == QLatin1String("deleteBoard")) {
        // The ok flag tells a missing or unreadable id from a real 0, since toLongLong() returns 0
        // for both.
        bool ok = false;
        const qint64 id = map.value(kBoardIDKey).toLongLong(&ok);
        const std::optional<Board> board = ok ? boardByID(id) : std::nullopt;
        if (!board) {
            return;
        }
        if (action == QLatin1String("editBoard")) {
            editBoard(*board);
        } else {
            requestBoardDeletion(*board);
        }
    } else if (action == QLatin1String("renameCollection")) {
        // An unknown id passes an empty optional on to the model, whereas the branch below only
        // needs an id that parses and does not look the search up.
        m_model.setRenamingCollection(collectionByID(map.value(kCollectionIDKey).toString()));
    } else if (action == QLatin1String("deleteCollection")) {
        const QUuid id = QUuid::fromString(map.value(kCollectionIDKey).toString());
        if (!id.isNull()) {
            m_model.deleteCollection(id);
        }
    }
}

// --- Clicks ---------------------------------------------------------------------------------

void PanelChipBar::selectHistory() {
    m_model.switchSection(PanelSection::history());
}

void PanelChipBar::selectBoard(qint64 boardID) {
    // Negative ids come from chips whose board has no id, so a click on one leaves the section
    // unchanged.
    if (boardID >= 0) {
        m_model.selectSection(PanelSection::board(boardID));
    }
}

void PanelChipBar::newBoard() {
    m_model.actions().newBoardFromItems({});
}

void PanelChipBar::applyCollection(const QString& collectionID) {
    if (const std::optional<SmartCollection> collection = collectionByID(collectionID)) {
        m_model.applyCollection(*collection);
    }
}

void PanelChipBar::editBoard(const Board& board) {
    if (m_model.isBoardLocked(board)) {
        // The unlock callback may run later, so it keeps a guarded pointer to the model and its
        // own copy of the board, and it does not touch the bar at all.
        QPointer<PanelModel> model(&m_model);
        m_model.unlockBoard(
            board,
            [model, board] {
                if (model) {
                    model->setOverlay(PanelOverlay{PanelOverlay::BoardEditor{board}});
                }
            },
            {});
        return;
    }
    m_model.setOverlay(PanelOverlay{PanelOverlay::BoardEditor{board}});
}

void PanelChipBar::requestBoardDeletion(const Board& board) {
    if (!board.id) {
        return;
    }
    // The lock decides the path: a locked board goes to a single model call that covers both
    // unlocking and deleting, so no callback is needed here as it is in editBoard().
    if (m_model.isBoardLocked(board)) {
        m_model.unlockAndDeleteBoard(board);
        return;
    }
    m_model.deleteBoard(board);
}



std::optional<Board> PanelChipBar::boardByID(qint64 boardID) const {
    for (const Board& board : m_model.boards()) {
        // A board whose id is empty never equals a plain number, so it cannot be found this way.
        // The caller gets a copy, which stays valid if the model's list changes.
        if (board.id == boardID) {
            return board;
        }
    }
    return std::nullopt;
}

std::optional<SmartCollection> PanelChipBar::collectionByID(const QString& id) const {
    const QUuid uuid = QUuid::fromString(id);
    for (const SmartCollection& collection : m_model.collections()) {
        // Text that is no valid id parses to the null QUuid, which must not match a search that
        // happens to carry a null id.
        if (!uuid.isNull() && collection.id == uuid) {
            return collection;
        }
    }
    return std::nullopt;
}
