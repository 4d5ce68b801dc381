/*
 * Holds the panel's state and carries each change through to the views. Searches and section
 * changes go through reloadItems(), which runs the pipeline, hands the rows to the list model and
 * then settles selection, row marks and preview in that order. reload() reads boards, groups and
 * counts first, and each show begins with a reset that ends in such a reload. A change of
 * selection alone reaches the preview after a debounce, and pictures are decoded in the background
 * but cached on the main thread. Callbacks that may outlive the model hold a QPointer; those given
 * to the neighbours are taken back in the destructor.
 */
#include "PanelModel.h"

#include "PanelChipBar.h"
#include "PanelDeletion.h"
#include "PanelItemActions.h"
#include "PanelPalette.h"
#include "PanelKeyboard.h"
#include "PanelListModel.h"
#include "PanelNeighbours.h"
#include "PanelPreview.h"
#include "PanelToast.h"
#include "PreviewImageDecoder.h"

#include <AppEnvironment.h>
#include <RepeatingTimer.h>
#include <neighbours/VoiceController.h>
#include <TaskRunner.h>

#include <BoardStore.h>
#include <ClipStore.h>
#include <SettingsBackend.h>
#include <SettingsStore.h>
#include <TavrinError.h>
#include <TextHelpers.h>

#include <QPointer>

#include <algorithm>
#include <exception>

// The helpers held by raw pointer get this object as their parent and go with ~QObject, after the
// unique_ptr members. The list model is therefore still there when the timer, keyboard and actions
// are destroyed. The palette is assigned only in the body, so the constructors of the other
// helpers can't use it.
PanelModel::PanelModel(AppEnvironment& environment, PanelNeighbours& neighbours,
                       Scheduler& scheduler, TaskRunner& taskRunner, Clock clock,
                       QObject* parent)
    : QObject(parent),
      m_env(environment),
      m_neighbours(neighbours),
      m_scheduler(scheduler),
      m_taskRunner(taskRunner),
      m_clock(std::move(clock)),
      m_pipeline(environment.store(), environment.boardStore()),
      m_list(new PanelListModel(this)),
      m_toast(new PanelToast(scheduler, this)),
      m_keyboard(std::make_unique<PanelKeyboard>(*this, neighbours)),
      m_chipBar(new PanelChipBar(*this, scheduler, this)),
      m_preview(new PanelPreview(*this, environment, this)),
      m_deletion(std::make_unique<PanelDeletion>(environment.store(), environment.boardStore())),
      m_actions(std::make_unique<PanelItemActions>(*this, environment, neighbours)) {
    // The keys take the first suggestion through the neighbours.
    neighbours.setSuggestionSource([this] { return filterSuggestions(); });
    m_neighbours.setRowActions(m_actions.get());
    m_neighbours.setVoicePanelSource([this] { return m_env.voiceController().isVoicePanelVisible(); });
    connectStatus();
    m_palette = new PanelPalette(*this, environment, this);
    connect(m_palette, &PanelPalette::paletteChanged, this, &PanelModel::paletteChanged);
    connect(&m_env, &AppEnvironment::openPaletteRequested, this, &PanelModel::openPalette);
    connect(&m_env, &AppEnvironment::refreshTokenChanged, this, [this] {
        // Refreshes are skipped while the panel is hidden, since the next show reloads everything
        // anyway.
        if (m_shown) {
            reload(true);
        }
    });
    connect(&m_env, &AppEnvironment::panelDidShow, this, &PanelModel::panelDidShow);
    connect(&m_env, &AppEnvironment::panelDidHide, this, &PanelModel::panelDidHide);
    // Lock and context state live in the environment, and visibleBoards() and isBoardLocked() ask
    // for it at each call. Nothing has to be copied here; the views only need to be told to ask
    // again.
    connect(&m_env, &AppEnvironment::unlockedBoardIDsChanged, this, &PanelModel::boardsChanged);
    connect(&m_env, &AppEnvironment::activeContextGroupIDChanged, this,
            &PanelModel::boardsChanged);
    connect(&m_env, &AppEnvironment::activeContextGroupIDChanged, this,
            &PanelModel::headerChanged);
    connect(&m_env, &AppEnvironment::captureModeChanged, this, &PanelModel::headerChanged);
    connect(this, &PanelModel::searchStateChanged, this, &PanelModel::headerChanged);
    for (auto signal : {&PanelModel::searchStateChanged, &PanelModel::boardsChanged,
                        &PanelModel::listChanged}) {
        connect(this, signal, this, &PanelModel::suggestionsChanged);
    }
    // A change of the search state reaches refresh() twice, directly and through headerChanged, so
    // refresh() has to tolerate repeated calls.
    for (auto signal : {&PanelModel::searchStateChanged, &PanelModel::boardsChanged,
                        &PanelModel::headerChanged}) {
        connect(this, signal, m_chipBar, &PanelChipBar::refresh);
    }
}

PanelModel::~PanelModel() {
    // The two sources capture this object and the row actions are owned by it, so the neighbours
    // must let go of all three before the members are destroyed. Neighbours and scheduler have to
    // outlive the model.
    m_neighbours.setSuggestionSource({});
    m_neighbours.setRowActions(nullptr);
    m_neighbours.setVoicePanelSource({});
    if (m_previewDebounce) {
        m_scheduler.cancel(*m_previewDebounce);
    }
}

QDateTime PanelModel::now() const {
    // An empty clock function means the system time in UTC; a given one lets the caller decide
    // what time the filters and ages see.
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

// --- State ----------------------------------------------------------------------------------

void PanelModel::setQuery(const QString& query) {
    if (query == m_search.query) {
        return;
    }
    m_search.query = query;
    emit searchStateChanged();
    // A new query starts again at the first row, even when the row selected before is among the
    // new results.
    reloadItems(false);
}

// Announces the state without running the pipeline itself. A caller that sets a filter or scope
// needs a reloadItems() before the rows follow, and can set several of them for one run.
void PanelModel::searchChanged() {
    emit searchStateChanged();
}

void PanelModel::setKindFilter(std::optional<ClipItemKind> kind) {
    m_search.filters.kind = kind;
    searchChanged();
}

void PanelModel::setAppFilter(const std::optional<QString>& appName) {
    m_search.filters.appName = appName;
    searchChanged();
}

void PanelModel::setDateFilter(std::optional<DateFilter> date) {
    m_search.filters.date = date;
    searchChanged();
}

void PanelModel::setScopeBoardID(std::optional<qint64> boardID) {
    m_search.scopeBoardID = boardID;
    searchChanged();
}

void PanelModel::setScopeHistoryOnly(bool historyOnly) {
    m_search.scopeHistoryOnly = historyOnly;
    searchChanged();
}

void PanelModel::setBoardScopeRemoved(bool removed) {
    m_search.boardScopeRemoved = removed;
    searchChanged();
}

QList<Board> PanelModel::visibleBoards() const {
    return Board::inContext(m_boards, m_env.activeContextGroupID());
}

// The same rule as passesLock() in the pipeline: a protected board without an id stays locked.
bool PanelModel::isBoardLocked(const Board& board) const {
    return board.isProtected && !(board.id && m_env.unlockedBoardIDs().contains(*board.id));
}

std::optional<Board> PanelModel::searchScopeBoard() const {
    return m_search.searchScopeBoard(m_boards);
}

bool PanelModel::matchesFilters(const DisplayItem& row) const {
    return m_search.filters.matches(row, now(), QTimeZone::systemTimeZone());
}

// This is a reference into the list model and changes with its next setRows() or swapRows(). Code
// that needs a row for longer takes a copy, as rowByID() returns.
const QList<DisplayItem>& PanelModel::items() const {
    return m_list->rows();
}

std::optional<DisplayItem> PanelModel::rowByID(const QString& rowID) const {
    if (const DisplayItem* row = DisplayItems::find(items(), rowID)) {
        return *row;
    }
    return std::nullopt;
}

// The id is not checked against the rows; selectedItem() is empty when no row has it. Row marks
// are updated before the signal, so a listener already finds the list in its new state.
void PanelModel::setSelectedID(const std::optional<QString>& id) {
    if (id == m_selectedID) {
        return;
    }
    m_selectedID = id;
    decorationsChanged();
    emit selectionChanged();
    selectionDidChange();
}

std::optional<DisplayItem> PanelModel::selectedItem() const {
    if (!m_selectedID) {
        return std::nullopt;
    }
    return rowByID(*m_selectedID);
}

void PanelModel::setMultiSelection(const QStringList& ids, const std::optional<QString>& anchorID) {
    if (ids == m_multiSelectedIDs && anchorID == m_selectionAnchorID) {
        return;
    }
    m_multiSelectedIDs = ids;
    m_selectionAnchorID = anchorID;
    decorationsChanged();
    emit selectionChanged();
}

QList<DisplayItem> PanelModel::selectedItems() const {
    // Fewer than two marked ids count as no multi-selection, and the selected row is the answer
    // even if the one marked id names another row.
    if (m_multiSelectedIDs.size() < 2) {
        if (const std::optional<DisplayItem> row = selectedItem()) {
            return {*row};
        }
        return {};
    }
    QList<DisplayItem> rows;
    for (const QString& id : m_multiSelectedIDs) {
        // Marked ids whose rows have left the list are skipped, so the result can be shorter than
        // the list of ids, or empty. The order is that of the marks.
        if (const DisplayItem* row = DisplayItems::find(items(), id)) {
            rows.append(*row);
        }
    }
    return rows;
}

// Gives an action one item to work on. For a multi-selection this is a text clip made up on the
// spot, with paths joined by line breaks and rows by a blank line: a file row with /a and /b, an
// image without text and the text x give "/a\n/b\n\nx".
std::optional<DisplayItem> PanelModel::actionTargetItem() const {
    if (m_multiSelectedIDs.size() < 2) {
        return selectedItem();
    }
    QStringList texts;
    for (const DisplayItem& listed : selectedItems()) {
        // The rows were read in the listed form, so each goes through withWholeContent() before
        // its text is joined.
        const DisplayItem row = withWholeContent(listed);
        if (row.clip.kind == ClipItemKind::file) {
            texts.append(row.clip.fileURLs.join(QLatin1Char('\n')));
        } else if (row.clip.plainText) {
            texts.append(*row.clip.plainText);
        }
    }
    const QString text = texts.join(QStringLiteral("\n\n"));
    DisplayItem target;
    // The made-up row gets no clip id and no board item id here, so it can't be used to reach a
    // stored entry. It is returned even when no marked row had text, with an empty string.
    target.id = DisplayItem::kMultiID;
    target.clip.kind = ClipItemKind::text;
    target.clip.plainText = text;
    target.clip.createdAt = now();
    // The size is in UTF-8 bytes, not characters: "ä" counts as 2.
    target.clip.byteSize = text.toUtf8().size();
    return target;
}

void PanelModel::setStackIDs(const QStringList& ids) {
    if (ids == m_stackIDs) {
        return;
    }
    m_stackIDs = ids;
    decorationsChanged();
    emit stackIDsChanged();
}

void PanelModel::decorationsChanged() {
    // Every mark is passed each time, because the list model works out by itself which rows
    // differ. Calling this again without a change is harmless.
    m_list->setDecorations(m_selectedID, m_multiSelectedIDs, m_stackIDs, m_newSinceID,
                           m_restoredClipIDs);
}

void PanelModel::setOverlay(std::optional<PanelOverlay> overlay) {
    // The old key is taken before the overlay is replaced. An overlay with an equal key still
    // replaces the stored one, but nothing is announced and the template fill card stays.
    const std::optional<QString> before = overlayKey(m_overlay);
    m_overlay = std::move(overlay);
    if (overlayKey(m_overlay) != before) {
        dropTemplateFillCard();
        // First: while it is set the panel stays open when another window takes the keyboard.
        m_env.setPanelOverlayActive(m_overlay.has_value());
        emit overlayChanged();
    }
}

void PanelModel::closeOverlay() {
    setOverlay(std::nullopt);
    // Runs even when no overlay was open, so the keyboard returns to the search field in either
    // case.
    setSearchFocused(true);
}

void PanelModel::openPalette() {
    setOverlay(PanelOverlay{PanelOverlay::CommandPalette{}});
}

CommandPaletteModel* PanelModel::paletteModel() const {
    return m_palette->palette();
}

void PanelModel::showToast(const QString& message, PanelToast::Kind kind) {
    m_toast->show(message, kind);
}

void PanelModel::showFailure(const std::exception& error) {
    // A TavrinError brings its own description; for other exceptions what() is read as UTF-8.
    if (const auto* tavrinError = dynamic_cast<const TavrinError*>(&error)) {
        showFailure(tavrinError->description());
    } else {
        showFailure(QString::fromUtf8(error.what()));
    }
}

void PanelModel::showFailure(const QString& message) {
    showToast(message, PanelToast::Kind::failure);
}

// --- List pipeline --------------------------------------------------------------------------

void PanelModel::reload(bool keepSelection) {
    // Each read has its own try block, so one failure empties only its own data and the rest still
    // loads.
    BoardStore& boardStore = m_env.boardStore();
    try {
        m_boards = boardStore.boards();
    } catch (const std::exception&) {
        m_boards.clear();
    }
    bool groupsRead = true;
    try {
        m_groups = boardStore.groups();
    } catch (const std::exception&) {
        m_groups.clear();
        groupsRead = false;
    }
    try {
        m_boardCounts = boardStore.itemCounts();
    } catch (const std::exception&) {
        m_boardCounts.clear();
    }
    m_collections = m_env.settings().smartCollections();
    emit boardsChanged();
    emit headerChanged();

    // A work context whose group is really gone ends; one that could not be checked stays.
    if (const std::optional<qint64> active = m_env.activeContextGroupID(); active && groupsRead) {
        const bool exists = std::any_of(m_groups.cbegin(), m_groups.cend(),
                                        [&](const BoardGroup& g) { return g.id == active; });
        if (!exists) {
            m_env.setActiveContextGroupID(std::nullopt);
        }
    }
    // This check comes after the context check, because ending a context changes which boards are
    // visible. If the boards could not be read, no board is visible and a selected one gives way
    // to the history. Query and filters stay, unlike in switchSection().
    if (!isSelectedBoardVisible()) {
        m_search.section = PanelSection::history();
        emit searchStateChanged();
    }
    reloadItems(keepSelection);
}

bool PanelModel::isSelectedBoardVisible() const {
    if (!m_search.section.boardID) {
        return true;
    }
    const QList<Board> visible = visibleBoards();
    return std::any_of(visible.cbegin(), visible.cend(),
                       [&](const Board& b) { return b.id == m_search.section.boardID; });
}

void PanelModel::reloadItems(bool keepSelection) {
    const std::optional<QString> previous = m_selectedID;
    PanelListPipeline::Context context;
    context.boards = m_boards;
    context.activeContextGroupID = m_env.activeContextGroupID();
    context.unlockedBoardIDs = m_env.unlockedBoardIDs();
    // One moment serves the whole run: the date filter and the age clock below use the same time.
    context.now = now();
    PanelListPipeline::Result result = m_pipeline.run(m_search, context);

    m_recentCount = result.recentCount;
    m_hiddenBoardHitCount = result.hiddenBoardHitCount;
    m_knownApps = result.knownApps;
    std::optional<QString> selection;
    // The old selection is looked up in the new result, before the list model has it. Without a
    // match the first row is chosen, and an empty result leaves nothing selected.
    if (keepSelection && previous && DisplayItems::find(result.items, *previous)) {
        selection = previous;
    } else if (!result.items.isEmpty()) {
        selection = result.items.first().id;
    }
    // Before the rows change, so that rows kept and rows added show ages of the same moment.
    m_list->setAgeNow(context.now);
    m_list->setRows(result.items, m_recentCount);
    emit listChanged();
    // setSelectedID() returns early when the id is unchanged, yet the rows under it are new. The
    // marks and the preview are therefore brought up to date explicitly, and the preview does not
    // wait for the debounce here.
    setSelectedID(selection);
    decorationsChanged();
    updatePreview(selectedItem());
}

void PanelModel::resetForShow(QPointF mouseLocation) {
    resetShownState(mouseLocation, true);
}

// Goes through the work of a show without storing the seen mark, so clips copied since the last
// real show are still marked as new when the panel opens.
void PanelModel::rehearseShow() {
    resetShownState({}, false);
    markContentAppeared();
}

void PanelModel::resetShownState(QPointF mouseLocation, bool marksSeen) {
    ++m_showGeneration;
    m_lastMouseLocation = mouseLocation;
    m_chipBar->clearBoardDragState();
    SettingsBackend& defaults = m_env.settings().defaults();
    // Read before markHistorySeen() overwrites it, so the marks of this show compare with the
    // previous one. With 40 stored and clips 41 and 42 copied since, both are new now; 42 is then
    // stored, and a further show without copies marks none.
    m_newSinceID = defaults.integerValue(kLastSeenClipIDKey, 0);
    m_restoredClipIDs.clear();
    m_search = PanelSearchState{};
    setOverlay(std::nullopt);
    // Cleared directly, with the signal sent below whether or not there were marks. The row marks
    // follow with the reload.
    m_stackIDs.clear();
    // Marks and the held Ctrl belong to the show they were made in: a Ctrl let go while the
    // panel was hidden (after Ctrl+3 pasted) is never seen by the panel.
    setMultiSelection({}, std::nullopt);
    setCommandHeld(false);
    emit searchStateChanged();
    emit overlayChanged();
    emit stackIDsChanged();
    reload(false);
    // Has to follow the reload, because it takes the ids from the rows just listed.
    if (marksSeen) {
        markHistorySeen();
    }
    setSearchFocused(true);
}

void PanelModel::markHistorySeen() {
    // A show lists the history's newest clips, unsearched and unfiltered: its rows are the
    // clips seen, and the history is not read again for them. The mark compares ids, so the
    // largest id is stored, not the first row's (the list puts pinned clips first).
    std::optional<qint64> largest;
    for (const DisplayItem& row : items()) {
        if (row.isHistoryRow() && row.clip.id && (!largest || *row.clip.id > *largest)) {
            largest = row.clip.id;
        }
    }
    // Without a history row, after a failed read or with an empty history, the stored mark stays
    // as it was.
    if (largest) {
        m_env.settings().defaults().setValue(kLastSeenClipIDKey, *largest);
    }
}

void PanelModel::panelDidShow() {
    m_shown = true;
    resetForShow(m_neighbours.mouseLocation());
    // A rehearsal or an earlier show may have left this true. Setting it back lets the views see a
    // change from false to true at each show, once the scheduled call below has run.
    if (m_contentAppeared) {
        m_contentAppeared = false;
        emit contentAppearedChanged();
    }
    QPointer<PanelModel> self(this);
    m_scheduler.schedule(std::chrono::milliseconds(0), [self] {
        if (self) {
            self->markContentAppeared();
            self->focusSearchIfIdle();
        }
    });
    // A second attempt for the case that the focus did not stay with the search field. It does
    // nothing when the field has it or an overlay is open.
    m_scheduler.schedule(kRefocusAfterShow, [self] {
        if (self) {
            self->focusSearchIfUnfocused();
        }
    });
    // The timer is the model's own and dies with it.
    m_ageTimer = std::make_unique<RepeatingTimer>(m_scheduler, kAgeTickInterval,
                                                  [this] { m_list->tickAges(now()); });
}

// Dropping the timer stops the age ticks while nobody sees them; the next show makes a new one
// after its reset has set the clock.
void PanelModel::panelDidHide() {
    m_shown = false;
    ++m_showGeneration;
    m_ageTimer.reset();
}

void PanelModel::markContentAppeared() {
    if (!m_contentAppeared) {
        m_contentAppeared = true;
        emit contentAppearedChanged();
    }
}

void PanelModel::focusSearchIfIdle() {
    if (!m_overlay) {
        setSearchFocused(true);
    }
}

void PanelModel::focusSearchIfUnfocused() {
    if (!m_overlay && !m_searchFocused) {
        setSearchFocused(true);
    }
}

// --- Selection and sections -----------------------------------------------------------------

void PanelModel::moveSelection(int step) {
    const QList<DisplayItem>& rows = items();
    if (rows.isEmpty()) {
        return;
    }
    setMultiSelection({}, std::nullopt);
    const qsizetype current = DisplayItems::indexOf(rows, m_selectedID);
    // A missing selection has index -1, so a step of +1 lands on row 0. At the ends the selection
    // stops and does not wrap: in 5 rows, +1 from row 4 stays on row 4.
    const qsizetype next = std::clamp<qsizetype>(current + step, 0, rows.size() - 1);
    setSelectedID(rows[next].id);
}

void PanelModel::extendSelection(int step) {
    const QList<DisplayItem>& rows = items();
    if (rows.isEmpty()) {
        return;
    }
    // The anchor is the fixed end of the range. If there is none, or its row is gone, the row
    // selected before this step takes its place, so it has to be read before setSelectedID()
    // below.
    std::optional<QString> anchor = m_selectionAnchorID;
    if (DisplayItems::indexOf(rows, anchor) < 0) {
        anchor = m_selectedID;
    }
    qsizetype current = DisplayItems::indexOf(rows, m_selectedID);
    if (current < 0) {
        current = 0;
    }
    const qsizetype next = std::clamp<qsizetype>(current + step, 0, rows.size() - 1);
    setSelectedID(rows[next].id);
    qsizetype a = DisplayItems::indexOf(rows, anchor);
    // With neither an anchor nor an earlier selection, the range is just the row reached.
    if (a < 0) {
        a = next;
    }
    QStringList ids;
    // The range is built anew at each step, so it shrinks as well as grows. With the anchor on row
    // 2, a step down marks rows 2 and 3, a step back up leaves row 2 alone, and another marks rows
    // 1 and 2.
    for (qsizetype i = std::min(a, next); i <= std::max(a, next); ++i) {
        ids.append(rows[i].id);
    }
    setMultiSelection(ids, anchor);
}

void PanelModel::moveBoardItem(int step) {
    const QList<DisplayItem>& rows = items();
    if (!m_search.section.boardID || !m_search.query.isEmpty() || rows.isEmpty()) {
        return;
    }
    const qsizetype i = DisplayItems::indexOf(rows, m_selectedID);
    const qsizetype j = i + step;
    // Rows of the recent block are repeats without a place in the board's order, so they neither
    // move nor are moved past. With a block of 2, the row at index 2 can't go up.
    if (i < 0 || i < m_recentCount || j < m_recentCount || j >= rows.size()) {
        return;
    }
    m_list->swapRows(int(i), int(j));
    // The order is collected after the swap and starts behind the recent block, so no repeated
    // item is passed twice. Moving item 12 down in 11, 12, 13 stores 11, 13, 12.
    QList<qint64> order;
    for (qsizetype k = m_recentCount; k < items().size(); ++k) {
        if (items()[k].boardItemID) {
            order.append(*items()[k].boardItemID);
        }
    }
    try {
        m_env.boardStore().reorderItems(order, *m_search.section.boardID);
    } catch (const std::exception&) {
        // The next reload shows the stored order again.
    }
}

void PanelModel::cycleSection(int step) {
    // The history is always in the list, so the count below is at least 1 and the division is
    // valid. Locked boards are left out, which keeps cycling from asking for an unlock.
    QList<PanelSection> sections = {PanelSection::history()};
    for (const Board& board : visibleBoards()) {
        if (board.id && !isBoardLocked(board)) {
            sections.append(PanelSection::board(*board.id));
        }
    }
    const qsizetype count = sections.size();
    qsizetype i = sections.indexOf(m_search.section);
    // A current section that is not in the list, such as a locked board, counts as the history.
    if (i < 0) {
        i = 0;
    }
    // The remainder of a negative number is negative in C++, hence the added count: from index 0
    // of 3, a step of -1 gives -1, then 2, which is the last section.
    selectSection(sections[((i + step) % count + count) % count]);
}

void PanelModel::selectSection(const PanelSection& section) {
    if (section.boardID) {
        for (const Board& board : std::as_const(m_boards)) {
            if (board.id == section.boardID) {
                if (isBoardLocked(board)) {
                    // The section stays as it is here; the switch is left to the unlocking. A
                    // board id not found among the loaded boards falls through to the plain
                    // switch.
                    unlockAndSelectBoard(board);
                    return;
                }
                break;
            }
        }
    }
    switchSection(section);
}

// Query and search scopes belong to the section being left and are dropped, while the kind, app
// and date filters stay. The fields are written directly so that a single signal announces them
// together.
void PanelModel::switchSection(const PanelSection& section) {
    m_search.section = section;
    m_search.query.clear();
    m_search.scopeBoardID.reset();
    m_search.scopeHistoryOnly = false;
    m_search.boardScopeRemoved = false;
    emit searchStateChanged();
    reloadItems(false);
}

// --- Keys -----------------------------------------------------------------------------------

bool PanelModel::handleKeyPress(int key, int modifiers) {
    return m_keyboard->handleKeyPress(key, Qt::KeyboardModifiers(modifiers));
}

bool PanelModel::handlePlainDeleteKey(int key, int modifiers, bool isAutoRepeat,
                                      bool panelVisible) {
    return m_keyboard->handlePlainDeleteKey(key, Qt::KeyboardModifiers(modifiers), isAutoRepeat,
                                            panelVisible);
}

bool PanelModel::handleKeyRelease(int key) {
    return m_keyboard->handleKeyRelease(key);
}

// --- Preview --------------------------------------------------------------------------------

void PanelModel::selectionDidChange() {
    // A pending preview is cancelled first, so running quickly through the rows builds a preview
    // only for the one where the selection rests.
    if (m_previewDebounce) {
        m_scheduler.cancel(*m_previewDebounce);
    }
    // The row is copied now, so the delayed call does not depend on the list still holding it.
    const std::optional<DisplayItem> row = selectedItem();
    QPointer<PanelModel> self(this);
    m_previewDebounce = m_scheduler.schedule(kPreviewDebounce, [self, row] {
        if (!self) {
            return;
        }
        // Cleared before the work, because the handle now names a task that has run and must not
        // be cancelled later.
        self->m_previewDebounce.reset();
        self->updatePreview(row);
    });
}

// Returns the row to preview and, only if its text was cut, the full number of characters. A text
// one character over the limit comes back cut to the limit, with a count of limit + 1.
std::pair<DisplayItem, std::optional<qint64>> PanelModel::previewCopy(const DisplayItem& row) {
    if (!row.clip.plainText ||
        !TextHelpers::hasMoreCharactersThan(*row.clip.plainText, kPreviewCharacterLimit)) {
        return {row, std::nullopt};
    }
    DisplayItem copy = row;
    copy.clip.plainText = TextHelpers::prefixCharacters(*row.clip.plainText, kPreviewCharacterLimit);
    // The rich form is dropped along with the cut, so that the copy does not pair a shortened text
    // with an unshortened version of it.
    copy.clip.rtfData.reset();
    // A file list's preview shows its files, never its text, so its length is not told: a
    // select-all of 100,000 files would count 5 MB of paths on every selection.
    if (row.clip.kind == ClipItemKind::file) {
        return {copy, std::nullopt};
    }
    return {copy, TextHelpers::characterCount(*row.clip.plainText)};
}

void PanelModel::updatePreview(const std::optional<DisplayItem>& row) {
    if (row) {
        auto [copy, fullCount] = previewCopy(*row);
        // Row and count are both replaced before the signal, so a listener never sees the count of
        // one row beside the text of another.
        m_previewItem = std::move(copy);
        m_previewFullCount = fullCount;
    } else {
        m_previewItem.reset();
        m_previewFullCount.reset();
    }
    emit previewChanged();
    loadPreviewImage();
}

void PanelModel::loadPreviewImage() {
    std::optional<DisplayItem> row = m_previewItem ? m_previewItem : selectedItem();
    // Nothing is read for rows that are no images, already carry their picture data, or have a
    // picture cached or being decoded. The last case keeps repeated previews of one row from
    // starting several decodings.
    if (!row || row->clip.kind != ClipItemKind::image ||
        (row->clip.imageData && !row->clip.imageData->isEmpty()) ||
        m_previewImages.contains(row->id) || m_decodingRowIDs.contains(row->id)) {
        return;
    }
    // The sealed bytes are read here (a synchronous store read, like every other); only the
    // decoding of the untrusted picture runs in the background.
    std::optional<QByteArray> bytes;
    try {
        // The board item id is tested first, because a board row's picture is read from the board
        // store by that id; the clip id serves the other rows.
        if (row->boardItemID) {
            bytes = m_env.boardStore().fullImageData(*row->boardItemID);
        } else if (row->clip.id) {
            bytes = m_env.store().fullImageData(*row->clip.id);
        }
    } catch (const std::exception&) {
        return;
    }
    if (!bytes || bytes->isEmpty()) {
        return;
    }
    const QString rowID = row->id;
    // Entered only after a successful read, so a failed or empty one is tried again at the next
    // preview.
    m_decodingRowIDs.insert(rowID);
    QPointer<PanelModel> self(this);
    TaskRunner* runner = &m_taskRunner;
    // The task holds the bytes by value and the runner by plain pointer, because the model may be
    // gone or in use on the main thread. The QPointer is only passed along here and tested back on
    // the main thread. The runner has to outlive its tasks.
    m_taskRunner.runInBackground([self, runner, rowID, data = *bytes] {
        std::optional<QImage> image = PreviewImageDecoder::decode(data);
        runner->runOnMain([self, rowID, image = std::move(image)] {
            if (!self) {
                return;
            }
            // Removed whether or not the decoding worked; otherwise a failed picture would count
            // as being decoded for good.
            self->m_decodingRowIDs.remove(rowID);
            if (image) {
                self->cachePreviewImage(rowID, *image);
            }
        });
    });
}

void PanelModel::cachePreviewImage(const QString& rowID, const QImage& image) {
    m_previewImages.insert(rowID, image);
    // Sent even if another row is previewed by now. The views ask again, and previewImageReady()
    // answers for the row they show.
    emit previewChanged();
}

std::optional<QImage> PanelModel::previewImage(const QString& rowID) const {
    return m_previewImages.image(rowID);
}

// --- Property forms -------------------------------------------------------------------------

QString PanelModel::highlightQuery() const {
    // A query that starts with a slash highlights nothing in the rows.
    return m_search.query.startsWith(QLatin1Char('/')) ? QString() : m_search.query;
}

QVariant PanelModel::sectionBoardIDValue() const {
    return m_search.section.boardID ? QVariant(*m_search.section.boardID) : QVariant();
}

QString PanelModel::sectionKey() const {
    // The number keeps the keys of different boards apart: board 12 gives "board-12".
    return m_search.section.boardID
               ? QStringLiteral("board-") + QString::number(*m_search.section.boardID)
               : QStringLiteral("history");
}

QVariant PanelModel::kindFilterValue() const {
    return m_search.filters.kind ? QVariant(ClipItemKinds::rawValue(*m_search.filters.kind))
                                 : QVariant();
}

void PanelModel::setKindFilterValue(const QVariant& raw) {
    // An empty value takes the filter off. The other filter setters for the views follow the same
    // form, and like the typed ones they do not reload the rows.
    setKindFilter(raw.isNull() ? std::nullopt : ClipItemKinds::fromRawValue(raw.toString()));
}

QVariant PanelModel::appFilterValue() const {
    return m_search.filters.appName ? QVariant(*m_search.filters.appName) : QVariant();
}

void PanelModel::setAppFilterValue(const QVariant& name) {
    setAppFilter(name.isNull() ? std::nullopt : std::optional<QString>(name.toString()));
}

QVariant PanelModel::dateFilterValue() const {
    return m_search.filters.date ? QVariant(DateFilters::rawValue(*m_search.filters.date))
                                 : QVariant();
}

void PanelModel::setDateFilterValue(const QVariant& raw) {
    setDateFilter(raw.isNull() ? std::nullopt : DateFilters::fromRawValue(raw.toString()));
}

QVariant PanelModel::scopeBoardIDValue() const {
    return m_search.scopeBoardID ? QVariant(*m_search.scopeBoardID) : QVariant();
}

QVariantList PanelModel::visibleBoardsValue() const {
    QVariantList list;
    for (const Board& board : visibleBoards()) {
        QVariantMap map;
        map.insert(QStringLiteral("id"), board.id ? QVariant(*board.id) : QVariant());
        map.insert(QStringLiteral("name"), board.name);
        map.insert(QStringLiteral("colorHex"), board.colorHex);
        map.insert(QStringLiteral("symbolName"),
                   board.symbolName ? QVariant(*board.symbolName) : QVariant());
        map.insert(QStringLiteral("isProtected"), board.isProtected);
        map.insert(QStringLiteral("isLocked"), isBoardLocked(board));
        const qint64 count = board.id ? m_boardCounts.value(*board.id, 0) : 0;
        // A count of zero, or one that could not be read, is passed as an empty value and not as
        // 0, so a view can tell that there is no number to show.
        map.insert(QStringLiteral("count"), count > 0 ? QVariant(count) : QVariant());
        list.append(map);
    }
    return list;
}

void PanelModel::setCommandHeld(bool held) {
    if (held != m_commandHeld) {
        m_commandHeld = held;
        emit commandHeldChanged();
    }
}

void PanelModel::setSelectedIDValue(const QString& id) {
    // A plain string can't be unset, so the empty one stands for no selection.
    setSelectedID(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

// This and the preview values below follow the previewed row, which trails the selection until the
// debounce has passed.
QString PanelModel::previewRowID() const {
    return m_previewItem ? m_previewItem->id : QString();
}

QString PanelModel::previewTitle() const {
    return m_previewItem ? m_previewItem->title() : QString();
}

QString PanelModel::previewText() const {
    return m_previewItem ? m_previewItem->clip.plainText.value_or(QString()) : QString();
}

QString PanelModel::previewKind() const {
    return m_previewItem ? ClipItemKinds::rawValue(m_previewItem->clip.kind) : QString();
}

QVariant PanelModel::previewFullCountValue() const {
    return m_previewFullCount ? QVariant(*m_previewFullCount) : QVariant();
}

bool PanelModel::previewImageReady() const {
    // Looks only at the cache of decoded pictures, so it turns true when cachePreviewImage() has
    // stored the one for this row.
    return m_previewItem && m_previewImages.contains(m_previewItem->id);
}
