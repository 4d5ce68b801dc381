#pragma once

#include "PasteOutcome.h"

#include <PasteboardSnapshot.h>

#include <ClipItem.h>
#include <Clipboard.h>
#include <Scheduler.h>
#include <SyntheticInput.h>
#include <WindowSystem.h>

#include <QDateTime>
#include <QMap>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Puts a clip on the clipboard and pastes it into the window the user came from: brings that
// window back to the front, sends the paste keystroke of that window's class (PasteKeystrokes:
// Ctrl+V, a terminal's Ctrl+Shift+V or Shift+Insert) once it is there, and, when asked to, puts
// the clipboard's previous content back one second later.
//
// The key goes only to an X11 window the caller names. Without one (nothing had the focus, or
// in a Wayland session a native window, which takes no synthetic key, was in front), or when
// that window does not come to the front, the clip stays on the clipboard for the user to paste
// by hand: nothing is put back, and the paste ends as writtenOnly.
//
// A file clip pasted into a terminal goes out as its paths, each quoted for a POSIX shell
// (ShellQuoting), as plain text only; every other window gets it in the formats of
// FileListFormats (file URLs for file managers, the paths one a line as plain text). Each form
// of a file list is made only when a reader asks for it (Clipboard::Content::setDataOnDemand()),
// from the whole list as the store keeps it where the clip carries one (ClipItem::wholeFileList).
// A file list a list read cut to its first paths (ClipItem::wholeFileCount) without its whole
// list is neither pasted nor written.
//
// A window that pastes with Shift+Insert pastes the PRIMARY selection: the clip then goes on
// PRIMARY too, and PRIMARY's previous content comes back with the clipboard's (PRIMARY is
// emptied when nothing was selected before). Where the desktop has no PRIMARY, such a window
// gets no key and the paste ends as writtenOnly.
//
// The content to put back is read in the background (Clipboard::readBounded, within
// snapshotFormatLimits()) before the clip is written: the clipboard's first, then, for a
// Shift+Insert window, PRIMARY's. The paste goes on when that content arrives, usually within a
// few milliseconds; a copy of any size never holds up the main thread. A format over the limit
// is not read and so not put back.
//
// Every clipboard write carries the program's internal marker, so the clipboard watcher never
// records these writes (nor the restore) as new copies.
//
// One paste at a time: a paste started while an earlier one still waits for the content to
// save, for its window, or while its restore is pending, cancels that step. The earlier paste
// then ends as writtenOnly (if it had not sent its key yet; its clip may not have been written
// at all), and the user's original clipboard, saved by the first of the overlapping pastes, is
// the one put back after the last of them; a read still on its way serves the later paste. A
// restore never overwrites a clipboard (or PRIMARY) that someone else changed after the paste.
//
// Main thread only. The clipboard, window system, input and scheduler are not owned and must
// outlive the service. Destroying the service cancels its waiting steps; a paste still waiting
// for the content to save or for its window then ends without calling its completion, and
// nothing more is written, sent or restored.
class PasteService {
public:
    using Target = WindowSystem::WindowHandle;
    using Completion = std::function<void(PasteOutcome)>;
    using Clock = std::function<QDateTime()>;

    using Keystroke = SyntheticInput::PasteKeystroke;

    // Waiting for the target: one look every kActivationStep, at most kActivationRetries more
    // looks after the first; the key follows kKeyDelay after the target is seen in front.
    static constexpr std::chrono::milliseconds kActivationStep{30};
    static constexpr int kActivationRetries = 15;
    static constexpr std::chrono::milliseconds kKeyDelay{50};
    // The previous clipboard content comes back this long after the key.
    static constexpr std::chrono::milliseconds kRestoreDelay{1000};

    // `clock` gives the date and time of {datum} and {zeit}; the current local time when empty.
    PasteService(Clipboard& clipboard, WindowSystem& windowSystem, SyntheticInput& input,
                 Scheduler& scheduler, Clock clock = {});
    ~PasteService();

    PasteService(const PasteService&) = delete;
    PasteService& operator=(const PasteService&) = delete;

    // Called when a paste found synthetic input not trusted (none at creation).
    void setOnPasteWithoutPermission(std::function<void()> handler);
    // Called when a paste leaves its clip on the clipboard because no window took the key: no
    // target was given, the target did not come (or stay) in front, or the key could not be
    // sent (none at creation). Not called for a paste a newer one took over.
    void setOnPasteWithoutWindow(std::function<void()> handler);
    // Asked once per paste whether to put the previous content back (always true at creation).
    void setShouldRestorePasteboard(std::function<bool()> provider);
    // Asked for the user placeholders (name -> value) when a text to paste holds "{" (the
    // empty map at creation).
    void setCustomPlaceholders(std::function<QMap<QString, QString>()> provider);

    // Pastes `item` into `target` (none: no window is known to take the key; the clip is only
    // written, and the paste ends as writtenOnly).
    //
    // A text holding "{" has its simple placeholders expanded first ({zwischenablage} is the
    // clipboard text from before the paste); when that changes the text, its RTF form is
    // dropped. Once the content to save has come, the clip is written (plain text only when
    // `asPlainText`), then the paste keystroke of the target's class is sent once the target is
    // the front window; no key goes to any other window.
    // `onDone` learns the outcome exactly once, possibly before paste() returns.
    void paste(const ClipItem& item, bool asPlainText, std::optional<Target> target,
               Completion onDone = {});

    // Replaces the clipboard by `item` in the program's clipboard format, marked:
    // text and colour as plain text; rich text also as RTF unless `asPlainText`; a link as plain
    // text and as a one-line text/uri-list; an image as PNG (also when `asPlainText`); files
    // in the formats of FileListFormats. A field the item lacks is left out, which can leave
    // only the marker; a cut file list without its whole list is not written (false). Returns
    // whether the clipboard now holds the marked write. A pending
    // restore of an earlier paste does not put older content over this write.
    bool write(const ClipItem& item, bool asPlainText);

    // As write(), and puts the same content on the PRIMARY selection too where the desktop has
    // one, so that the Shift+Insert of xterm-like terminals pastes it as well. Returns what
    // write() returns.
    bool writeWithPrimary(const ClipItem& item, bool asPlainText);

    // Whether a restore of the previous clipboard content is waiting to run.
    bool hasPendingRestore() const { return m_restoreTask.has_value(); }

private:
    // What a restore puts back.
    struct Saved {
        // The clipboard's content; none: the clipboard is not put back.
        std::optional<PasteboardSnapshot> clipboard;
        // Whether PRIMARY is put back, and its content (none: it was empty and is emptied).
        bool restoresPrimary = false;
        std::optional<PasteboardSnapshot> primary;
    };

    // A selection the paste reads before writing its clip there.
    enum class Selection { clipboard, primary };
    // The paste that waits for a selection's content, with what it has settled so far.
    struct Pending {
        Selection awaiting = Selection::clipboard;
        ClipItem item;  // with its placeholders expanded once the clipboard's content is in
        bool asPlainText = false;
        std::optional<Target> target;
        bool restores = false;
        // Whether the clipboard's content goes into the saved content (else the read only
        // gives the text of {zwischenablage}).
        bool savesClipboard = false;
        Keystroke keystroke = Keystroke::controlV;  // known once PRIMARY is awaited
        // Whether the window the clip goes to is a terminal (known once the clip is written).
        bool intoTerminal = false;
        // What the clipboard was given, and PRIMARY is given too (once the clip is written).
        Clipboard::Content content;
    };
    // A read of a selection whose answer has not come yet.
    struct Read {
        quint64 id = 0;
        qint64 changeCount = 0;  // the selection's change count when it was asked for
    };

    // Asks for the content of `selection` unless a read asked for at its current change count
    // is still on its way; the answer goes to the paste awaiting it, if any.
    void readSelection(Selection selection);
    void takeRead(Selection selection, quint64 id, Clipboard::Content content);
    // The steps of the pending paste once the clipboard's and PRIMARY's content came (none:
    // not read).
    void continueWithClipboard(std::optional<Clipboard::Content> content);
    void continueWithPrimary(std::optional<Clipboard::Content> content);
    // The clip is in place: the key, at once or once the target is in front.
    void sendKeyOfPendingPaste();
    void waitForFrontmostThenPaste(Target target, int retriesLeft);
    void sendToTarget(Target target);
    // Ends the waiting paste as writtenOnly because no window took the key, and says so.
    void finishWithoutKey();
    // Ends the paste that is waiting for its content or its window.
    void finishWaitingPaste(PasteOutcome outcome);
    void restoreAfterDelay(Saved saved);
    // Writes `content` to `selection`; returns whether it holds the marked write.
    static bool writeTo(Clipboard& selection, const Clipboard::Content& content);
    // Cancels the waiting step and the pending restore of an earlier paste; returns that
    // paste's completion when it had not ended yet.
    Completion cancelEarlierPaste();

    Clipboard& m_clipboard;
    WindowSystem& m_windowSystem;
    SyntheticInput& m_input;
    Scheduler& m_scheduler;
    Clock m_clock;
    std::function<void()> m_onPasteWithoutPermission;
    std::function<void()> m_onPasteWithoutWindow;
    std::function<bool()> m_shouldRestorePasteboard;
    std::function<QMap<QString, QString>()> m_customPlaceholders;

    // The paste that waits for the content to save, if any.
    std::optional<Pending> m_pending;
    // The reads on their way, for each selection the latest.
    std::optional<Read> m_clipboardRead;
    std::optional<Read> m_primaryRead;
    quint64 m_lastReadId = 0;
    // The step of the paste that waits for its window (a look or the key), if any.
    std::optional<Scheduler::TaskId> m_waitTask;
    // The completion of the paste waiting for its content or its window.
    Completion m_waitingDone;
    Keystroke m_waitingKeystroke = Keystroke::controlV;
    std::optional<Scheduler::TaskId> m_restoreTask;
    // The content from before the first of the overlapping pastes: what the waiting paste or
    // the pending restore will put back.
    Saved m_saved;
    // The clipboard's change count right after the last write; a different count at restore
    // time means someone else has copied since. The same for PRIMARY.
    qint64 m_writtenChangeCount = -1;
    qint64 m_primaryWrittenChangeCount = -1;
    // Gone with the service: a read answering later finds no service to call.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
