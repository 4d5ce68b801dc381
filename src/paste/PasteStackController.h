#pragma once

#include <ClipItem.h>
#include <KeyWatcher.h>
#include <Scheduler.h>

#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

class PasteService;

// Pastes several clips one after another with the ordinary Ctrl+V in any application.
//
// start() puts the first clip on the clipboard and watches the keyboard; each paste keystroke
// the user types (PasteKeystrokes: Ctrl+V, a terminal's Ctrl+Shift+V or Shift+Insert; never
// with Alt or Super) moves to the next clip, which replaces the clipboard kWriteDelayAfterPaste
// later, once the front application has read the clipboard for the paste. Each clip also goes
// on the PRIMARY selection, which xterm-like terminals paste with Shift+Insert. The program
// never sends a key for the stack. After the last clip the stack ends by itself. The heads-up
// display's buttons go back, skip or cancel.
//
// Where the desktop lets no program watch keys, the stack still runs and the buttons still
// work; a paste keystroke then does not advance it (isWatchingKeys() tells).
//
// A delayed write belongs to the stack run and the position it was made for: it is dropped
// when, by the time it is due, the stack was cancelled or restarted or has moved to another
// clip, so a stale clip never replaces what the stack (or its end) left on the clipboard.
//
// Every change calls the change callback and then emits changed(). Main thread only. The
// service, key watcher and scheduler are not owned and must outlive the controller; destroying
// the controller stops the key watch and drops a pending write.
class PasteStackController : public QObject {
    Q_OBJECT

public:
    // How long after a counted paste keystroke the next clip is written.
    static constexpr std::chrono::milliseconds kWriteDelayAfterPaste{80};

    // `isTrusted` tells whether the program may work the desktop's input at all; without that
    // trust a stack is never started.
    PasteStackController(PasteService& pasteService, KeyWatcher& keyWatcher,
                         Scheduler& scheduler, std::function<bool()> isTrusted,
                         QObject* parent = nullptr);
    ~PasteStackController() override;

    PasteStackController(const PasteStackController&) = delete;
    PasteStackController& operator=(const PasteStackController&) = delete;

    // Called after every change of the stack, before changed() is emitted (none at creation).
    void setOnChange(std::function<void()> onChange);

    // The clips of the running stack in paste order; empty when no stack runs.
    const QList<ClipItem>& queue() const { return m_queue; }
    // Index in queue() of the clip now on the clipboard (or about to be written right after a
    // paste keystroke); 0 when no stack runs.
    qint64 position() const { return m_position; }
    // A stack runs: queue() not empty and position() inside it.
    bool isActive() const;
    // Clips not yet pasted, counting the current one; never below 0.
    qint64 remaining() const;
    // The clip the next paste keystroke pastes; none when no stack runs.
    std::optional<ClipItem> current() const;
    // Paste keystrokes are being watched for this stack.
    bool isWatchingKeys() const { return m_isWatchingKeys; }

    // Starts a stack with `clips`, replacing a running one. An empty list, or missing trust,
    // changes nothing and calls no callback. Otherwise resets (one change callback), writes the
    // first clip, watches the keyboard and calls the change callback again.
    void start(const QList<ClipItem>& clips);
    // Moves to the next clip and writes it: at once, or kWriteDelayAfterPaste later with
    // `afterPaste`. Past the last clip, or when no stack runs, the stack is cancelled.
    void advance(bool afterPaste);
    // The skip button: the next clip at once; at the last clip the stack ends and nothing more
    // is written.
    void skip();
    // The back button: the clip before the current one, written at once. At the first clip (or
    // with no stack) the stack is cancelled.
    void back();
    // Ends the stack and drops the rest. The clipboard (and PRIMARY) keep the clip last
    // written.
    void cancel();
    // Ends the key watch only; the queue and the position stay.
    void stop();
    // Starts watching the keyboard for paste keystrokes. When that is not possible the stack
    // stays usable by its buttons; the first such failure is reported on stderr.
    void installEventTap();
    // Counts `press` as a paste when PasteKeystrokes::isPasteKeyPress() says it pastes (Ctrl+V
    // with or without Shift, Shift+Insert) and then advances after the paste. Returns whether
    // it counted.
    bool handleKeyEvent(const KeyWatcher::KeyPress& press);

signals:
    void changed();

private:
    void writeNow(const ClipItem& clip);
    void writeLater(const ClipItem& clip);
    void dropPendingWrite();
    void notifyChange();

    PasteService& m_pasteService;
    KeyWatcher& m_keyWatcher;
    Scheduler& m_scheduler;
    std::function<bool()> m_isTrusted;
    std::function<void()> m_onChange;

    QList<ClipItem> m_queue;
    qint64 m_position = 0;
    // Changes with every start and cancel: names the stack run a delayed write belongs to.
    quint64 m_generation = 0;
    std::optional<Scheduler::TaskId> m_pendingWrite;
    bool m_isWatchingKeys = false;
    bool m_reportedWatchFailure = false;
};
