/*
 * Carries text pieces from a producer on any thread to the stream's own thread through a queue
 * guarded by a mutex. yield(), finish() and fail() go through State::push(), which queues an event
 * and posts a deliver() call if none is pending; deliver() takes the events out and emits them as
 * signals. Both ends share ownership of the State, so either may be destroyed first. The token
 * tells the producer that the consumer has given up.
 */
#include "TextPieceStream.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>

#include <deque>
#include <mutex>
#include <optional>

// What producer and consumer share. `consumer` is cleared under the mutex before the stream
// object goes, so a producer on another thread never posts to a destroyed object; a call posted
// before that is dropped by Qt together with the object.
struct TextPieceStream::State {
    enum class EventType { piece, finished, failed };
    struct Event {
        EventType type = EventType::piece;
        QString text;
        std::optional<AIError> error;
    };

    std::mutex mutex;
    std::deque<Event> queue;
    bool producerEnded = false;
    // True from the posting of a delivery until deliver() finds nothing left to emit, so a quick
    // burst of 100 pieces posts one call, not 100.
    bool deliveryScheduled = false;
    TextPieceStream* consumer = nullptr;
    const std::shared_ptr<CancellationToken> token = std::make_shared<CancellationToken>();

    bool push(Event event) {
        std::lock_guard lock(mutex);
        if (producerEnded || consumer == nullptr || token->isCancelled()) {
            return false;
        }
        // An end event closes the queue behind it and is never joined to a piece, so it is the
        // last one delivered.
        if (event.type != EventType::piece) {
            producerEnded = true;
        } else if (queue.size() >= TextPieceStream::kJoinedAbove &&
                   queue.back().type == EventType::piece) {
            // The consumer is far behind: what waits takes no more memory than its text.
            queue.back().text += event.text;
            // Nothing to post: a delivery is already under way for a queue that holds events.
            return true;
        }
        queue.push_back(std::move(event));
        if (!deliveryScheduled) {
            deliveryScheduled = true;
            postDelivery();
        }
        return true;
    }

    // Called with the mutex held, `consumer` set.
    void postDelivery() {
        TextPieceStream* target = consumer;
        QMetaObject::invokeMethod(
            target, [target] { target->deliver(); }, Qt::QueuedConnection);
    }

    bool wanted() {
        std::lock_guard lock(mutex);
        return !producerEnded && consumer != nullptr && !token->isCancelled();
    }
};

struct TextPieceProducer::Link {
    std::shared_ptr<TextPieceStream::State> state;

    // Runs when the last copy of the producer goes. The check and the push lock separately, but
    // push() tests again, so an end that comes in between stands.
    ~Link() {
        if (state->wanted()) {
            state->push({TextPieceStream::State::EventType::failed, QString(),
                         AIError::cancelled()});
        }
    }
};

bool TextPieceProducer::yield(QString piece) const {
    if (!m_link) {
        return false;
    }
    return m_link->state->push({TextPieceStream::State::EventType::piece, std::move(piece), {}});
}

void TextPieceProducer::finish() const {
    if (m_link) {
        m_link->state->push({TextPieceStream::State::EventType::finished, QString(), {}});
    }
}

void TextPieceProducer::fail(const AIError& error) const {
    if (m_link) {
        m_link->state->push({TextPieceStream::State::EventType::failed, QString(), error});
    }
}

bool TextPieceProducer::isCancelled() const {
    return !m_link || !m_link->state->wanted();
}

std::shared_ptr<CancellationToken> TextPieceProducer::cancellationToken() const {
    if (m_link) {
        return m_link->state->token;
    }
    // Without a stream the caller gets a token that is already cancelled, never null, so work
    // bound to it can stop at once.
    auto token = std::make_shared<CancellationToken>();
    token->cancel();
    return token;
}

std::pair<std::unique_ptr<TextPieceStream>, TextPieceProducer> TextPieceStream::create() {
    auto state = std::make_shared<State>();
    std::unique_ptr<TextPieceStream> stream(new TextPieceStream(state));
    // No lock is needed yet, as the producer that could reach the state is made only below.
    state->consumer = stream.get();
    auto link = std::make_shared<TextPieceProducer::Link>();
    link->state = state;
    return {std::move(stream), TextPieceProducer(std::move(link))};
}

std::unique_ptr<TextPieceStream> TextPieceStream::failing(const AIError& error) {
    auto [stream, producer] = create();
    // Only queues the event, so the caller can still connect to failed() before it is emitted. The
    // producer going at the end of this function adds nothing, because the stream has ended by
    // then.
    producer.fail(error);
    return std::move(stream);
}

TextPieceStream::TextPieceStream(std::shared_ptr<State> state) : m_state(std::move(state)) {}

TextPieceStream::~TextPieceStream() {
    bool producerEnded = false;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->consumer = nullptr;
        m_state->queue.clear();
        producerEnded = m_state->producerEnded;
    }
    // After finish() or fail() the token is left alone, even when events were still waiting in the
    // queue.
    if (!producerEnded) {
        m_state->token->cancel();
    }
}

void TextPieceStream::cancel() {
    if (m_ended) {
        return;
    }
    // Set first: a piece pushed between the clearing and the token's cancel stays queued, but
    // deliver() sees the flag and emits nothing.
    m_ended = true;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->queue.clear();
    }
    // Called with the mutex released, so a handler that runs inside it may ask the producer, which
    // locks the same non-recursive mutex.
    m_state->token->cancel();
}

bool TextPieceStream::isCancelled() const {
    return m_state->token->isCancelled();
}

void TextPieceStream::deliver() {
    // Turns null if a slot destroys the stream, so the loop can leave without touching a member
    // again.
    const QPointer<TextPieceStream> self(this);
    QElapsedTimer slice;
    slice.start();
    while (true) {
        State::Event event;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_ended || m_state->queue.empty()) {
                // Cleared under the lock that saw the queue empty: a later push() then posts a new
                // call, and no piece is left lying.
                m_state->deliveryScheduled = false;
                return;
            }
            if (slice.hasExpired(kDeliverySliceMs)) {
                // The rest in a later call: what else waits on this thread (input, a cancel,
                // painting) runs in between, however fast the producer is.
                m_state->postDelivery();
                return;
            }
            // Moved out so that the signal is emitted without the lock; a slot may call cancel(),
            // which takes it.
            event = std::move(m_state->queue.front());
            m_state->queue.pop_front();
        }
        switch (event.type) {
        case State::EventType::piece:
            emit piece(event.text);
            break;
        case State::EventType::finished:
            // Set before the signal, so a slot sees isEnded() as true and a cancel() from it does
            // nothing.
            m_ended = true;
            emit finished();
            break;
        case State::EventType::failed:
            m_ended = true;
            emit failed(*event.error);
            break;
        }
        if (self.isNull()) {
            return;
        }
    }
}
