#pragma once

#include <ClipItem.h>

#include <QString>
#include <array>
#include <chrono>
#include <deque>
#include <exception>
#include <functional>

class Scheduler;

// Stores captured clips in the order they were captured. A clip the database refuses for a
// reason of its own (locked by another program, read-only, full, unreadable) stays in memory
// and is tried again, first after kRetryDelays[0] and then after ever longer pauses up to the
// last delay, for as long as the program runs. Clips captured meanwhile wait behind it, so the
// history gets them in capture order and the store's de-duplication sees them as it would
// have. A clip refused for a reason of the clip itself (a constraint, a value the database
// cannot take, a sealing failure) is dropped with a diagnostic line; the next one goes on.
//
// After kFailuresBeforeWarning failed tries in a row the history counts as unsavable
// (isFailing(), with the latest failure's description) until a clip is stored again. Memory
// is bounded: beyond kMaxPendingClips clips or kMaxPendingBytes of content the oldest waiting
// clip is dropped, which also makes the history count as unsavable.
//
// Every try runs on the calling thread, on the store's own terms: a lock held by another
// program delays it by at most the connection's busy timeout.
//
// Main thread only. The scheduler must outlive the queue; the waiting retry is cancelled when
// the queue goes.
class CaptureSaveQueue {
public:
    // Stores one clip and returns it as stored; throws what the store throws.
    using Insert = std::function<ClipItem(const ClipItem&)>;
    // Runs once the clip is stored, with the stored clip.
    using WhenStored = std::function<void(const ClipItem& stored)>;

    struct Callbacks {
        // isFailing() or failureDescription() changed.
        std::function<void()> failingChanged;
        // Receives the diagnostic lines ("Tavrin: ..."); none are written when empty.
        std::function<void(const QString& line)> writeDiagnostic;
    };

    // Pauses before the second, third, ... try; the last one repeats.
    static constexpr std::array<std::chrono::milliseconds, 7> kRetryDelays = {
        std::chrono::milliseconds(500),    std::chrono::milliseconds(1'000),
        std::chrono::milliseconds(2'000),  std::chrono::milliseconds(4'000),
        std::chrono::milliseconds(8'000),  std::chrono::milliseconds(15'000),
        std::chrono::milliseconds(30'000)};
    static constexpr int kFailuresBeforeWarning = 5;
    static constexpr int kMaxPendingClips = 100;
    static constexpr qint64 kMaxPendingBytes = 128 * 1024 * 1024;

    CaptureSaveQueue(Scheduler& scheduler, Insert insert, Callbacks callbacks);
    ~CaptureSaveQueue();
    CaptureSaveQueue(const CaptureSaveQueue&) = delete;
    CaptureSaveQueue& operator=(const CaptureSaveQueue&) = delete;

    // Stores `item` now when no clip waits, else queues it behind the waiting ones and brings a
    // pause longer than kRetryDelays[0] forward to that. `whenStored` runs after the clip is
    // stored, now or on a later try; never for a dropped clip.
    void add(ClipItem item, WhenStored whenStored = {});

    // Clips captured but not stored yet.
    int pendingCount() const { return static_cast<int>(m_pending.size()); }
    // True while the history cannot be saved.
    bool isFailing() const { return m_failing; }
    // What went wrong, in the user's words; empty while not failing.
    QString failureDescription() const { return m_failing ? m_lastFailure : QString(); }

    // Drops every waiting clip unsaved and cancels the retry; the history no longer counts as
    // unsavable (failingChanged runs when it did). For the full erase: nothing captured before
    // it may be written after it.
    void discard();

    // One last try for the waiting clips, in order, stopping at the first failure, without
    // their follow-ups: for the end of the program. Writes a line for the clips that stay
    // unsaved and returns their number.
    int saveRemainingNow();

    // True when a failure of `error` says nothing about the clip itself, so the same clip may
    // be stored once the database is usable again.
    static bool isWorthRetrying(const std::exception& error);
    // The failure in the user's words, with the database's own message when there is one.
    static QString describe(const std::exception& error);

private:
    struct Pending {
        ClipItem item;
        WhenStored whenStored;
        qint64 bytes = 0;
    };

    void saveWaiting();
    void noteFailure(const QString& description);
    void noteStored();
    void scheduleRetry();
    void enterFailing();
    void dropOldestBeyondBounds();
    void writeDiagnostic(const QString& line) const;

    Scheduler& m_scheduler;
    Insert m_insert;
    Callbacks m_callbacks;
    std::deque<Pending> m_pending;
    qint64 m_pendingBytes = 0;
    // The waiting retry, 0 for none, and the pause it was scheduled with.
    quint64 m_retryTask = 0;
    std::chrono::milliseconds m_retryDelay{0};
    // Index into kRetryDelays of the next pause.
    size_t m_retryStep = 0;
    int m_failuresInARow = 0;
    bool m_failing = false;
    bool m_saving = false;
    QString m_lastFailure;
};
