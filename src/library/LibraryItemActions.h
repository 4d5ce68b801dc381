#pragma once

#include <BoardItem.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

class AppEnvironment;
class Clipboard;
class LibraryState;

// What the user does with items in the library's middle column: the row menu (copy, duplicate,
// move to another board, delete), "Neues Snippet", dragging rows out, and the named history
// clips (copy, adopt into a board, drag). Each change goes through the board store and ends
// with a reload of the state: duplicate, delete and new snippet reload the chosen board's
// items, move and adopt reload everything.
//
// No action asks, reports or shows an error: a failed store call skips that item (a failed
// duplicate or new snippet adds nothing) and the reload shows what is stored.
//
// Copies write plain text only (the one type "text/plain;charset=utf-8"), without the marker
// of the program's own paste writes, replacing the whole clipboard; content without plain text
// leaves the clipboard alone.
//
// Main thread only. The environment, state and clipboard are not owned and must outlive it.
class LibraryItemActions : public QObject {
    Q_OBJECT
    // The boards a row can move to: [{id, name}] of every board but the chosen one, in order.
    Q_PROPERTY(QVariantList moveTargets READ moveTargets NOTIFY boardsChanged)
    // The boards a named clip can be adopted into: [{id, name}] of every board, protected
    // ones included.
    Q_PROPERTY(QVariantList adoptTargets READ adoptTargets NOTIFY boardsChanged)

public:
    // Appended to a duplicate's title, in every interface language.
    static constexpr char kCopySuffix[] = " Kopie";
    // The stored title of a new snippet, in every interface language.
    static constexpr char kNewSnippetTitle[] = "Neues Snippet";
    // The drag payload of a named clip: this prefix and the clip's position.
    static constexpr char kTitledClipPayloadPrefix[] = "titledclip:";
    // Symbols of the named-clips view.
    static constexpr char kNamedClipsInfoSymbol[] = "info.circle";
    static constexpr char kCopySymbol[] = "doc.on.doc";
    static constexpr char kAdoptSymbol[] = "square.grid.2x2";

    LibraryItemActions(AppEnvironment& environment, LibraryState& state, Clipboard& clipboard,
                       QObject* parent = nullptr);

    QVariantList moveTargets() const;
    QVariantList adoptTargets() const;

    // The ids a row action acts on: the whole selection in its order when it holds the row's
    // id, else the row's id alone.
    QList<qint64> targetIDs(qint64 itemID) const;

    // Row menu ("In Zwischenablage kopieren", "Duplizieren", "Verschieben in", "Löschen").
    // Each takes the id of the row the menu belongs to (an item without an id is −1).
    // Writes the item's plain text alone; an item without one leaves the clipboard as it is.
    Q_INVOKABLE void copyToClipboard(qint64 itemID);
    // A copy on top of the chosen board, the full image read back for an image item, the
    // title followed by " Kopie" (untitled stays untitled); the selection is not changed.
    Q_INVOKABLE void duplicate(qint64 itemID);
    // Moves the row's target ids, in order, to the board (each on top there, so the last
    // moved comes first), then reloads.
    Q_INVOKABLE void move(qint64 itemID, qint64 targetBoardID);
    // Deletes the row's target ids; no confirmation (the store keeps each for its undo).
    Q_INVOKABLE void deleteItems(qint64 itemID);
    // "Neues Snippet": an empty text item titled "Neues Snippet" on top of the chosen board,
    // made the only selected item. Nothing without a chosen board.
    Q_INVOKABLE void createSnippet();
    // The text a drag of the row carries: the target ids in decimal, joined by line feeds.
    Q_INVOKABLE QString dragPayload(qint64 itemID) const;

    // Named clips. Writes the content as plain text alone.
    Q_INVOKABLE void copyTitledClip(int index);
    // Copies the named clip at `index` into the board as a new text item on top; the named
    // clip stays in the history.
    Q_INVOKABLE void adoptTitledClip(int index, qint64 boardID);
    // "titledclip:<index>".
    Q_INVOKABLE QString titledClipDragPayload(int index) const;
    // {title, content} of the named clip at `index`, for a drag to remember what it carries;
    // empty outside the list.
    Q_INVOKABLE QVariantMap titledClipAt(int index) const;

signals:
    void boardsChanged();

private:
    void writePlainText(const QString& text);
    // The item's content with a file list the list cut (ClipItem::wholeFileCount) read whole;
    // as listed when that read fails.
    ClipItem wholeContent(const BoardItem& item) const;

    QPointer<AppEnvironment> m_environment;
    LibraryState& m_state;
    Clipboard& m_clipboard;
};
