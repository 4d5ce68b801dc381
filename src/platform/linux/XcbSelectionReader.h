#pragma once

#include "Clipboard.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// Reads a selection of an X display (CLIPBOARD unless told otherwise) on a thread of its own,
// over its own xcb connection and into a hidden window of its own, so that a slow owner or a
// huge copy never holds up the thread that asks.
//
// One read asks the owner for its TARGETS, then converts each format the limits take (named, or
// under Clipboard::kAnyOtherFormat), one after the other, into a property of the reader's window.
// Data over a format's limit is never kept: a plain property is judged by its size before it is
// fetched; an INCR transfer (data sent in chunks, its size announced first) is given up as soon as
// the announced size or the sum of the chunks passes the limit. The owner's side of a given-up
// transfer is still drained (each chunk deleted unread), because some owners (xclip) serve nobody
// else until their transfer ends. Each answer of the owner (the list of targets, a format's first
// answer, every chunk, draining included) has a time limit (5 s unless given): an owner silent
// for longer is given up on, and one that leaves the selection while it is asked (it exits, or
// leaves it without a new owner) at once, without a diagnostic. An owner that keeps answering is read to the end, however long a big
// copy takes on a busy desktop, up to kMostTransferTime per format in all. A format given up on
// counts as unreadable (or as over its limit, when it was known to be).
//
// X targets map to the program's format names: UTF8_STRING is "text/plain;charset=utf-8",
// STRING (Latin-1, re-encoded as UTF-8) stands for "text/plain" unless the owner offers that
// name itself, MIME names and private names stay as they are, and the protocol's own targets
// (TARGETS, MULTIPLE, TIMESTAMP, ...) and the legacy text encodings are left out.
//
// Each content read is numbered with its copy (Clipboard::Content::copyNumber) by the server's
// XFixes notices of owner changes, which the reader counts from its start: reads that find the
// same owner with no change between them have the same number. An owner that leaves once it
// has answered keeps its copy's number. A read during which a new owner took the selection
// asks the owner no more once it has heard of the new one (its requests would reach the new
// owner, which may serve its copy only once) and starts again on the new copy, a few times at
// most; without XFixes, and when new owners keep
// coming, the content is unnumbered. A numbered content also names its ownership (the owner's
// window and the server time it took the selection at), unless its owner took the selection
// before the reader started.
//
// read() may be called from any thread; handlers run on the reader's thread.
class XcbSelectionReader {
public:
    // Longest the owner may take for one answer: from a request to its answer, from one chunk
    // to the next.
    static constexpr std::chrono::milliseconds kAnswerTimeout{5000};
    // Longest one format's transfer may take in all, however steadily the owner answers.
    static constexpr std::chrono::seconds kMostTransferTime{60};

    // The time the answer limits are counted in: a steady clock's unless given. The reader waits
    // in real time for what a limit has left by that clock, and again while the clock says some
    // is left, so a clock that runs slower than real time lengthens the waits; none may run
    // faster.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Connects to `displayName` (":0"; empty means $DISPLAY) and starts the thread. `selection`
    // is the X name of the selection read: "CLIPBOARD" or "PRIMARY".
    explicit XcbSelectionReader(const QByteArray& displayName = {},
                                std::chrono::milliseconds answerTimeout = kAnswerTimeout,
                                const QByteArray& selection = QByteArrayLiteral("CLIPBOARD"),
                                Clock clock = {});
    // Stops the thread; a read in progress ends at its next wait for the owner (within one X
    // round trip) and its handler, like those of queued reads, never runs.
    ~XcbSelectionReader();

    XcbSelectionReader(const XcbSelectionReader&) = delete;
    XcbSelectionReader& operator=(const XcbSelectionReader&) = delete;

    // False when the display could not be reached; reads then answer an empty content at once,
    // on the calling thread.
    bool isConnected() const;

    // Queues a read of the content at the time the thread gets to it; reads run one at a time,
    // in the order queued. `onRead` runs on the reader's thread.
    void read(const Clipboard::FormatLimits& limits, Clipboard::ReadHandler onRead);

    // The program's name for the X target `target`; empty for a target that carries no content
    // of its own.
    static QString formatForTarget(const QByteArray& target);

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};
