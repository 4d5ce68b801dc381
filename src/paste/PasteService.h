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
#include <optional>

// Puts a clip on the clipboard and pastes it into the window the user came from: brings that
// window back to the front, sends the paste keystroke of that window's class (PasteKeystrokes:
// Ctrl+V, a terminal's Ctrl+Shift+V or Shift+Insert) once it is there, and, when asked to, puts
// the clipboard's previous content back one second later.
//
// A window that pastes with Shift+Insert pastes the PRIMARY selection: the clip then goes on
// PRIMARY too, and PRIMARY's previous content comes back with the clipboard's (PRIMARY is
// emptied when nothing was selected before). Where the desktop has no PRIMARY, such a window
// gets no key and the paste ends as writtenOnly.
//
// Every clipboard write carries the program's internal marker, so the clipboard watcher never
// records these writes (nor the restore) as new copies.
//
// One paste at a time: a paste started while an earlier one still waits for its window, or
// while its restore is pending, cancels that step. The earlier paste then ends as writtenOnly
// (if it had not sent its key yet), and the user's original clipboard, saved by the first of
// the overlapping pastes, is the one put back after the last of them. A restore never
// overwrites a clipboard (or PRIMARY) that someone else changed after the paste.
//
// Main thread only. The clipboard, window system, input and scheduler are not owned and must
// outlive the service. Destroying the service cancels its waiting steps; a paste still waiting
// for its window then ends without calling its completion, and nothing is restored.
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
    // Asked once per paste whether to put the previous content back (always true at creation).
    void setShouldRestorePasteboard(std::function<bool()> provider);
    // Asked for the user placeholders (name -> value) when a text to paste holds "{" (the
    // empty map at creation).
    void setCustomPlaceholders(std::function<QMap<QString, QString>()> provider);

    // Pastes `item` into `target` (none: into whatever window has the focus now).
    //
    // A text holding "{" has its simple placeholders expanded first ({zwischenablage} is the
    // clipboard text from before the paste); when that changes the text, its RTF form is
    // dropped. The clip is written (plain text only when `asPlainText`), then the paste
    // keystroke of the target's class (without a target: of the front window's) is sent, with a
    // target only once the target is the front window; no key goes to any other window.
    // `onDone` learns the outcome exactly once, possibly before paste() returns.
    void paste(const ClipItem& item, bool asPlainText, std::optional<Target> target,
               Completion onDone = {});

    // Replaces the clipboard by `item` in the program's clipboard format, marked:
    // text and colour as plain text; rich text also as RTF unless `asPlainText`; a link as plain
    // text and as a one-line text/uri-list; an image as PNG (also when `asPlainText`); files
    // as a text/uri-list of file URLs. A field the item lacks is left out, which can leave
    // only the marker. Returns whether the clipboard now holds the marked write. A pending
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

    void waitForFrontmostThenPaste(Target target, int retriesLeft);
    void sendToTarget(Target target);
    // Ends the paste that is waiting for its window.
    void finishWaitingPaste(PasteOutcome outcome);
    void restoreAfterDelay(Saved saved);
    // Writes `item` as write() does to `selection`; returns whether it holds the marked write.
    static bool writeTo(Clipboard& selection, const ClipItem& item, bool asPlainText);
    // Cancels the waiting step and the pending restore of an earlier paste; returns that
    // paste's completion when it had not ended yet.
    Completion cancelEarlierPaste();

    Clipboard& m_clipboard;
    WindowSystem& m_windowSystem;
    SyntheticInput& m_input;
    Scheduler& m_scheduler;
    Clock m_clock;
    std::function<void()> m_onPasteWithoutPermission;
    std::function<bool()> m_shouldRestorePasteboard;
    std::function<QMap<QString, QString>()> m_customPlaceholders;

    // The step of the paste that waits for its window (a look or the key), if any.
    std::optional<Scheduler::TaskId> m_waitTask;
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
};
