#pragma once

#include "BoardPickerArguments.h"
#include "DisplayItem.h"
#include "JoinSeparator.h"
#include "PanelListModel.h"
#include "PanelListPipeline.h"
#include "PanelNeighbours.h"
#include "PanelOverlay.h"
#include "PanelSearchState.h"
#include "PanelSection.h"
#include "PanelToast.h"
#include "PreviewImageCache.h"

#include <Board.h>
#include <BoardGroup.h>
#include <Prompts.h>
#include <Scheduler.h>
#include <SmartCollection.h>

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppEnvironment;
class CommandPaletteModel;
class PanelChipBar;
class PanelPreview;
class PanelDeletion;
class PanelItemActions;
class PanelKeyboard;
class PanelNeighbours;
class PanelPalette;
class RepeatingTimer;
class TaskRunner;
class TemplateFillModel;

// The state and rules of the floating panel's root view, without any window: the search text,
// section, filter tokens and scopes; the rows (through the list pipeline); the selection and
// multi-selection; the preview of the selected row; the open overlay; the toast; the keys.
// Views bind to the properties and call the invokables; every rule runs here.
//
// The state lives as long as the panel: hiding it discards nothing; resetForShow() resets
// what each show resets (panelDidShow(), run by the environment's panelDidShow()). A new
// refresh token of the environment reloads with the selection kept while the panel is shown;
// while it is hidden nothing is read (a program copying several texts a second would have the
// whole list rebuilt for each), since every show reloads anyway. Every change of the query
// rebuilds the rows. The open card is mirrored into the environment's panelOverlayActive.
//
// Store reads are synchronous on the main thread; only decoding a full preview image runs in
// the background (through the task runner), and its result comes back on the main thread.
// Delays (preview debounce, toast, the ticking of the rows' ages while the panel is shown) go
// through the scheduler.
//
// Main thread only. The environment, neighbours, scheduler and task runner are not owned and
// must outlive the model.
class PanelModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("PanelChipBar.h")
    Q_MOC_INCLUDE("CommandPaletteModel.h")
    Q_MOC_INCLUDE("PanelPreview.h")

    // --- Search header ---
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY searchStateChanged)
    // The query as the rows highlight it: "" while it begins with "/".
    Q_PROPERTY(QString highlightQuery READ highlightQuery NOTIFY searchStateChanged)
    // Board id of the shown section, or null for the history.
    Q_PROPERTY(QVariant sectionBoardID READ sectionBoardIDValue NOTIFY searchStateChanged)
    // "history" or "board-<id>": the identity of the list's scroll view.
    Q_PROPERTY(QString sectionKey READ sectionKey NOTIFY searchStateChanged)
    // Raw values ("text", "today", ...) or the application name; null when not set.
    Q_PROPERTY(QVariant kindFilter READ kindFilterValue WRITE setKindFilterValue NOTIFY
                   searchStateChanged)
    Q_PROPERTY(QVariant appFilter READ appFilterValue WRITE setAppFilterValue NOTIFY
                   searchStateChanged)
    Q_PROPERTY(QVariant dateFilter READ dateFilterValue WRITE setDateFilterValue NOTIFY
                   searchStateChanged)
    Q_PROPERTY(QVariant scopeBoardID READ scopeBoardIDValue NOTIFY searchStateChanged)
    Q_PROPERTY(bool scopeHistoryOnly READ scopeHistoryOnly NOTIFY searchStateChanged)
    Q_PROPERTY(bool boardScopeRemoved READ boardScopeRemoved NOTIFY searchStateChanged)
    Q_PROPERTY(bool includeOtherContexts READ includeOtherContexts WRITE setIncludeOtherContexts
                   NOTIFY searchStateChanged)
    // The removable chips in header order: maps {chip, title, symbol}; `chip` is one of
    // "historyScope", "boardScope", "kind", "app", "date", "allContexts" (removeFilterChip()).
    Q_PROPERTY(QVariantList filterChips READ filterChips NOTIFY headerChanged)
    Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder NOTIFY headerChanged)
    Q_PROPERTY(bool canSaveSearch READ canSaveSearch NOTIFY headerChanged)
    Q_PROPERTY(QString hiddenHitsLabel READ hiddenHitsLabel NOTIFY listChanged)
    Q_PROPERTY(QString hiddenHitsTooltip READ hiddenHitsTooltip NOTIFY headerChanged)
    Q_PROPERTY(QString forgetModeChipText READ forgetModeChipText NOTIFY headerChanged)
    Q_PROPERTY(bool searchFocused READ searchFocused WRITE setSearchFocused NOTIFY
                   searchFocusedChanged)
    // Share of the width given to the list beside the preview; stored under
    // "panelListFraction".
    Q_PROPERTY(double listFraction READ listFraction NOTIFY listFractionChanged)

    // --- List ---
    Q_PROPERTY(PanelListModel* items READ listModel CONSTANT)
    Q_PROPERTY(int hiddenBoardHitCount READ hiddenBoardHitCount NOTIFY listChanged)
    Q_PROPERTY(int recentCount READ recentCount NOTIFY listChanged)
    Q_PROPERTY(QStringList knownApps READ knownApps NOTIFY listChanged)
    // Boards of the chip bar (the active work context's): maps {id, name, colorHex,
    // symbolName, isProtected, isLocked, count}.
    Q_PROPERTY(QVariantList visibleBoards READ visibleBoardsValue NOTIFY boardsChanged)
    Q_PROPERTY(bool commandHeld READ commandHeld WRITE setCommandHeld NOTIFY commandHeldChanged)

    // --- Selection ---
    // "" when no row is selected.
    Q_PROPERTY(QString selectedID READ selectedIDValue WRITE setSelectedIDValue NOTIFY
                   selectionChanged)
    Q_PROPERTY(QStringList multiSelectedIDs READ multiSelectedIDs NOTIFY selectionChanged)
    Q_PROPERTY(QString selectionAnchorID READ selectionAnchorIDValue NOTIFY selectionChanged)
    Q_PROPERTY(QStringList stackIDs READ stackIDs NOTIFY stackIDsChanged)

    // --- Preview ---
    Q_PROPERTY(QString previewRowID READ previewRowID NOTIFY previewChanged)
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY previewChanged)
    // The (possibly cut) text of the preview; "" when none.
    Q_PROPERTY(QString previewText READ previewText NOTIFY previewChanged)
    Q_PROPERTY(QString previewKind READ previewKind NOTIFY previewChanged)
    // Full character count of a cut preview text, or null when the text is whole.
    Q_PROPERTY(QVariant previewFullCount READ previewFullCountValue NOTIFY previewChanged)
    // Whether the full image of the previewed row is decoded (previewImage()).
    Q_PROPERTY(bool previewImageReady READ previewImageReady NOTIFY previewChanged)
    // What the preview pane shows and its buttons.
    Q_PROPERTY(PanelPreview* preview READ preview CONSTANT)

    // --- Overlay and toast ---
    // "" while no overlay is open; changes exactly when the card must be rebuilt.
    Q_PROPERTY(QString overlayKey READ overlayKeyValue NOTIFY overlayChanged)
    Q_PROPERTY(bool hasOverlay READ hasOverlay NOTIFY overlayChanged)
    Q_PROPERTY(PanelToast* toast READ toast CONSTANT)
    // The open command palette's model; null while the palette is closed.
    Q_PROPERTY(CommandPaletteModel* palette READ paletteModel NOTIFY paletteChanged)

    // --- Suggestions, chip bar, saved searches ---
    // The filter suggestions for the query: maps {title, symbol} (applyFilterSuggestion()).
    Q_PROPERTY(QVariantList filterSuggestionChips READ filterSuggestionChips NOTIFY
                   suggestionsChanged)
    Q_PROPERTY(PanelChipBar* chipBar READ chipBar CONSTANT)
    // Whether a saved search's rename card is open.
    Q_PROPERTY(bool renamingCollectionActive READ renamingCollectionActive NOTIFY
                   renamingCollectionChanged)
    // That saved search's name; "" while none is renamed.
    Q_PROPERTY(QString renamingCollectionName READ renamingCollectionName NOTIFY
                   renamingCollectionChanged)

    // --- Show cycle ---
    // False from a show until the next turn of the event loop: the content fades and scales
    // in when it turns true (it turns false without animation).
    Q_PROPERTY(bool contentAppeared READ contentAppeared NOTIFY contentAppearedChanged)

    // --- Footer and empty state ---
    // PanelFooter::toVariantMap() of the panel's state now.
    Q_PROPERTY(QVariantMap footer READ footerValue NOTIFY statusChanged)
    // PanelEmptyState::toVariantMap(): empty while the list has rows.
    Q_PROPERTY(QVariantMap emptyState READ emptyStateValue NOTIFY statusChanged)

public:
    // Text longer than this many characters is cut for the preview.
    static constexpr int kPreviewCharacterLimit = 2000;
    static constexpr std::chrono::milliseconds kPreviewDebounce{60};
    static constexpr double kDefaultListFraction = 0.42;
    static constexpr double kMinListWidth = 260;
    static constexpr double kMinPreviewWidth = 300;
    // More than this much pointer movement on either axis selects a hovered row.
    static constexpr double kHoverThreshold = 2;
    static constexpr QLatin1StringView kListFractionKey{"panelListFraction"};
    static constexpr QLatin1StringView kLastSeenClipIDKey{"lastSeenClipID"};
    // After a show the search field is given the keyboard again this much later, unless a
    // card is open or the field has it.
    static constexpr std::chrono::milliseconds kRefocusAfterShow{150};
    // While the panel is shown the ages of the rows in view move on this often (the shortest
    // age unit shown is a second).
    static constexpr std::chrono::milliseconds kAgeTickInterval{1000};

    using Clock = std::function<QDateTime()>;

    // `clock` gives the current time for the date filters; the system clock when empty.
    PanelModel(AppEnvironment& environment, PanelNeighbours& neighbours, Scheduler& scheduler,
               TaskRunner& taskRunner, Clock clock = {}, QObject* parent = nullptr);
    ~PanelModel() override;

    PanelModel(const PanelModel&) = delete;
    PanelModel& operator=(const PanelModel&) = delete;

    // --- State ---------------------------------------------------------------------------

    const PanelSearchState& searchState() const { return m_search; }
    QString query() const { return m_search.query; }
    // A changed query rebuilds the rows (selection not kept).
    void setQuery(const QString& query);
    PanelSection section() const { return m_search.section; }
    const PanelFilters& filters() const { return m_search.filters; }
    // Setting a filter or scope token changes state only; the caller reloads the items.
    void setKindFilter(std::optional<ClipItemKind> kind);
    void setAppFilter(const std::optional<QString>& appName);
    void setDateFilter(std::optional<DateFilter> date);
    void setScopeBoardID(std::optional<qint64> boardID);
    void setScopeHistoryOnly(bool historyOnly);
    void setBoardScopeRemoved(bool removed);
    bool scopeHistoryOnly() const { return m_search.scopeHistoryOnly; }
    bool boardScopeRemoved() const { return m_search.boardScopeRemoved; }
    bool includeOtherContexts() const { return m_search.includeOtherContexts; }

    const QList<Board>& boards() const { return m_boards; }
    const QList<BoardGroup>& groups() const { return m_groups; }
    const QHash<qint64, qint64>& boardCounts() const { return m_boardCounts; }
    const QList<SmartCollection>& collections() const { return m_collections; }
    // Boards of the active work context: that group's and the ungrouped ones; all without one.
    QList<Board> visibleBoards() const;
    bool isBoardLocked(const Board& board) const;
    // Why the board cannot be opened now (AppEnvironment::boardUnlockUnavailableReason); empty
    // when it is open or nothing is known to stand in the way of unlocking it.
    QString whyBoardCannotOpen(const Board& board) const;
    std::optional<Board> searchScopeBoard() const;
    bool matchesFilters(const DisplayItem& row) const;

    const QList<DisplayItem>& items() const;
    int recentCount() const { return m_recentCount; }
    int hiddenBoardHitCount() const { return m_hiddenBoardHitCount; }
    QStringList knownApps() const { return m_knownApps; }

    const std::optional<QString>& selectedID() const { return m_selectedID; }
    // A change starts the preview debounce.
    void setSelectedID(const std::optional<QString>& id);
    std::optional<DisplayItem> selectedItem() const;
    QStringList multiSelectedIDs() const { return m_multiSelectedIDs; }
    const std::optional<QString>& selectionAnchorID() const { return m_selectionAnchorID; }
    void setMultiSelection(const QStringList& ids, const std::optional<QString>& anchorID);
    // The rows actions work on: with two or more multi-selected ids those rows in marking
    // order (ids no longer listed skipped), else the selected row, else none.
    QList<DisplayItem> selectedItems() const;
    // The selected row, or with two or more multi-selected rows one synthetic text row "multi"
    // joining their texts with a blank line (files contribute their paths, one per line).
    std::optional<DisplayItem> actionTargetItem() const;
    QStringList stackIDs() const { return m_stackIDs; }
    void setStackIDs(const QStringList& ids);

    const std::optional<PanelOverlay>& overlay() const { return m_overlay; }
    void setOverlay(std::optional<PanelOverlay> overlay);
    Q_INVOKABLE void closeOverlay();
    // The command palette replaces any open overlay (Ctrl+K, the palette hot key).
    Q_INVOKABLE void openPalette();
    CommandPaletteModel* paletteModel() const;
    // The panel's side of the command palette: its list and what its results do.
    PanelPalette& palette() const { return *m_palette; }

    PanelToast* toast() const { return m_toast; }
    // Shows a final, translated text for 2.5 seconds (the newest toast wins); a success
    // unless another kind is given.
    Q_INVOKABLE void showToast(const QString& message,
                               PanelToast::Kind kind = PanelToast::Kind::success);
    // A failure toast with the description of a failed call (a TavrinError's German
    // description, else the exception's own text).
    void showFailure(const std::exception& error);
    // A failure toast with a final, translated text.
    void showFailure(const QString& message);

    qint64 newSinceID() const { return m_newSinceID; }
    int showGeneration() const { return m_showGeneration; }

    // --- List pipeline -------------------------------------------------------------------

    // Reloads boards, groups, item counts and saved searches, repairs a board section or work
    // context that is gone, then rebuilds the rows.
    Q_INVOKABLE void reload(bool keepSelection);
    // Rebuilds the rows, keeps the selected row when asked and still listed (else selects the
    // first row), and updates the preview at once.
    Q_INVOKABLE void reloadItems(bool keepSelection);
    // What each show resets: mouse position, drag state, the "new" mark (from
    // "lastSeenClipID"), search text, section, overlay, filters, scopes, stack marks, the
    // multi-selection and its anchor, the held Ctrl; then a reload selecting the first row
    // alone (which takes the rows' ages against the clock now), and the search field focused.
    Q_INVOKABLE void resetForShow(QPointF mouseLocation = {});
    // What a show puts on screen, without what it records: resetForShow() leaving
    // "lastSeenClipID" as it is, and the content appeared. The warm-up draws this, so that the
    // first show finds its views made.
    void rehearseShow();
    // Every show of the panel (the environment's panelDidShow()): resetForShow() at the
    // pointer's position, the content hidden at once; at the next turn the content appears
    // and the search field is focused when no card is open; kRefocusAfterShow later the
    // field is focused again when no card is open and it lost the focus meanwhile. From now
    // until panelDidHide() the ages of the rows in view tick every kAgeTickInterval.
    void panelDidShow();
    // The panel was hidden (its window controller calls this): the ages stop ticking.
    void panelDidHide();
    bool contentAppeared() const { return m_contentAppeared; }
    void markContentAppeared();
    // Without an open card: the search field gets the keyboard.
    Q_INVOKABLE void focusSearchIfIdle();
    // Without an open card and only while the search field does not have it.
    Q_INVOKABLE void focusSearchIfUnfocused();

    // --- Selection and sections (keyboard) -----------------------------------------------

    void moveSelection(int step);
    void extendSelection(int step);
    // Swaps the selected board row with its neighbour and stores the board's new order.
    void moveBoardItem(int step);
    // History, then the reachable boards of the chip bar (locked ones skipped), wrapping.
    void cycleSection(int step);
    // Switches the list to a section; a locked protected board is authenticated first (a
    // failure shows "„%@“ bleibt gesperrt"). An unlock that answers after the panel was
    // hidden or shown again is dropped: the board stays locked.
    void selectSection(const PanelSection& section);
    Q_INVOKABLE void selectHistory() { selectSection(PanelSection::history()); }
    Q_INVOKABLE void selectBoard(qint64 boardID) { selectSection(PanelSection::board(boardID)); }
    // The switch itself: section, empty query, no scope; rows rebuilt with the first selected.
    void switchSection(const PanelSection& section);

    // --- Rows ------------------------------------------------------------------------------

    // Template interception, marking a board row used, then the paste (the panel hides). A
    // history row counts as pasted for "didTryPaste" and delete-after-paste only when the
    // paste really sent its key.
    void pasteItem(const DisplayItem& row, bool asPlainText);
    Q_INVOKABLE void pasteRow(const QString& rowID, bool asPlainText);
    // A board template's paste is taken over (the card opens, or the automatic fill pastes):
    // returns true then, and the caller stops.
    bool interceptPaste(const DisplayItem& row, bool keepOpen);
    // The row's clip as a copy or a store takes it: with the full image read from its
    // store when it is an image without one, and a file list that lists cut
    // (ClipItem::wholeFileCount) opened whole. A failed read leaves it as listed.
    ClipItem resolvedClip(const DisplayItem& row) const;
    // The row's clip as a paste takes it: as resolvedClip(), but a cut file list keeps its
    // listed paths and gets its whole list in the stored form (ClipItem::wholeFileList), which
    // the paste makes into its formats only when a program asks. A failed read leaves it as
    // listed, which no paste takes.
    ClipItem clipToPaste(const DisplayItem& row) const;
    // The row with a cut file list opened whole; any other row as it is.
    DisplayItem withWholeContent(const DisplayItem& row) const;
    // The row with the full image of an image read; a file list stays as listed, as a
    // preview shows it.
    DisplayItem imageResolved(const DisplayItem& row) const;
    void togglePin(const DisplayItem& row);
    // Removes the row's expiry; shows "Wird behalten – Auto-Löschung entfernt", or the
    // store's error when that failed.
    void keepClip(const DisplayItem& row);
    void openBoardPicker(const DisplayItem& row);
    void editBoardRow(const DisplayItem& row);
    void openEditBeforePaste(const DisplayItem& row);
    void openRenameClip(const DisplayItem& row);
    // Row-id forms of the row actions, for views.
    Q_INVOKABLE void togglePinRow(const QString& rowID);
    Q_INVOKABLE void keepClipRow(const QString& rowID);
    Q_INVOKABLE void openBoardPickerForRow(const QString& rowID);
    Q_INVOKABLE void editBoardRowByID(const QString& rowID);
    Q_INVOKABLE void renameRow(const QString& rowID);

    // A click with the modifiers held now: Ctrl toggles the row in the multi-selection,
    // else Shift selects the range from the anchor, else the row is pasted.
    Q_INVOKABLE void rowClick(const QString& rowID, int modifiers);
    Q_INVOKABLE void toggleMultiSelection(const QString& rowID);
    Q_INVOKABLE void extendSelectionByClick(const QString& rowID);
    // The pointer entered a row: selects it only when the pointer, read from the desktop now,
    // moved since the last selection by hover (or the show). A row that comes under a resting
    // pointer (a reload, scrolling, keys) is not selected.
    Q_INVOKABLE void rowHover(const QString& rowID);
    // Plain text a row drag carries: all marked ids (one per line) when the row is among two
    // or more marked rows, else its own id.
    Q_INVOKABLE QString rowDragPayload(const QString& rowID) const;

    // --- Deletion and protected boards ------------------------------------------------------

    // Deletes the rows (board items with the board store's undo, history clips into an undo
    // batch) and says how many were really deleted, or shows the first failure's description.
    // The multi-selection ends, the rows are rebuilt, and the row now at the place of the
    // first deleted row is selected.
    void deleteItems(const QList<DisplayItem>& rows);
    // Takes the newest deletion back: a board change first, else the newest batch of clips.
    // With nothing to undo nothing happens (no toast, no reload).
    void undoDelete();
    // Deletes the board and its items; a shown board gives way to the history.
    void deleteBoard(const Board& board);
    // Asks the owner first, then unlocks and deletes the board; a refusal deletes nothing and
    // says only why unlocking cannot work now, when that is known.
    void unlockAndDeleteBoard(const Board& board);
    // The undo batches of deleted history clips, oldest first.
    const QList<QList<ClipItem>>& deletedHistoryClips() const;
    // Whether the owner is being asked to unlock a board (the system's dialog may have the
    // keyboard).
    bool isAwaitingOwnerAuth() const { return m_ownerAuthPending > 0; }
    // --- Row menu and item actions -------------------------------------------------------

    PanelItemActions& actions() const { return *m_actions; }
    // The context menu of a listed row as PanelRowMenu::toVariantList() gives it; empty for a
    // row not listed.
    Q_INVOKABLE QVariantList rowMenu(const QString& rowID) const;
    // A chosen menu entry's payload (PanelItemActions::runMenuEntry()).
    Q_INVOKABLE void runMenuEntry(const QVariantMap& payload);
    // The rows "Neues Board …" files once the board editor has made the board.
    const QList<DisplayItem>& pendingItemsForNewBoard() const { return m_pendingItemsForNewBoard; }
    void setPendingItemsForNewBoard(const QList<DisplayItem>& rows);
    // The footer warning's button: hides the panel and shows the setup window.
    Q_INVOKABLE void openAccessibilitySetup();
    QVariantMap footerValue() const;
    QVariantMap emptyStateValue() const;

    // --- Keys ------------------------------------------------------------------------------

    // The search field's key press (Qt key and modifiers; Ctrl stands for Command, Alt for
    // Option, Meta for Control). Returns whether it was handled; false lets the field type.
    Q_INVOKABLE bool handleKeyPress(int key, int modifiers);
    // The window-level Delete watcher; returns whether it consumed the key.
    Q_INVOKABLE bool handlePlainDeleteKey(int key, int modifiers, bool isAutoRepeat,
                                          bool panelVisible);
    // A released key; ends a push-to-talk recording when Space comes up after Meta+Space.
    Q_INVOKABLE bool handleKeyRelease(int key);
    PanelKeyboard& keyboard() { return *m_keyboard; }

    // --- Header ------------------------------------------------------------------------------

    Q_INVOKABLE void removeFilterChip(const QString& chip);
    void setIncludeOtherContexts(bool include);
    QVariantList filterChips() const;
    QString searchPlaceholder() const;
    bool canSaveSearch() const;
    // Stores the current search as a saved search and confirms it with a toast.
    Q_INVOKABLE void saveSearchAsCollection();
    QString hiddenHitsLabel() const;
    QString hiddenHitsTooltip() const;
    QString forgetModeChipText() const;
    bool searchFocused() const { return m_searchFocused; }
    void setSearchFocused(bool focused);
    double listFraction() const;
    // Divider drag: the list width follows the horizontal translation from the width at
    // the drag's start, held between 260 and totalWidth - 300.
    Q_INVOKABLE void dragListDivider(double translationX, double listWidth, double totalWidth);
    Q_INVOKABLE void endListDividerDrag();

    // --- Suggestions, work contexts, chip bar, saved searches ------------------------------

    // The filter suggestions for the query now (PanelFilterSuggestions).
    QList<PanelActionChip> filterSuggestions();
    QVariantList filterSuggestionChips();
    // Takes the suggestion at `index` of the list now, then rebuilds the rows; an index no
    // longer offered does nothing.
    Q_INVOKABLE void applyFilterSuggestion(int index);
    // Switches the work context to a group (none leaves it); the active one again does
    // nothing. Ends the inclusion of other contexts, leaves a shown board that the new
    // context hides, rebuilds the rows and confirms with a toast.
    void toggleWorkContext(std::optional<qint64> groupID);
    // Null, or a group id.
    Q_INVOKABLE void toggleWorkContextValue(const QVariant& groupID);

    PanelChipBar* chipBar() const { return m_chipBar; }
    PanelPreview* preview() const { return m_preview; }
    // The chip of the board grows for a moment (after rows were filed on it).
    void pulseBoard(std::optional<qint64> boardID);

    // Puts a saved search into the search state (history section, its scope, filters and
    // query) and rebuilds the rows.
    void applyCollection(const SmartCollection& collection);
    // Removes the saved searches with this id and stores the list; the search state stays.
    void deleteCollection(const QUuid& id);
    // Renames a saved search to `name` trimmed of blanks and tabs and stores the list; a
    // blank name, or an unknown id, changes nothing.
    void renameCollection(const QUuid& id, const QString& name);
    // The saved search whose rename card is open.
    const std::optional<SmartCollection>& renamingCollection() const {
        return m_renamingCollection;
    }
    void setRenamingCollection(std::optional<SmartCollection> collection);
    bool renamingCollectionActive() const { return m_renamingCollection.has_value(); }
    QString renamingCollectionName() const {
        return m_renamingCollection ? m_renamingCollection->name : QString();
    }

    // --- Overlay cards -----------------------------------------------------------------------
    // What the open card is built from and what its buttons do. Every callback acts on the
    // payload of the card that is open now and does nothing while another case (or none) is
    // open; each ends with the card closed and the search field focused. Store failures of
    // creating or updating a board, saving a snippet or storing a title show the failure's
    // description; the card closes all the same.

    // What the open card needs, as plain values; an empty map without an overlay (and for the
    // command palette, which takes its actions elsewhere). Keys by overlay key:
    //   "picker":      boards (board maps in the order offered), contextBoardIDs (ids),
    //                  isMove (bool)
    //   "boardEditor": isNew (bool), name, colorHex, symbolName ("" = none), isProtected,
    //                  defaultColor (defaultBoardColor())
    //   "snippet":     isExisting (bool), title, text, textEditable (bool: the card passes a
    //                  text on saving; false for an existing item that is neither text nor
    //                  rich text, whose title alone changes)
    //   "join":        count, separator (raw value in use: the stored one, "newline" for an
    //                  unknown one), separators (maps {raw, label, preview} in card order)
    //   "rename":      currentTitle (the clip's own title, else "")
    //   "edit-…":      text (the row's plain text, else "")     "draft-…": text
    //   "aiTask-…":    title, task, sourceText                  "reply-…": sourceText
    //   "template":    templateText
    // A board map: {id, name, colorHex, symbolName ("" = none), isProtected, isLocked,
    // inContext}.
    Q_INVOKABLE QVariantMap overlayArguments() const;
    // The picker's arguments for these rows (BoardPickerArguments) over the boards now.
    BoardPickerArguments boardPickerArguments(const QList<DisplayItem>& rows) const;
    // The colour a board made now gets: by the number of all boards, those the active work
    // context hides included.
    QString defaultBoardColor() const;

    // The picker's choice: the rows are filed on the board (PanelItemActions::
    // saveItemsToBoard). A board no longer there only closes the card.
    Q_INVOKABLE void boardPickerDidSelect(qint64 boardID);
    // The picker's create row. An empty name hands the rows to the board editor for a new
    // board. Otherwise a board of that name is made (default colour, no symbol, unprotected),
    // put into the active work context's group, and the rows are filed on it.
    Q_INVOKABLE void boardPickerDidCreate(const QString& name);
    // The board editor's save. A new board is made (in the active context's group), then the
    // pending rows are filed on it, or without any it becomes the shown section. An existing
    // board is saved at once unless its protection is switched off: that first asks the
    // owner (with the board's stored name); a refusal shows "Schutz bleibt aktiv – nicht
    // bestätigt" and changes nothing. A board that is protected after the save is locked
    // again and its section gives way to the history. The pending rows are dropped and the
    // card closes at once, before the owner answers.
    Q_INVOKABLE void saveBoardEditor(const QString& name, const QString& colorHex,
                                     const QString& symbolName, bool isProtected);
    // Drops the pending rows and closes the card.
    Q_INVOKABLE void cancelBoardEditor();
    // The snippet editor's save: an existing item gets the title (empty removes it) and, when
    // `text` is not null, the text (the store takes it only for text and rich-text items); a
    // new item is added on top of the board when `text` is not null, untitled for an empty
    // title. Then the rows are reloaded.
    Q_INVOKABLE void saveSnippet(const QString& title, const QVariant& text);
    // The join card's paste with a separator's raw value (unknown: newline): the card closes,
    // then joinAndPaste() on its rows.
    Q_INVOKABLE void pasteJoinedFromOverlay(const QString& separatorRaw);
    // Stores the join card's choice under "joinSeparator" at once.
    Q_INVOKABLE void storeJoinSeparator(const QString& separatorRaw);
    // The texts of the rows in the given order (plain text, else a file clip's paths one a
    // line; others give none) joined and pasted as a new plain-text clip; the panel hides and
    // the marks end. Without any text nothing is pasted and the marks stay.
    void joinAndPaste(const QList<DisplayItem>& rows, JoinSeparator separator);
    // The rename card's save: the clip's title is stored (empty removes it), the card closes,
    // the rows reload, and "Benannt: „%@“" confirms a non-empty title that was stored.
    Q_INVOKABLE void saveClipTitle(const QString& title);
    // The card closes and the text is pasted as a new plain-text clip; the panel hides.
    Q_INVOKABLE void closeAndPasteText(const QString& text);
    // The template card's rules for the open template overlay (made on first ask, kept while
    // that overlay stays open); null for any other overlay. Its paste closes the card and
    // pastes the filled text as plain text, its cancel closes the card.
    Q_INVOKABLE QObject* templateFillCard();
    // The saved search's rename card: save renames (a blank name keeps the old one); save and
    // cancel close the card and focus the search field, a tap beside it only closes it.
    Q_INVOKABLE void saveCollectionRename(const QString& name);
    Q_INVOKABLE void cancelCollectionRename();
    Q_INVOKABLE void dismissCollectionRename();

    // Openers of the preview's quick actions; `text` is the previewed row's plain text.
    // The JSON pretty printed with sorted keys and unescaped slashes, as a draft; nothing for
    // a text that is no JSON object or array.
    Q_INVOKABLE void openFormattedJSONDraft(const QString& text);
    // The colour of the text as "rgb(…)"/"rgba(…)", pasted as plain text (the panel hides);
    // nothing for a text that is no colour.
    Q_INVOKABLE void pasteColorAsRGB(const QString& text);
    // Opens a card on one text: `caseName` "draft" or "replyComposer" (others: nothing).
    Q_INVOKABLE void openTextOverlay(const QString& text, const QString& caseName);
    // The non-empty lines sorted by code point, one a line, as a draft.
    Q_INVOKABLE void openSortedLinesDraft(const QString& text);
    // Each line once (first spelling, case ignored), as a draft.
    Q_INVOKABLE void openUniqueLinesDraft(const QString& text);
    // The AI task "Zusammenfassen" on the text.
    Q_INVOKABLE void openSummaryTask(const QString& text);
    // The titled board snippets a reply may mention, from the boards loaded now: protected
    // ones only while unlocked (PanelAITasks::replySnippets).
    QList<PromptSnippet> replySnippets() const;
    // Pastes a text the panel computed as a new plain-text clip (ClipItem::fromText), not
    // stored; the panel hides.
    Q_INVOKABLE void pasteComputedText(const QString& text);

    // --- Preview ---------------------------------------------------------------------------

    const std::optional<DisplayItem>& previewItem() const { return m_previewItem; }
    std::optional<qint64> previewFullCount() const { return m_previewFullCount; }
    // Debounced: the preview follows the selection kPreviewDebounce after its last change.
    void selectionDidChange();
    // The row shown in the preview: a text over 2000 characters is cut (rich text dropped).
    void updatePreview(const std::optional<DisplayItem>& row);
    // Starts decoding the full image of the previewed (else selected) image row unless cached.
    void loadPreviewImage();
    // The decoded full image of a row, when cached.
    std::optional<QImage> previewImage(const QString& rowID) const;
    const PreviewImageCache& previewImages() const { return m_previewImages; }
    // The preview copy of a row (public for its table test).
    static std::pair<DisplayItem, std::optional<qint64>> previewCopy(const DisplayItem& row);

    // --- Property forms --------------------------------------------------------------------

    PanelListModel* listModel() const { return m_list; }
    QString highlightQuery() const;
    QVariant sectionBoardIDValue() const;
    QString sectionKey() const;
    QVariant kindFilterValue() const;
    void setKindFilterValue(const QVariant& raw);
    QVariant appFilterValue() const;
    void setAppFilterValue(const QVariant& name);
    QVariant dateFilterValue() const;
    void setDateFilterValue(const QVariant& raw);
    QVariant scopeBoardIDValue() const;
    QVariantList visibleBoardsValue() const;
    bool commandHeld() const { return m_commandHeld; }
    void setCommandHeld(bool held);
    QString selectedIDValue() const { return m_selectedID.value_or(QString()); }
    void setSelectedIDValue(const QString& id);
    QString selectionAnchorIDValue() const { return m_selectionAnchorID.value_or(QString()); }
    QString previewRowID() const;
    QString previewTitle() const;
    QString previewText() const;
    QString previewKind() const;
    QVariant previewFullCountValue() const;
    bool previewImageReady() const;
    QString overlayKeyValue() const { return overlayKey(m_overlay).value_or(QString()); }
    bool hasOverlay() const { return m_overlay.has_value(); }

signals:
    void searchStateChanged();
    void headerChanged();
    void listChanged();
    void boardsChanged();
    void selectionChanged();
    void stackIDsChanged();
    void previewChanged();
    void overlayChanged();
    void paletteChanged();
    void searchFocusedChanged();
    void listFractionChanged();
    void commandHeldChanged();
    void contentAppearedChanged();
    void suggestionsChanged();
    void renamingCollectionChanged();
    // The footer or the empty state may read differently.
    void statusChanged();

private:
    void resetShownState(QPointF mouseLocation, bool marksSeen);
    // Stores the largest id of the listed history rows as the last seen clip. Only right
    // after a show's reset, whose list is the history's newest clips.
    void markHistorySeen();
    // Whether the board section shown (if any) is among the visible boards.
    bool isSelectedBoardVisible() const;
    friend class PanelKeyboard;
    friend class PanelChipBar;
    friend class PanelFilterSuggestions;
    friend class PanelItemActions;

    QDateTime now() const;
    std::optional<DisplayItem> rowByID(const QString& rowID) const;
    void searchChanged();
    void decorationsChanged();
    void cachePreviewImage(const QString& rowID, const QImage& image);
    // Announces statusChanged() on every change the footer or the empty state read.
    void connectStatus();
    void unlockAndSelectBoard(const Board& board);
    // Asks the owner to unlock the board; on a yes within the same show the board is
    // unlocked and `unlocked` runs, on a no `refused` runs. An answer after the panel hid
    // does nothing.
    void unlockBoard(const Board& board, std::function<void()> unlocked,
                     std::function<void()> refused);
    // Creates a board from the panel; a failure is shown and gives none. With a work context
    // active the board goes into its group.
    std::optional<Board> createBoardInContext(const QString& name, const QString& colorHex,
                                              const std::optional<QString>& symbolName,
                                              bool isProtected);
    // Saves an edited board; a board protected now is locked and leaves the shown section.
    void applyBoardEdit(Board board);
    // Fills a board template from the recipient detected in the clipboard and the latest
    // copies and pastes it as plain text, when no question is left; false otherwise.
    bool autoFillTemplate(const DisplayItem& row, const QString& templateText, bool keepOpen);
    void dropTemplateFillCard();

    AppEnvironment& m_env;
    PanelNeighbours& m_neighbours;
    Scheduler& m_scheduler;
    TaskRunner& m_taskRunner;
    Clock m_clock;
    PanelListPipeline m_pipeline;
    PanelListModel* m_list;
    PanelToast* m_toast;
    std::unique_ptr<PanelKeyboard> m_keyboard;
    PanelChipBar* m_chipBar;
    PanelPreview* m_preview;
    std::unique_ptr<PanelDeletion> m_deletion;
    std::unique_ptr<PanelItemActions> m_actions;
    PanelPalette* m_palette = nullptr;
    QList<DisplayItem> m_pendingItemsForNewBoard;

    PanelSearchState m_search;
    QList<Board> m_boards;
    QList<BoardGroup> m_groups;
    QHash<qint64, qint64> m_boardCounts;
    QList<SmartCollection> m_collections;
    int m_recentCount = 0;
    int m_hiddenBoardHitCount = 0;
    QStringList m_knownApps;

    std::optional<QString> m_selectedID;
    QStringList m_multiSelectedIDs;
    std::optional<QString> m_selectionAnchorID;
    QStringList m_stackIDs;
    std::optional<PanelOverlay> m_overlay;
    // The card of the open template overlay, and the one of the overlay closed last, whose
    // view may still be fading out; it goes when the next card is made.
    QPointer<TemplateFillModel> m_templateFill;
    QPointer<TemplateFillModel> m_closedTemplateFill;
    std::optional<SmartCollection> m_renamingCollection;

    std::optional<DisplayItem> m_previewItem;
    std::optional<qint64> m_previewFullCount;
    std::optional<Scheduler::TaskId> m_previewDebounce;
    // Present while the panel is shown.
    std::unique_ptr<RepeatingTimer> m_ageTimer;
    // Between panelDidShow() and panelDidHide().
    bool m_shown = false;
    PreviewImageCache m_previewImages;
    QSet<QString> m_decodingRowIDs;

    qint64 m_newSinceID = std::numeric_limits<qint64>::max();
    // Clips Ctrl+Z stored again in this show: seen before, so never marked new.
    QSet<qint64> m_restoredClipIDs;
    QPointF m_lastMouseLocation;
    std::optional<double> m_dividerDragBase;
    bool m_commandHeld = false;
    bool m_searchFocused = false;
    bool m_contentAppeared = true;
    // Advanced by every show and every hide; an unlock answered under another generation
    // is dropped.
    int m_showGeneration = 0;
    // Owner authentications asked for and not answered yet.
    int m_ownerAuthPending = 0;
};
