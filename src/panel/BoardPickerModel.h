#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The rules of the board picker card: the boards it offers narrowed by the typed filter, the
// highlighted row moved by the arrow keys, and the choice reported through `select` (an
// existing board) or `create` (the name for a new board). It stores nothing and closes nothing.
//
// Boards come as the panel hands them to its cards (maps with "id", "name", "colorHex", ...),
// in the order they are shown; the picker never sorts. Rows 0 .. filtered count − 1 are the
// boards that match, the row after them (`createIndex`) is the create row.
//
// Main thread only.
class BoardPickerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList boards READ boards WRITE setBoards NOTIFY boardsChanged)
    Q_PROPERTY(QVariantList contextBoardIDs READ contextBoardIDs WRITE setContextBoardIDs NOTIFY
                   boardsChanged)
    Q_PROPERTY(bool isMove READ isMove WRITE setIsMove NOTIFY isMoveChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY
                   selectedIndexChanged)
    // The matching boards as rows: the board's map plus "dotColor" (its colour text when it
    // reads as a colour, else "") and "dividerBefore" (the first board outside the work
    // context, after one inside it).
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int createIndex READ createIndex NOTIFY rowsChanged)
    Q_PROPERTY(QString createLabel READ createLabel NOTIFY filterChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY isMoveChanged)

public:
    explicit BoardPickerModel(QObject* parent = nullptr);

    const QVariantList& boards() const { return m_boards; }
    void setBoards(const QVariantList& boards);
    const QVariantList& contextBoardIDs() const { return m_contextBoardIDs; }
    void setContextBoardIDs(const QVariantList& ids);
    bool isMove() const { return m_isMove; }
    void setIsMove(bool isMove);

    // Used exactly as typed, untrimmed. Every change highlights the first row again.
    const QString& filter() const { return m_filter; }
    void setFilter(const QString& filter);
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);

    // The boards whose name contains the filter, ignoring case but not diacritics (Büro does
    // not match "buro"); all of them for an empty filter.
    QVariantList filteredBoards() const;
    QVariantList rows() const;
    int createIndex() const { return int(filteredBoards().size()); }
    // "Neues Board …" for an empty filter, else "Neues Board „<filter>“ anlegen".
    QString createLabel() const;
    // "Verschieben nach …" or "Speichern in …".
    QString placeholder() const;

    // Down and Up move the highlight within 0 .. createIndex (never wrapping), Return
    // activates it; true when the key was one of these. Other keys are the field's.
    Q_INVOKABLE bool handleKey(int key);
    // A board row's index reports that board; any index past them reports the create row with
    // the filter trimmed of blanks and tabs (possibly empty). The highlight does not move.
    Q_INVOKABLE void activate(int index);

signals:
    void boardsChanged();
    void isMoveChanged();
    void filterChanged();
    void selectedIndexChanged();
    void rowsChanged();
    void select(const QVariantMap& board);
    void create(const QString& name);

private:
    bool isContextBoard(const QVariantMap& board) const;

    QVariantList m_boards;
    QVariantList m_contextBoardIDs;
    bool m_isMove = false;
    QString m_filter;
    int m_selectedIndex = 0;
};
