#pragma once

#include <ClipItem.h>

#include <QString>
#include <array>
#include <chrono>
#include <deque>
#include <optional>
#include <exception>
#include <functional>
#include <memory>

class Scheduler;
class TaskRunner;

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
// Without a writer every try runs on the calling thread, on the store's own terms: a lock held
// by another program delays it by at most the connection's busy timeout. With a writer each try
// runs on the writer's background thread, one clip at a time, and its outcome is taken on the
// main thread; add() then returns before the clip is stored, and the follow-up runs later.
//
// Main thread only. The scheduler and the writer must outlive the queue; the waiting retry is
// cancelled when the queue goes, and a try in progress on the writer is waited for.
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

    // `writer`, when given, runs the tries (see above); `insert` must then be safe to call from
    // its background thread.
    CaptureSaveQueue(Scheduler& scheduler, Insert insert, Callbacks callbacks,
                     TaskRunner* writer = nullptr);
    ~CaptureSaveQueue();
    CaptureSaveQueue(const CaptureSaveQueue&) = delete;
    CaptureSaveQueue& operator=(const CaptureSaveQueue&) = delete;

    // Stores `item` now when no clip waits, else queues it behind the waiting ones and brings a
    // pause longer than kRetryDelays[0] forward to that. `whenStored` runs after the clip is
    // stored, now or on a later try; never for a dropped clip.
    void add(ClipItem item, WhenStored whenStored = {});

    // Clips captured but not stored yet, the one being written included.
    int pendingCount() const { return static_cast<int>(m_pending.size()); }
    // True while the history cannot be saved.
    bool isFailing() const { return m_failing; }
    // What went wrong, in the user's words; empty while not failing.
    QString failureDescription() const { return m_failing ? m_lastFailure : QString(); }

    // Drops every waiting clip unsaved and cancels the retry; the history no longer counts as
    // unsavable (failingChanged runs when it did). For the full erase: nothing captured before
    // it may be written after it, so a try already running on the writer is waited for.
    void discard();

    // One last try for the waiting clips, in order, stopping at the first failure, without
    // their follow-ups: for the end of the program. Runs on the calling thread, after waiting
    // for a try already running on the writer. Writes a line for the clips that stay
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

    // The outcome of one try: the stored clip, or what the store threw.
    struct Outcome {
        std::optional<ClipItem> stored;
        std::exception_ptr error;
    };
    // A try handed to the writer; shared with its background task.
    struct Flight;

    void saveWaiting();
    void saveWaitingHere();
    void startFlight();
    void landFlight(const std::shared_ptr<Flight>& flight);
    // Ends the try in flight from the main thread: takes its outcome once it ran, or claims it
    // when it has not started (none then, and the writer leaves it alone).
    std::optional<Outcome> takeFlight();
    static Outcome tryInsert(const Insert& insert, const ClipItem& item);
    // Applies the outcome of the try of the front clip; true when the next clip may be tried.
    bool settleFront(const Outcome& outcome);
    void noteFailure(const QString& description);
    void noteStored();
    void scheduleRetry();
    void enterFailing();
    void dropOldestBeyondBounds();
    void writeDiagnostic(const QString& line) const;

    Scheduler& m_scheduler;
    Insert m_insert;
    Callbacks m_callbacks;
    TaskRunner* m_writer;
    // The try of the front clip running on the writer, null for none.
    std::shared_ptr<Flight> m_flight;
    // Tells a landing posted to the main thread whether the queue still exists.
    std::shared_ptr<CaptureSaveQueue*> m_self;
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
