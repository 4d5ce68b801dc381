#pragma once

#include "Clipboard.h"

#include <QClipboard>
#include <QObject>

#include <deque>
#include <memory>
#include <optional>

class XcbIncrementalSender;
class XcbSelectionOwnerWatch;
class XcbSelectionReader;
class XcbTargetRefusal;

// The clipboard through QClipboard (X11: the CLIPBOARD selection; its primarySelection() is the
// PRIMARY selection, where the platform offers one).
//
// The change count rises on every QClipboard::changed signal for its mode, and the change
// handlers hear of it right then; on X11 Qt learns of another program's copy through XFixes
// selection events, so both only move while the Qt event loop runs.
//
// read() asks the owner for every format at once and waits; on X11 each format is one round
// trip to the owning program (Qt waits at most a few seconds for an owner that does not answer),
// and the whole data comes into memory. This program's own content is copied out as written,
// with its data on demand unmade; another program gets that data made when it asks for its
// format (ClipboardMimeData).
//
// On X11 the abandon handlers of the CLIPBOARD selection hear of an owner that exited or gave
// the clipboard up through XFixes, on a connection of its own, once the server says the
// clipboard has no owner; PRIMARY reports none. The ownership that ended is the owner's window
// and the server time it took the selection at, as the reader names the copies it reads; none
// for an owner that took the clipboard before this clipboard was made.
//
// On X11 a request of another program for a format that this program's content (on either
// selection) does not offer is refused at once (XcbTargetRefusal), not left unanswered, and an
// answer too large for one piece that every program takes goes out in pieces
// (XcbIncrementalSender).
//
// readBounded() answers through the event loop, never within the call. On X11 it reads another
// program's content with an XcbSelectionReader on its own thread (one per selection); the
// program's own content is copied out of QClipboard (no other program to wait for). Only the
// reader's answers carry a copy number. On another Qt platform it reads as read() does.
//
// Needs a QGuiApplication; main thread only.
class QtClipboard : public Clipboard {
public:
    // `clipboard` defaults to the application's clipboard. Not owned. `mode` names the
    // selection; only a QClipboard::Clipboard one has a primarySelection().
    explicit QtClipboard(QClipboard* clipboard = nullptr,
                         QClipboard::Mode mode = QClipboard::Clipboard);
    ~QtClipboard() override;

    qint64 changeCount() const override;
    Content read() const override;
    // Asks the owner for the two text formats only.
    std::optional<QString> readPlainText() const override;
    void readBounded(const FormatLimits& limits, ReadHandler onRead) override;
    void write(const Content& content) override;
    Clipboard* primarySelection() override { return m_primary.get(); }

    // True while this program owns the clipboard and another program holds the
    // CLIPBOARD_MANAGER selection: Qt's application teardown then hands the content to that
    // manager, so a program ending now must end through that teardown to keep it.
    static bool handOverDueAtExit();

private:
    // A read whose answer may come before the answers of earlier reads; it waits for them.
    struct PendingRead {
        quint64 id = 0;
        std::optional<Content> content;
        ReadHandler onRead;
    };
    // Takes the answer of read `id` and passes on every answer whose turn has come.
    void finishRead(quint64 id, Content content);

    QClipboard* m_clipboard;
    QClipboard::Mode m_mode;
    std::unique_ptr<QtClipboard> m_primary;
    QObject m_receiver;  // ends the signal connection and queued answers with this object
    qint64 m_changeCount = 0;
    std::deque<PendingRead> m_pendingReads;
    quint64 m_nextReadId = 0;
    // Declared after m_receiver, so its thread ends before the receiver goes.
    std::unique_ptr<XcbSelectionReader> m_reader;
    std::unique_ptr<XcbSelectionOwnerWatch> m_ownerWatch;
    // The clipboard's ownership as the owner watch's notices so far tell it; none while it has
    // no owner or its owner took it unheard of.
    std::optional<Ownership> m_ownership;
    // On the clipboard's QtClipboard only; they answer for PRIMARY too.
    std::unique_ptr<XcbTargetRefusal> m_refusal;
    std::unique_ptr<XcbIncrementalSender> m_incrementalSender;
};
