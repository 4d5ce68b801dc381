#pragma once

#include "DisplayItem.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The panel's rows for the list view: one entry per DisplayItem, in display order, with the
// per-row inputs of the row view. The rows are replaced by the list pipeline (see setRows());
// selection, stack marks and the "new" mark change by dataChanged of the rows
// concerned only.
//
// A row's age is formatted when the view asks for it, against the age clock the panel sets
// (setAgeNow(), tickAges()), never against the moment a row view was made: views are kept
// and reused across shows and rows.
//
// Main thread only.
class PanelListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCountProperty NOTIFY countChanged)

public:
    enum Role {
        RowIDRole = Qt::UserRole + 1,
        TitleRole,          // title override, else the clip's display title
        KindRole,           // raw value of the clip kind ("text", "image", ...)
        KindLabelRole,      // localized kind label
        PlainTextRole,      // at most kPlainTextCharacterLimit characters; "" when none
        ShortcutIndexRole,  // 1..9 for the first nine rows, else null
        IsSelectedRole,     // the selected row or in the multi-selection
        IsCurrentRow,       // the selected row itself
        StackIndexRole,     // 1-based position among the rows marked for the stack, or null
        IsNewRole,          // history clip newer than the last show; never a board row
        IsPinnedRole,
        IsBoardRowRole,
        BadgeNameRole,      // board of a search hit, or null
        BadgeColorRole,     // its colour text ("#RRGGBB"), or null
        BadgeSymbolRole,    // its symbol name, or null
        SourceAppNameRole,  // null when unknown
        SourceAppBundleIDRole,
        CreatedAtRole,      // QDateTime (UTC)
        ExpiresAtRole,      // QDateTime, or null
        LastUsedAtRole,     // QDateTime, or null
        HasThumbnailRole,
        SectionHeaderRole,  // "Zuletzt verwendet" / "Alle" (localized) above a row, else ""
        AgeRole,            // age of the clip at the age clock, "vor 5 Min." (localized)
    };
    Q_ENUM(Role)

    static constexpr int kPlainTextCharacterLimit = 500;
    static constexpr int kShortcutRows = 9;

    explicit PanelListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<DisplayItem>& rows() const { return m_rows; }
    int recentCount() const { return m_recentCount; }

    // Replaces the rows. When the new rows are the listed ones, perhaps below new rows at the
    // top and with rows cut off at the end, the change is announced as removals, insertions
    // and changed rows. Other rows in place of the listed ones are announced as changed rows
    // (with the rows beyond the shorter list removed or inserted), followed by rowsReplaced().
    // Only a list that becomes or stops being empty, or a recent block of another size, is a
    // reset.
    void setRows(const QList<DisplayItem>& rows, int recentCount);
    // Swaps two rows in place (a move, no reset).
    void swapRows(int first, int second);
    // The row decorations; announces changed rows only. A history clip is new when its id
    // is above `newSinceID`, unless it is one of `restoredIDs` (a deleted clip stored again
    // under a new id is no new copy).
    void setDecorations(const std::optional<QString>& selectedID,
                        const QStringList& multiSelectedIDs, const QStringList& stackIDs,
                        qint64 newSinceID, const QSet<qint64>& restoredIDs = {});

    // The age clock moves to `now` and the age of every row is announced, so that row views
    // made earlier (kept for reuse) show it too.
    void setAgeNow(const QDateTime& now);
    // The age clock moves to `now` and the age of the rows in view is announced (one
    // dataChanged of AgeRole alone); all rows while the view has not said which it shows.
    void tickAges(const QDateTime& now);
    const QDateTime& ageNow() const { return m_ageNow; }
    // The rows the view shows, first and last index; -1 for an empty view. Kept as given and
    // cut to the rows there are when used.
    Q_INVOKABLE void setVisibleRows(int first, int last);

    Q_INVOKABLE int indexOfRow(const QString& rowID) const;
    Q_INVOKABLE QString rowIDAt(int index) const;

signals:
    void countChanged();
    // setRows() put other rows in place of the listed ones: a view shows the first rows
    // again, as after a reset.
    void rowsReplaced();

private:
    struct Decoration {
        bool isSelected = false;
        bool isCurrent = false;
        int stackIndex = 0;  // 0 = not marked
        bool isNew = false;
        bool operator==(const Decoration&) const = default;
    };
    Decoration decorationFor(int index) const;
    int rowCountProperty() const { return int(m_rows.size()); }

    QList<DisplayItem> m_rows;
    int m_recentCount = 0;
    std::optional<QString> m_selectedID;
    QSet<QString> m_multiSelected;
    QStringList m_stackIDs;
    qint64 m_newSinceID = std::numeric_limits<qint64>::max();
    QSet<qint64> m_restoredIDs;
    QDateTime m_ageNow;
    // Rows in view; none told yet: all rows.
    std::optional<std::pair<int, int>> m_visibleRows;
};
