#pragma once

#include "LibraryState.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <Qt>
#include <optional>

class AppEnvironment;
class LibraryItemListModel;

// The rules of the library's middle column: which of its four views it shows, the header of a
// board (symbol, name, count), the search field and sort menu, the click-selection of rows,
// the footer's count and the unlock of a protected board. Its rows are rows(); the actions on
// them are LibraryItemActions.
//
// Ctrl stands for the Command key of the selection rule: Ctrl toggles a row, Shift extends
// from the anchor, Ctrl+Shift toggles. The modifiers are those of the click itself.
//
// Texts with a value ("%lld ausgewählt", "„%@“ ist geschützt") come formatted in the
// interface language and are announced again when it changes; fixed texts are German keys
// for the window's text lookup.
//
// Main thread only. The environment and the state are not owned and must outlive it.
class LibraryItemList : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("LibraryItemListModel.h")
    // "titledClips", "locked", "noBoard" or "board".
    Q_PROPERTY(QString content READ content NOTIFY contentChanged)
    Q_PROPERTY(LibraryItemListModel* rows READ rows CONSTANT)
    // The chosen board's header; empty/null without one.
    Q_PROPERTY(QString boardName READ boardName NOTIFY headerChanged)
    // The board's symbol, "circle.fill" when it has none.
    Q_PROPERTY(QString boardSymbol READ boardSymbol NOTIFY headerChanged)
    Q_PROPERTY(bool boardHasSymbol READ boardHasSymbol NOTIFY headerChanged)
    // "#RRGGBB" of the board's colour, "" when its colour text is no colour.
    Q_PROPERTY(QString boardColor READ boardColor NOTIFY headerChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY headerChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // Exactly empty: a text of spaces counts as a search.
    Q_PROPERTY(bool showsClearButton READ showsClearButton NOTIFY searchTextChanged)
    Q_PROPERTY(QString sortMode READ sortMode WRITE setSortMode NOTIFY sortModeChanged)
    // [{value, label, isCurrent}] in menu order.
    Q_PROPERTY(QVariantList sortModes READ sortModes NOTIFY sortModeChanged)
    // German key of the hint under an empty list: the board is empty, or nothing matches.
    Q_PROPERTY(QString emptyListHint READ emptyListHint NOTIFY searchTextChanged)
    // "%lld ausgewählt" with the count from two selected ids on, else "".
    Q_PROPERTY(QString selectionCountText READ selectionCountText NOTIFY selectionChanged)
    // "„%@“ ist geschützt" with the locked board's name; "" unless locked.
    Q_PROPERTY(QString lockedTitle READ lockedTitle NOTIFY contentChanged)
    // Why the locked board cannot be unlocked now, with what to install or run; "" unless
    // locked or when nothing is known to stand in the way.
    Q_PROPERTY(QString unlockUnavailableReason READ unlockUnavailableReason NOTIFY contentChanged)
    Q_PROPERTY(QVariant selectionAnchor READ selectionAnchorValue NOTIFY selectionChanged)

public:
    // Symbols the column shows besides the rows' own.
    static constexpr char kNoBoardSymbol[] = "sidebar.left";
    static constexpr char kEmptyListSymbol[] = "tray";
    static constexpr char kLockSymbol[] = "lock.fill";
    static constexpr char kUnlockSymbol[] = "lock.open";
    static constexpr char kBoardFallbackSymbol[] = "circle.fill";
    static constexpr char kSortSymbol[] = "arrow.up.arrow.down";
    static constexpr char kSearchSymbol[] = "magnifyingglass";
    static constexpr char kClearSearchSymbol[] = "xmark.circle.fill";
    static constexpr char kNewSnippetSymbol[] = "plus";
    static constexpr char kNoBoardHint[] = "Board in der Seitenleiste wählen";
    static constexpr char kEmptyBoardHint[] =
        "Noch leer – „+“ unten oder Items aus dem Panel (Strg+B) hierher";
    static constexpr char kNoMatchHint[] = "Keine Treffer";

    // The selection after a click on the row with `clickedID`; pure.
    struct Selection {
        QList<qint64> selectedIDs;
        std::optional<qint64> anchor;
        bool operator==(const Selection&) const = default;
    };
    // `shownIDs`: the ids of the shown rows in list order (−1 for a row without one).
    // Ctrl (with or without Shift) toggles the id, appended at the end, and sets the anchor
    // only when there is none; Shift alone selects the shown rows from the anchor (else the
    // first selected id, else the clicked one) to the clicked row, in list order, and keeps
    // that anchor, or changes nothing when either row is not shown; no modifier selects the
    // row alone and anchors there.
    static Selection selectionAfterClick(const Selection& before, const QList<qint64>& shownIDs,
                                         qint64 clickedID, Qt::KeyboardModifiers modifiers);

    LibraryItemList(AppEnvironment& environment, LibraryState& state, QObject* parent = nullptr);
    ~LibraryItemList() override;

    QString content() const;
    LibraryItemListModel* rows() const { return m_rows; }
    QString boardName() const;
    QString boardSymbol() const;
    bool boardHasSymbol() const;
    QString boardColor() const;
    int shownCount() const;
    QString searchText() const;
    // Sets the search text and rebuilds the shown rows.
    void setSearchText(const QString& text);
    bool showsClearButton() const;
    QString sortMode() const;
    // A raw value; any other text is ignored. Rebuilds the shown rows.
    void setSortMode(const QString& rawValue);
    QVariantList sortModes() const;
    QString emptyListHint() const;
    QString selectionCountText() const;
    QString lockedTitle() const;
    QString unlockUnavailableReason() const;
    std::optional<qint64> selectionAnchor() const { return m_selectionAnchor; }
    QVariant selectionAnchorValue() const;

    // A click on the row of `itemID` (null for a row without an id: nothing happens) with the
    // click's Qt.KeyboardModifiers.
    Q_INVOKABLE void select(const QVariant& itemID, int modifiers);
    // Empties the search text ("Suche löschen").
    Q_INVOKABLE void clearSearch();
    // Asks for owner authentication for the locked board; on success it is unlocked for this
    // run and its items shown, on failure or cancel the board stays locked and the reason is
    // read again (the answer may have shown what is missing). No message of its own.
    Q_INVOKABLE void unlock();

signals:
    void contentChanged();
    void headerChanged();
    void searchTextChanged();
    void sortModeChanged();
    void selectionChanged();

private:
    QPointer<AppEnvironment> m_environment;
    LibraryState& m_state;
    LibraryItemListModel* m_rows = nullptr;
    std::optional<qint64> m_selectionAnchor;
};
