#pragma once

#include "AIError.h"
#include "CancellationToken.h"

#include <QObject>
#include <QString>

#include <memory>
#include <utility>

class TextPieceStream;

// The producing end of a TextPieceStream. A cheap handle: copies share one end, and any of them
// may be used from any thread. Pieces keep the order in which they were handed in.
//
// The stream ends with the first finish() or fail(); everything handed in afterwards is
// dropped. When the consumer cancels or destroys the stream, yield() starts returning false and
// the token's handlers run: the producer stops its work then and need not end the stream. When
// the last copy goes without ending a stream that is still wanted, the consumer is told
// `AIError::cancelled()`, so an answer cut off by a vanished producer never looks complete.
class TextPieceProducer {
public:
    // A handle bound to no stream: it counts as cancelled and drops everything.
    TextPieceProducer() = default;

    // Hands in the next piece (an empty one included). False when nobody wants more: the
    // stream was cancelled, destroyed or ended, and the piece is dropped.
    bool yield(QString piece) const;
    // Ends the stream normally after the pieces handed in before.
    void finish() const;
    // Ends the stream with `error` after the pieces handed in before.
    void fail(const AIError& error) const;

    // True once the consumer cancelled or destroyed the stream (or it ended).
    bool isCancelled() const;
    // The token shared with the consumer; pass it on to work that should stop with the stream.
    std::shared_ptr<CancellationToken> cancellationToken() const;

private:
    friend class TextPieceStream;
    struct Link;
    explicit TextPieceProducer(std::shared_ptr<Link> link) : m_link(std::move(link)) {}

    std::shared_ptr<Link> m_link;
};

// The one stream of text pieces between a language-model provider and its consumer: ordered and
// unbounded, so a fast producer is never held back by a slow consumer. It lives on the thread
// that made it (the main thread) and emits there, in order: `piece` for every piece, then at
// most one of `finished` or `failed`. Pieces are emitted one by one as they arrive, in runs of
// at most kDeliverySliceMs: between two runs the thread's other events are handled, so a
// producer faster than the consumer never holds the thread. Only while kJoinedAbove events
// wait (a consumer far behind, its thread busy elsewhere) is a new piece joined to the last
// waiting one, so that what waits takes no more memory than its text; the text is the same.
//
// Cancelling or destroying the stream cancels the token shared with the producer, drops what is
// still queued and ends the stream without an error: neither `finished` nor `failed` follows, so
// a cancelled answer is never mistaken for a complete one. Slots must not delete the stream
// directly while it emits; deleteLater() or letting the owner go after the emission is fine.
class TextPieceStream : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kDeliverySliceMs = 8;
    static constexpr std::size_t kJoinedAbove = 4096;

    // A new stream on the calling thread and the producing end of it.
    static std::pair<std::unique_ptr<TextPieceStream>, TextPieceProducer> create();
    // A stream that ends with `error` as soon as control returns to the event loop.
    static std::unique_ptr<TextPieceStream> failing(const AIError& error);

    ~TextPieceStream() override;

    // Stops the producer and ends the stream without an error. Idempotent.
    void cancel();
    bool isCancelled() const;
    // True once `finished` or `failed` was emitted, or the stream was cancelled.
    bool isEnded() const { return m_ended; }

signals:
    void piece(const QString& text);
    void finished();
    void failed(const AIError& error);

private:
    friend class TextPieceProducer;
    struct State;
    explicit TextPieceStream(std::shared_ptr<State> state);
    // Emits what is queued; runs on the stream's thread in a queued call.
    void deliver();

    std::shared_ptr<State> m_state;
    bool m_ended = false;
};
