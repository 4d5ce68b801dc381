#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The in-memory search texts of the clip history: one entry per clip id, held as the folded
// form of the clip's search text (lowercased, canonically composed (NFC), UTF-8), packed into
// large arena chunks. A search is a substring scan with vector instructions; for queries of 3
// bytes or more it first narrows the scan to the 4 KB blocks whose signature of byte
// triples holds the query's first triples, so most of the arena is never read. The result is
// exact either way: every candidate is compared byte by byte.
//
// Each entry also carries the clip's list-order key (pin, creation time), so a search can pick
// the first `limit` matches in list order without asking the database about every match. A
// search that need not count every match stops at the chunks whose newest entry comes after
// the matches it already holds.
//
// Memory: about 1.25 bytes per byte of folded text (text plus signatures) and about 50 bytes
// per entry (its slot and its place in the id table). Arena chunks come from the kernel in
// whole (huge) pages, and go back to it when they are dropped.
//
// Not thread-safe: the owner (ClipStore) guards every call with its state lock. A search only
// reads, so several searches may run at once under a shared lock.
class ClipSearchIndex {
    struct Chunk;

public:
    // List order: pinned first, then newer first, then higher id first. `createdAt` is any
    // value that orders like the stored time (ClipStore uses milliseconds since the epoch).
    struct OrderKey {
        bool isPinned = false;
        qint64 createdAt = 0;
    };

    ClipSearchIndex();
    ~ClipSearchIndex();
    ClipSearchIndex(ClipSearchIndex&&) noexcept;
    ClipSearchIndex& operator=(ClipSearchIndex&&) noexcept;
    ClipSearchIndex(const ClipSearchIndex&) = delete;
    ClipSearchIndex& operator=(const ClipSearchIndex&) = delete;

    // Folded form of a (lowercased) search text: lowercased again (idempotent), NFC, UTF-8.
    static QByteArray foldText(const QString& text);
    // Folded form of a query: white space and line breaks trimmed from both ends, then folded.
    static QByteArray foldQuery(const QString& query);
    // Fast road for the common case: appends the folded form of `utf8` and returns true when
    // it is valid UTF-8 whose scalars all lie below U+0300 (such text has no combining marks
    // and is already NFC); returns false and appends nothing for any other text. The result
    // equals foldText of the decoded text.
    static bool appendFoldedUtf8(QByteArray& out, QByteArrayView utf8);

    // Adds the entry of `id` or replaces its text and key.
    void set(qint64 id, QByteArrayView foldedText, OrderKey key);
    // Removes the entry of `id`; nothing when there is none.
    void remove(qint64 id);
    // Changes the pin of the entry of `id`; false when there is none.
    bool setPinned(qint64 id, bool isPinned);

    // Loading a fresh index fast: appends the entry of an id the index does not hold yet
    // without signing its blocks. A search finds the same before they are signed, reading
    // every chunk that holds unsigned text whole. signAppended() signs every entry appended
    // so far, the chunks spread over up to `threads` threads (the calling one included); the
    // index then equals one filled by set() in the same order.
    void appendUnsigned(qint64 id, QByteArrayView foldedText, OrderKey key);
    void signAppended(unsigned threads);
    // Signs whole entries appended by appendUnsigned, about `bytes` of text in each of the
    // first `threads` chunks that hold some (on as many threads, the calling one included),
    // and returns whether any is left unsigned. Searches need not wait for it: a search reads
    // a chunk that holds unsigned text whole, and finds the same as once it is signed. Lets an
    // owner that must not block its searches for long sign an installed index a piece at a
    // time under its lock.
    bool signSomeAppended(size_t bytes, unsigned threads);

    // The signing of one chunk that a load has filled: appends go to newer chunks from then on
    // and signing touches nothing but this chunk, so it may run on any thread while
    // appendUnsigned goes on. Runs at most once; must have ended before signAppended() or any
    // other call but appendUnsigned and takeFilledChunks. A chunk whose signing never ran is
    // signed by signAppended() or signSomeAppended().
    class ChunkSigning {
    public:
        void run();

    private:
        friend class ClipSearchIndex;
        explicit ChunkSigning(Chunk* chunk) : m_chunk(chunk) {}
        Chunk* m_chunk;
    };
    // Loading on several threads: `other`, filled by appendUnsigned alone, goes whole to the
    // end of this index, as if its entries had been appended here in its order (the chunk
    // that was last here keeps its room unused). False, and nothing changes, when this index
    // holds an id of `other` already. `other` is left empty.
    bool appendIndex(ClipSearchIndex&& other);

    // Called by the thread that appends: the chunks filled since the last call. Valid only
    // while nothing but appendUnsigned changes the index.
    std::vector<ChunkSigning> takeFilledChunks();

    // Visits every entry, chunk by chunk and in each chunk in the order it was placed there:
    // a fresh index that appendUnsigned() fills with them in this order finds the same.
    void forEachEntry(
        const std::function<void(qint64 id, QByteArrayView foldedText, OrderKey key)>& visit) const;

    bool contains(qint64 id) const;
    qsizetype size() const { return qsizetype(m_entryCount); }
    // The folded text of `id` (tests and diagnostics).
    std::optional<QByteArray> text(qint64 id) const;

    // Ids of the entries whose folded text contains `foldedQuery` as a byte substring (which,
    // on valid UTF-8, is a substring of scalars), the first `limit` of them in list order.
    // An empty query matches every entry. `matchCount`, when given, receives the number of
    // matching entries before the limit (then every chunk is scanned).
    std::vector<qint64> search(QByteArrayView foldedQuery, qsizetype limit,
                               qsizetype* matchCount = nullptr) const;

    // Bytes held by the arena chunks and tables.
    size_t memoryBytes() const;

private:
    struct Slot {
        uint32_t offset;
        uint32_t length : 31;
        uint32_t isPinned : 1;
        qint64 id;  // -1 once the entry was removed or replaced
        qint64 createdAt;
    };
    struct Location {
        uint32_t chunk;
        uint32_t slot;
    };
    class LocationTable;

    Chunk& chunkWithRoom(size_t bytes);
    Location place(qint64 id, QByteArrayView foldedText, OrderKey key);
    void markDead(const Location& location);
    void compact(uint32_t chunkIndex);

    std::vector<std::unique_ptr<Chunk>> m_chunks;
    // Chunks before this one were handed out by takeFilledChunks.
    size_t m_filledChunksTaken = 0;
    std::unique_ptr<LocationTable> m_locations;
    size_t m_entryCount = 0;
    // Sampled byte counts of the texts ever added; a search checks its needle's rarest bytes
    // first.
    std::array<uint64_t, 256> m_byteCounts{};
    uint64_t m_sampledBytes = 0;  // the sum of m_byteCounts
};
