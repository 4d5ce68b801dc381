/*
 * Steps through a list of clips, putting one at a time on the clipboard and moving on by keystroke
 * or button. start() cancels what ran before, writes the first clip and then begins the key watch;
 * a paste key goes through handleKeyEvent() to advance(true), which schedules the next write,
 * while skip() and back() write at once. The queue, the position and the generation are the shared
 * state, and cancel() is where a run ends, whether by button, after the last clip or for a
 * restart.
 */
#include "PasteStackController.h"

#include "PasteKeystrokes.h"
#include "PasteService.h"

#include <algorithm>
#include <cstdio>

PasteStackController::PasteStackController(PasteService& pasteService, KeyWatcher& keyWatcher,
                                           Scheduler& scheduler,
                                           std::function<bool()> isTrusted, QObject* parent)
    : QObject(parent),
      m_pasteService(pasteService),
      m_keyWatcher(keyWatcher),
      m_scheduler(scheduler),
      m_isTrusted(std::move(isTrusted)) {}

// The key callback and the delayed write both capture `this`, so both are ended before the members
// go.
PasteStackController::~PasteStackController() {
    stop();
    dropPendingWrite();
}

void PasteStackController::setOnChange(std::function<void()> onChange) {
    m_onChange = std::move(onChange);
}

bool PasteStackController::isActive() const {
    return !m_queue.isEmpty() && m_position < m_queue.size();
}

// With 3 clips at position 1 this gives 2.
qint64 PasteStackController::remaining() const {
    return std::max<qint64>(0, m_queue.size() - m_position);
}

std::optional<ClipItem> PasteStackController::current() const {
    if (!isActive()) {
        return std::nullopt;
    }
    return m_queue.at(m_position);
}

void PasteStackController::start(const QList<ClipItem>& clips) {
    if (clips.isEmpty()) {
        return;
    }
    // Tested before cancel(), so a refused start leaves a running stack as it is; an unset
    // m_isTrusted counts as no trust.
    if (!m_isTrusted || !m_isTrusted()) {
        return;
    }
    // A running stack ends first, as if cancelled: its pending write must not land in the new run.
    cancel();

    m_queue = clips;
    m_position = 0;
    // A stack never pastes plain text.
    writeNow(m_queue.first());
    installEventTap();
    notifyChange();
}

void PasteStackController::advance(bool afterPaste) {
    if (!isActive()) {
        cancel();
        return;
    }
    ++m_position;
    if (m_position >= m_queue.size()) {
        // The last clip has been pasted.
        cancel();
        return;
    }
    const ClipItem clip = m_queue.at(m_position);
    if (afterPaste) {
        // Until the delay is over, listeners see the new position while the clipboard still holds
        // the clip being pasted.
        writeLater(clip);
        notifyChange();
    } else {
        writeNow(clip);
        notifyChange();
    }
}

void PasteStackController::skip() {
    if (isActive()) {
        advance(false);
    } else {
        cancel();
    }
}

void PasteStackController::back() {
    if (m_queue.isEmpty() || m_position < 1) {
        cancel();
        return;
    }
    // A write still pending for the position just left is not cancelled here; the position check
    // in writeLater() discards it. If a paste moved 0 to 1 and this goes back to 0, the task made
    // for 1 returns without writing.
    --m_position;
    writeNow(m_queue.at(m_position));
    notifyChange();
}

void PasteStackController::cancel() {
    stop();
    m_queue.clear();
    m_position = 0;
    ++m_generation;
    dropPendingWrite();
    notifyChange();
}

void PasteStackController::stop() {
    m_keyWatcher.stop();
    m_isWatchingKeys = false;
}

void PasteStackController::installEventTap() {
    const KeyWatcher::StartResult result =
        m_keyWatcher.start([this](const KeyWatcher::KeyPress& press) { handleKeyEvent(press); });
    m_isWatchingKeys = result == KeyWatcher::StartResult::watching;
    if (m_isWatchingKeys || m_reportedWatchFailure) {
        return;
    }
    // Set once and not cleared, so later runs of this controller stay quiet on stderr.
    m_reportedWatchFailure = true;
    const char* reason = result == KeyWatcher::StartResult::noDisplay
                             ? "kein Display erreichbar"
                             : "der Desktop erlaubt keine Tastenbeobachtung";
    std::fprintf(stderr,
                 "Tavrin: Einfügestapel: Strg+V wird nicht beobachtet (%s); "
                 "der Stapel geht nur mit seinen Knöpfen weiter\n",
                 reason);
}

bool PasteStackController::handleKeyEvent(const KeyWatcher::KeyPress& press) {
    if (!PasteKeystrokes::isPasteKeyPress(press.key, press.modifiers)) {
        return false;
    }
    // The key reaches the front application unchanged and pastes the clip now on the
    // clipboard (or PRIMARY); the next clip follows after the delay.
    advance(true);
    return true;
}

void PasteStackController::writeNow(const ClipItem& clip) {
    m_pasteService.writeWithPrimary(clip, false);
}

void PasteStackController::writeLater(const ClipItem& clip) {
    // Only the write for the newest position can still be wanted.
    dropPendingWrite();
    const quint64 generation = m_generation;
    const qint64 position = m_position;
    // The clip is copied into the task because cancel() may empty m_queue before it is due.
    m_pendingWrite = m_scheduler.schedule(kWriteDelayAfterPaste, [this, generation, position,
                                                                  clip] {
        // The task has fired, so its id is forgotten before dropPendingWrite() could try to cancel
        // it.
        m_pendingWrite.reset();
        if (generation != m_generation || position != m_position || !isActive()) {
            return;
        }
        writeNow(clip);
    });
}

void PasteStackController::dropPendingWrite() {
    if (m_pendingWrite) {
        m_scheduler.cancel(*m_pendingWrite);
        m_pendingWrite.reset();
    }
}

void PasteStackController::notifyChange() {
    if (m_onChange) {
        m_onChange();
    }
    emit changed();
}
