/*
 * Holds captured clips in order until the insert has stored them, trying one at a time from the
 * front. With a writer, each try is a Flight that runs in the background and lands on the main
 * thread; without one, a loop inserts right here. Both ways end in settleFront(), which removes
 * the clip and goes on, or keeps it and schedules a retry after a failure that may pass. Repeated
 * failures, or a clip dropped for lack of room, switch on the failing state that the owner hears
 * of through failingChanged. Apart from the Flight, whose state a mutex guards, the queue's own
 * members are touched on the main thread only.
 */
#include "CaptureSaveQueue.h"

#include <AppLanguage.h>
#include <DatabaseError.h>
#include <Scheduler.h>
#include <TaskRunner.h>
#include <TavrinError.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

// What a waiting clip holds in memory, roughly.
qint64 heldBytes(const ClipItem& item) {
    // Text counts by its UTF-16 units: 1000 characters of plain text add 2000 bytes. Small fields
    // are left out, as the sum only serves the byte limit.
    qint64 bytes = 0;
    for (const auto& text : {item.plainText, item.ocrText, item.customTitle}) {
        if (text) bytes += text->size() * qint64(sizeof(QChar));
    }
    for (const auto& data : {item.rtfData, item.imageData, item.thumbnailData}) {
        if (data) bytes += data->size();
    }
    for (const QString& path : item.fileURLs) bytes += path.size() * qint64(sizeof(QChar));
    return bytes;
}

}  // namespace

// One try of the front clip, shared by the main thread and the writer. Both hold it by shared_ptr,
// so it outlives whichever side lets go first. It carries its own copy of the clip, because the
// queue keeps the original for a retry.
struct CaptureSaveQueue::Flight {
    // waiting -> running -> finished on the writer; waiting -> claimed when the main thread
    // ends the try before the writer started it.
    enum class State { waiting, running, finished, claimed };

    explicit Flight(ClipItem clip) : item(std::move(clip)) {}

    const ClipItem item;
    std::mutex mutex;
    std::condition_variable finished;
    // Guarded by mutex; outcome is written once, before state becomes finished.
    State state = State::waiting;
    Outcome outcome;
};

CaptureSaveQueue::CaptureSaveQueue(Scheduler& scheduler, Insert insert, Callbacks callbacks,
                                   TaskRunner* writer)
    : m_scheduler(scheduler),
      m_insert(std::move(insert)),
      m_callbacks(std::move(callbacks)),
      m_writer(writer),
      m_self(std::make_shared<CaptureSaveQueue*>(this)) {}

CaptureSaveQueue::~CaptureSaveQueue() {
    // The scheduled task captures this, so it must not fire after the destructor.
    if (m_retryTask != 0) m_scheduler.cancel(m_retryTask);
    // The try may still use what the insert refers to; the owner frees that after the queue.
    if (m_flight) takeFlight();
}

// Decides whether a failed clip stays. A statement error or an exception from outside the database
// is put down to the clip itself, which is given up so that it does not block those behind it. The
// other causes, such as a lock or a full disk, can pass.
bool CaptureSaveQueue::isWorthRetrying(const std::exception& error) {
    const auto* databaseError = dynamic_cast<const DatabaseError*>(&error);
    return databaseError && databaseError->cause() != DatabaseError::Cause::statement;
}

QString CaptureSaveQueue::describe(const std::exception& error) {
    const auto* databaseError = dynamic_cast<const DatabaseError*>(&error);
    if (!databaseError) {
        if (const auto* tavrinError = dynamic_cast<const TavrinError*>(&error))
            return tavrinError->description();
        return QString::fromUtf8(error.what());
    }
    QString sentence;
    switch (databaseError->cause()) {
    case DatabaseError::Cause::busy:
        sentence = localized(QStringLiteral("Ein anderes Programm sperrt die Datenbank."));
        break;
    case DatabaseError::Cause::readOnly:
        sentence = localized(QStringLiteral("Die Datenbank ist schreibgeschützt."));
        break;
    case DatabaseError::Cause::full:
        sentence = localized(QStringLiteral("Der Datenträger ist voll."));
        break;
    case DatabaseError::Cause::inaccessible:
        sentence = localized(QStringLiteral("Auf die Datenbankdatei kann nicht zugegriffen werden."));
        break;
    case DatabaseError::Cause::corrupt:
        sentence = localized(QStringLiteral("Die Datenbankdatei ist beschädigt."));
        break;
    case DatabaseError::Cause::statement:
        return databaseError->description();
    }
    // The database's own message follows in brackets, so a full disk with the message "x" reads
    // "Der Datenträger ist voll. (x)". noteFailure() compares this whole text, so a new message
    // alone counts as a change.
    return sentence + QStringLiteral(" (") + databaseError->message() + QLatin1Char(')');
}

void CaptureSaveQueue::add(ClipItem item, WhenStored whenStored) {
    Pending pending;
    // Measured before the move below empties the item, and kept with the clip so that exactly the
    // same amount is subtracted when it leaves.
    pending.bytes = heldBytes(item);
    pending.item = std::move(item);
    pending.whenStored = std::move(whenStored);
    m_pendingBytes += pending.bytes;
    m_pending.push_back(std::move(pending));
    dropOldestBeyondBounds();

    // A follow-up of a stored clip captured again, or a try on the writer: the clip is taken
    // when that ends.
    if (m_saving || m_flight) return;
    if (m_retryTask == 0) {
        saveWaiting();
        return;
    }
    // Someone is copying: try again soon rather than after a long pause. Bringing the retry
    // forward only when it is further away keeps a stream of copies from putting it off.
    if (m_retryDelay > kRetryDelays.front()) {
        m_scheduler.cancel(m_retryTask);
        m_retryTask = 0;
        m_retryDelay = kRetryDelays.front();
        m_retryTask = m_scheduler.schedule(m_retryDelay, [this] {
            // Cleared before the try, since a failure in it stores the id of the next retry here;
            // 0 means that none is scheduled.
            m_retryTask = 0;
            saveWaiting();
        });
    }
}

// Turns an exception into a value, so that a failure on the writer can travel to the main thread
// and be judged there. It touches no member of the queue and can therefore run on either thread.
CaptureSaveQueue::Outcome CaptureSaveQueue::tryInsert(const Insert& insert, const ClipItem& item) {
    Outcome outcome;
    try {
        outcome.stored = insert(item);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

void CaptureSaveQueue::saveWaiting() {
    if (m_writer) {
        startFlight();
    } else {
        saveWaitingHere();
    }
}

void CaptureSaveQueue::saveWaitingHere() {
    // settleFront() runs callbacks that may call add(). The flag makes add() only append then, and
    // this loop picks the new clip up instead of a nested one.
    m_saving = true;
    while (!m_pending.empty() && settleFront(tryInsert(m_insert, m_pending.front().item))) {
    }
    m_saving = false;
}

void CaptureSaveQueue::startFlight() {
    if (m_pending.empty()) return;
    auto flight = std::make_shared<Flight>(m_pending.front().item);
    m_flight = flight;
    std::weak_ptr<CaptureSaveQueue*> self = m_self;
    TaskRunner* writer = m_writer;
    // The task captures copies and a weak reference instead of this, because it may still be
    // waiting when the queue is gone.
    m_writer->runInBackground([flight, self, writer, insert = m_insert] {
        {
            const std::lock_guard lock(flight->mutex);
            // Claimed by takeFlight() in the meantime: the main thread has taken the clip back,
            // and inserting it here too could store it twice.
            if (flight->state != Flight::State::waiting) return;
            flight->state = Flight::State::running;
        }
        Outcome outcome = tryInsert(insert, flight->item);
        {
            const std::lock_guard lock(flight->mutex);
            flight->outcome = std::move(outcome);
            flight->state = Flight::State::finished;
        }
        flight->finished.notify_all();
        // The queue goes on the main thread, so asking there whether it still exists is safe.
        writer->runOnMain([flight, self] {
            if (const auto queue = self.lock()) (*queue)->landFlight(flight);
        });
    });
}

void CaptureSaveQueue::landFlight(const std::shared_ptr<Flight>& flight) {
    if (m_flight != flight) return;  // ended from the main thread meanwhile
    m_flight.reset();
    // m_flight is already empty, so only this flag keeps an add() from a callback from starting a
    // flight for the same front clip as the startFlight() below.
    m_saving = true;
    const bool next = settleFront(flight->outcome);
    m_saving = false;
    if (next) startFlight();
}

// Ends the current try from the main thread. Nothing comes back when the writer had not begun; the
// clip is then still unwritten. Otherwise this blocks until the insert is through and returns its
// outcome, which the caller must settle or drop, because landFlight() will ignore this flight.
std::optional<CaptureSaveQueue::Outcome> CaptureSaveQueue::takeFlight() {
    const std::shared_ptr<Flight> flight = std::move(m_flight);
    m_flight.reset();
    std::unique_lock lock(flight->mutex);
    if (flight->state == Flight::State::waiting) {
        flight->state = Flight::State::claimed;
        return std::nullopt;
    }
    flight->finished.wait(lock, [&] { return flight->state == Flight::State::finished; });
    return flight->outcome;
}

// Applies a try's outcome to the front clip, so the front must still be the clip that was tried.
// Returns true when the clip has left the queue and the next may follow, false when it stays in
// front and a retry is scheduled.
bool CaptureSaveQueue::settleFront(const Outcome& outcome) {
    if (outcome.error) {
        try {
            std::rethrow_exception(outcome.error);
        } catch (const std::exception& error) {
            const QString description = describe(error);
            if (isWorthRetrying(error)) {
                noteFailure(description);
                scheduleRetry();
                return false;
            }
            writeDiagnostic(QStringLiteral("Tavrin: Insert fehlgeschlagen: ") + description);
            m_pendingBytes -= m_pending.front().bytes;
            m_pending.pop_front();
            return true;
        }
    }
    // Taken out before any callback runs, as a callback may add to the queue or discard it.
    Pending done = std::move(m_pending.front());
    m_pending.pop_front();
    m_pendingBytes -= done.bytes;
    noteStored();
    if (done.whenStored) done.whenStored(*outcome.stored);
    return true;
}

void CaptureSaveQueue::noteFailure(const QString& description) {
    ++m_failuresInARow;
    if (m_failuresInARow == 1) {
        writeDiagnostic(QStringLiteral("Tavrin: Insert fehlgeschlagen: ") + description +
                        QStringLiteral(" – neuer Versuch folgt"));
    }
    // Compared before it is overwritten. While failing, a cause that turns from busy to full tells
    // the owner again, so that the text shown stays current; the same text twice does not.
    const bool descriptionChanged = description != m_lastFailure;
    m_lastFailure = description;
    if (!m_failing && m_failuresInARow >= kFailuresBeforeWarning) {
        enterFailing();
    } else if (m_failing && descriptionChanged && m_callbacks.failingChanged) {
        m_callbacks.failingChanged();
    }
}

void CaptureSaveQueue::enterFailing() {
    m_failing = true;
    writeDiagnostic(QStringLiteral("Tavrin: Verlauf kann nicht gespeichert werden, %1 Kopie(n) "
                                   "warten: %2")
                        .arg(m_pending.size())
                        .arg(m_lastFailure));
    if (m_callbacks.failingChanged) m_callbacks.failingChanged();
}

void CaptureSaveQueue::noteStored() {
    m_failuresInARow = 0;
    // The next failure starts again with the shortest pause.
    m_retryStep = 0;
    if (!m_failing) return;
    m_failing = false;
    m_lastFailure.clear();
    writeDiagnostic(QStringLiteral("Tavrin: Verlauf wird wieder gespeichert"));
    if (m_callbacks.failingChanged) m_callbacks.failingChanged();
}

void CaptureSaveQueue::scheduleRetry() {
    // The step is capped at the last entry: with three delays, the fourth and later failures in a
    // row all wait for the third.
    m_retryDelay = kRetryDelays[std::min(m_retryStep, kRetryDelays.size() - 1)];
    ++m_retryStep;
    m_retryTask = m_scheduler.schedule(m_retryDelay, [this] {
        m_retryTask = 0;
        saveWaiting();
    });
}

void CaptureSaveQueue::dropOldestBeyondBounds() {
    bool dropped = false;
    // The clip being written stays: its outcome is taken as the front clip's.
    const size_t oldest = m_flight ? 1 : 0;
    // The newest clip is kept even if it alone exceeds the byte limit. With A on the writer and B
    // and C waiting over the limit, B goes and the loop stops at A and C; without a flight, it can
    // go on until only C is left.
    while (m_pending.size() > oldest + 1 && (m_pending.size() > size_t(kMaxPendingClips) ||
                                             m_pendingBytes > kMaxPendingBytes)) {
        const auto victim = m_pending.begin() + std::ptrdiff_t(oldest);
        m_pendingBytes -= victim->bytes;
        m_pending.erase(victim);
        dropped = true;
        writeDiagnostic(QStringLiteral("Tavrin: Kopie verworfen, zu viele warten: ") +
                        m_lastFailure);
    }
    // A clip is lost: the user must know that the history is not being saved.
    if (dropped && !m_failing) enterFailing();
}

void CaptureSaveQueue::discard() {
    // Waits for a running insert, whose result is dropped; a clip already stored by it is not
    // removed here.
    if (m_flight) takeFlight();
    if (m_retryTask != 0) {
        m_scheduler.cancel(m_retryTask);
        m_retryTask = 0;
    }
    m_pending.clear();
    m_pendingBytes = 0;
    m_failuresInARow = 0;
    m_retryStep = 0;
    const bool wasFailing = m_failing;
    m_failing = false;
    m_lastFailure.clear();
    // Called last, so that the owner finds the queue empty and no longer failing.
    if (wasFailing && m_callbacks.failingChanged) m_callbacks.failingChanged();
}

// Makes a last attempt at all waiting clips on the calling thread, without pauses, and returns how
// many remain unsaved.
int CaptureSaveQueue::saveRemainingNow() {
    if (m_retryTask != 0) {
        m_scheduler.cancel(m_retryTask);
        m_retryTask = 0;
    }
    // A try that ran on the writer counts as the front clip's; one not started runs here.
    std::optional<Outcome> ran = m_flight ? takeFlight() : std::nullopt;
    while (!m_pending.empty()) {
        // The outcome of the flight is used once, for the first clip; the exchange empties ran, so
        // later clips are inserted here.
        const Outcome outcome = ran ? *std::exchange(ran, std::nullopt)
                                    : tryInsert(m_insert, m_pending.front().item);
        if (outcome.error) {
            try {
                std::rethrow_exception(outcome.error);
            } catch (const std::exception& error) {
                if (isWorthRetrying(error)) {
                    m_lastFailure = describe(error);
                    // The same cause would most likely stop the rest too. The clip stays and is
                    // counted: of three clips, with the first stored and the second meeting a
                    // locked database, two are reported lost.
                    break;
                }
                writeDiagnostic(QStringLiteral("Tavrin: Insert fehlgeschlagen: ") +
                                describe(error));
            }
        }
        // Reached by stored clips and by those refused for good, so the latter are logged above
        // but not counted as lost.
        m_pendingBytes -= m_pending.front().bytes;
        m_pending.pop_front();
    }
    const int lost = pendingCount();
    if (lost > 0) {
        writeDiagnostic(QStringLiteral("Tavrin: %1 Kopie(n) nicht gespeichert: %2")
                            .arg(lost)
                            .arg(m_lastFailure));
    }
    return lost;
}

void CaptureSaveQueue::writeDiagnostic(const QString& line) const {
    if (m_callbacks.writeDiagnostic) m_callbacks.writeDiagnostic(line);
}
