#pragma once

#include <Board.h>
#include <BoardGroup.h>
#include <BoardItem.h>

#include <AppLanguage.h>

#include <QCollatorSortKey>
#include <QHash>
#include <QSet>
#include <QList>
#include <QStringList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppEnvironment;

// A history clip that carries a title, as the library lists it: addressed by its position in
// LibraryState::titledClips(), it has no id here.
struct TitledClip {
    QString title;
    QString content;
    bool operator==(const TitledClip&) const = default;
};

// What the library window shows: the board groups and boards of the sidebar, the named history
// clips, the chosen board, its items as loaded and as shown (searched and ordered), the item
// selection, the search text, the sort order, and whether the item pane shows the named clips
// or the lock of a protected board instead of a board.
//
// It holds no store: every operation that reads or writes data is handed the environment.
// Store failures are absorbed: a failed read gives an empty list, a failed insertion is
// ignored, and the operation goes on; the next reload shows what is stored.
//
// Invariants the operations keep:
// - after visibleItems() every selected id is the id of a shown item, and the selection is
//   empty only when nothing is shown (or the first shown item has no id);
// - while isSelectionLocked(), items, loadedItems and the selection are empty;
// - items() holds entries of loadedItems() only.
//
// Every setter announces its change (the view models of the three panes listen); a setter
// does nothing more than assign: callers follow the order the operations below document.
//
// Main thread only.
class LibraryState : public QObject {
    Q_OBJECT
    // Board id, or null while no board is chosen or the named clips are shown.
    Q_PROPERTY(QVariant selectedBoardID READ selectedBoardIDValue NOTIFY selectedBoardIDChanged)
    // The selected item ids (qint64), in the order they were selected.
    Q_PROPERTY(QVariantList selectedItemIDs READ selectedItemIDList NOTIFY
                   selectedItemIDsChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemsChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    // Raw value of the sort mode ("manual", "newest", ...).
    Q_PROPERTY(QString sortMode READ sortModeRawValue NOTIFY sortModeChanged)
    Q_PROPERTY(bool showsTitledClips READ showsTitledClips NOTIFY showsTitledClipsChanged)
    Q_PROPERTY(bool isSelectionLocked READ isSelectionLocked NOTIFY isSelectionLockedChanged)
    // [{title, content}] newest first.
    Q_PROPERTY(QVariantList titledClips READ titledClipList NOTIFY titledClipsChanged)

public:
    // The order of the shown items; the raw values are the case names, offered in this order.
    enum class SortMode { manual, newest, title, lastUsed, rarelyUsed };
    Q_ENUM(SortMode)

    static constexpr std::array<SortMode, 5> kAllSortModes = {
        SortMode::manual, SortMode::newest, SortMode::title, SortMode::lastUsed,
        SortMode::rarelyUsed};
    // Named clips read by a reload.
    static constexpr int kTitledClipLimit = 100;
    // Items whose search keys are kept for reloads and returns to a board.
    static constexpr qsizetype kKeyCacheLimit = 50000;

    static QString rawValue(SortMode mode);
    // Exact, case-sensitive; none for any other text.
    static std::optional<SortMode> sortModeFromRawValue(const QString& raw);
    // German key of the menu title ("Manuell", "Neueste zuerst", "Titel", "Zuletzt verwendet",
    // "Selten genutzt").
    static QString labelKey(SortMode mode);
    // The menu title in the interface language.
    static QString label(SortMode mode);

    explicit LibraryState(QObject* parent = nullptr);

    // --- Fields --------------------------------------------------------------------------

    const QList<BoardGroup>& groups() const { return m_groups; }
    void setGroups(const QList<BoardGroup>& groups);
    const QList<Board>& boards() const { return m_boards; }
    void setBoards(const QList<Board>& boards);

    std::optional<qint64> selectedBoardID() const { return m_selectedBoardID; }
    void setSelectedBoardID(std::optional<qint64> boardID);
    QVariant selectedBoardIDValue() const;

    const QList<BoardItem>& items() const { return m_items; }
    void setItems(const QList<BoardItem>& items);
    int itemCount() const { return int(m_items.size()); }
    // Not announced: only items() is shown.
    const QList<BoardItem>& loadedItems() const { return m_loadedItems; }
    void setLoadedItems(const QList<BoardItem>& items);

    const QList<qint64>& selectedItemIDs() const { return m_selectedItemIDs; }
    void setSelectedItemIDs(const QList<qint64>& itemIDs);
    QVariantList selectedItemIDList() const;

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    SortMode sortMode() const { return m_sortMode; }
    void setSortMode(SortMode mode);
    QString sortModeRawValue() const { return rawValue(m_sortMode); }

    const QList<TitledClip>& titledClips() const { return m_titledClips; }
    void setTitledClips(const QList<TitledClip>& clips);
    QVariantList titledClipList() const;

    bool showsTitledClips() const { return m_showsTitledClips; }
    void setShowsTitledClips(bool shows);
    bool isSelectionLocked() const { return m_isSelectionLocked; }
    void setIsSelectionLocked(bool locked);

    // --- Derived -------------------------------------------------------------------------

    // The first board with the selected id; none without one.
    std::optional<Board> selectedBoard() const;
    // With exactly one selected id, the first shown item with that id; otherwise none.
    std::optional<BoardItem> selectedItem() const;

    // --- Operations ----------------------------------------------------------------------

    // Reads groups, boards and the named clips, keeps the chosen board when it still exists
    // (else chooses the first board, or none), then runs selectBoard(). Leaves the named-clips
    // flag, the search, the sort and the selection alone.
    void reload(AppEnvironment& environment);
    // Loads the items of the chosen board, or locks the pane for a protected board that is
    // not unlocked (items and selection emptied). No chosen board: the lists empty, the
    // selection kept.
    void selectBoard(AppEnvironment& environment);
    // Rebuilds items() from loadedItems() by the search text and the sort mode and repairs the
    // selection. Callers run it after changing the search text or the sort mode. An item whose
    // long file list the list holds cut to its first paths is searched whole in the store,
    // unless those paths or its label already match or its last answer tells.
    void visibleItems(AppEnvironment& environment);
    // Copies the named clip at `index` as a new text item to the top of the board, then
    // reloads. An index outside titledClips() does nothing (no reload either); so does an
    // `expected` clip (what a drag carried) that no longer is the entry at `index`. True when
    // the clip was handed to the store.
    bool adoptTitledClip(int index, qint64 boardID, AppEnvironment& environment,
                         const std::optional<TitledClip>& expected = std::nullopt);
    // Gives the first item of `list` with `itemID` the title (none removes it) and, when a text
    // is given, that plain text; every other content field stays. Unknown id: unchanged.
    static void replaceItem(QList<BoardItem>& list, qint64 itemID,
                            const std::optional<QString>& title,
                            const std::optional<QString>& text);
    // replaceItem() on items() (announced) and then on loadedItems().
    void replaceItemEverywhere(qint64 itemID, const std::optional<QString>& title,
                               const std::optional<QString>& text);

    // The two ways the item pane changes what it shows, in the order their fields are set.
    // Show a board: named clips off, the board chosen, selectBoard(); the selection is
    // repaired, not cleared.
    void showBoard(qint64 boardID, AppEnvironment& environment);
    // Show the named clips: the flag on, no board, no shown items, not locked; nothing loaded.
    void showTitledClips();

    // The items of `loaded` that `searchText` finds (trimmed of spaces and tabs, lowercased;
    // a plain substring of the lowercased label or plain text), in their order, then stably
    // ordered by `mode`. Pure; what visibleItems() assigns, except that it finds an item with
    // a cut file list (ClipItem::wholeFileCount) only by the paths it holds.
    static QList<BoardItem> filteredAndSorted(const QList<BoardItem>& loaded,
                                              const QString& searchText, SortMode mode);

signals:
    void groupsChanged();
    void boardsChanged();
    void selectedBoardIDChanged();
    void itemsChanged();
    void selectedItemIDsChanged();
    void searchTextChanged();
    void sortModeChanged();
    void titledClipsChanged();
    void showsTitledClipsChanged();
    void isSelectionLockedChanged();

private:
    // What search and the title order read of a loaded item, worked out once per load.
    // The label's collation key for the title order, made on first use per locale.
    struct SortKeySlot {
        QString localeName;
        std::optional<QCollatorSortKey> key;
    };
    // The store's last answer whether the whole plain text of an item with a cut file list
    // holds a search text.
    struct WholeTextAnswer {
        QString query;
        bool found = false;
    };
    struct SearchKey {
        QString label;       // BoardItem::displayTitle
        QString lowerLabel;
        QString lowerText;   // lowercased plain text; empty without one
        // Shared by the copies of a key, so a collation key made once serves later sorts.
        std::shared_ptr<SortKeySlot> sortKey = std::make_shared<SortKeySlot>();
        // Only for an item with a cut file list, whose lowerText holds its first paths only;
        // shared like sortKey, so a reload or a new order asks the store nothing again.
        std::shared_ptr<std::optional<WholeTextAnswer>> wholeText;
    };
    // Asks the store which of the items with these ids hold the query in their whole plain
    // text; none when the read failed.
    using WholeTextSearch =
        std::function<std::optional<QSet<qint64>>(const QList<qint64>&, const QString&)>;
    // A key with what it was made from, kept across loads for items that did not change.
    struct CachedKey {
        std::optional<QString> title;
        ClipItemKind kind = ClipItemKind::text;
        std::optional<QString> plainText;
        QStringList fileURLs;
        std::optional<qsizetype> wholeFileCount;
        SearchKey key;
        bool madeFrom(const BoardItem& item) const;
    };
    static SearchKey searchKey(const BoardItem& item);
    // Positions in `loaded` of the items to show, in the order to show them.
    // Without `searchWhole`, items with a cut file list are found by their first paths only.
    static std::vector<qsizetype> shownOrder(const QList<BoardItem>& loaded,
                                             const QList<SearchKey>& keys,
                                             const QString& searchText, SortMode mode,
                                             const WholeTextSearch& searchWhole = {});
    const QList<SearchKey>& searchKeys();

    QList<BoardGroup> m_groups;
    QList<Board> m_boards;
    std::optional<qint64> m_selectedBoardID;
    QList<BoardItem> m_items;
    QList<BoardItem> m_loadedItems;
    QList<qint64> m_selectedItemIDs;
    QString m_searchText;
    SortMode m_sortMode = SortMode::manual;
    QList<TitledClip> m_titledClips;
    bool m_showsTitledClips = false;
    bool m_isSelectionLocked = false;
    // Parallel to m_loadedItems; empty until first needed after a change of the loaded items.
    QList<SearchKey> m_searchKeys;
    // Item id -> key of the last loaded items, so a reload works out only what changed.
    QHash<qint64, CachedKey> m_keyCache;
    bool m_searchKeysValid = false;
    AppLanguage m_searchKeysLanguage = AppLanguage::german;
};
