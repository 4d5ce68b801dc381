#pragma once

#include <BoardItem.h>

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <functional>

class LibraryState;

// The rows of the library's item list: one entry per shown item of the LibraryState, in its
// order, with what a row view draws. Follows the state: a new list of shown items replaces the
// rows, a new selection or sort mode changes the rows' roles only.
//
// The usage line ("Zuletzt: …" / "Nie eingefügt") is shown only while the sort mode is
// "rarelyUsed"; its relative date is formatted against the model's clock when the view asks.
//
// Main thread only. The state is not owned and must outlive the model.
class LibraryItemListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        ItemIDRole = Qt::UserRole + 1,  // qint64, or null for an item without one
        TitleRole,           // BoardItem::displayTitle
        HasTitleRole,        // the item has its own title (also an empty one): medium weight
        SecondLineRole,      // the plain text under a titled item, else ""
        KindRole,            // raw value of the content kind
        KindSymbolRole,      // "text.alignleft", "textformat", "link", "photo", "doc", "paintpalette"
        IsTemplateRole,      // the text has a template field or a gender switch
        IsSelectedRole,
        ShowsUsageRole,      // the sort mode is "rarelyUsed"
        UsageTextRole,       // "Zuletzt: <relative date>" or "Nie eingefügt", localized
        NeverUsedRole,       // drawn in orange
    };
    Q_ENUM(Role)

    static constexpr char kTemplateSymbol[] = "curlybraces";

    using Clock = std::function<QDateTime()>;

    // `clock` gives "now" for the relative dates; the system clock when empty.
    explicit LibraryItemListModel(LibraryState& state, Clock clock = {},
                                  QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }

    // The symbol of a content kind.
    static QString kindSymbol(ClipItemKind kind);
    // A template: plain text with a template field, or with "{{" and a gender switch.
    static bool isTemplate(const BoardItem& item);
    // The usage line of an item at `now` in the interface language.
    static QString usageText(const BoardItem& item, const QDateTime& now);

signals:
    void countChanged();

private:
    void resetRows();
    void refreshRoles();

    LibraryState& m_state;
    Clock m_clock;
    QList<BoardItem> m_rows;
};
