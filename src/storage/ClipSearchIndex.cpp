#include "ClipSearchIndex.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define TAVRIN_X86_64 1
#endif

namespace {

// Most entries are small; chunks of this size keep growth cheap (no reallocation of the
// whole arena) and let compaction work on a few megabytes at a time.
constexpr size_t kChunkCapacity = size_t(4) << 20;
// Vector loads may run this far past the last used byte of a chunk (one 64-byte load).
constexpr size_t kPadding = 128;
// Entries are separated by one NUL byte, so that a match never runs from one into the next
// unless the query itself holds NUL (checked against the slot bounds anyway).
constexpr char kSeparator = '\0';
// Every this many bytes of each entry are counted for the byte frequencies of the index.
constexpr size_t kSampleStride = 16;
// Arena bytes per signature block. A signature has 512 bits; a block of text holds about 120
// distinct byte triples, which set about a fifth of them. Triples rather than pairs: in text
// most pairs of common letters occur in most blocks, while a triple is rare enough to tell.
constexpr size_t kBlockSize = 128;
constexpr unsigned kSignatureBits = 512;

constexpr uint32_t kTripleHashFactor = 0x9E3779B1u;

unsigned tripleBit(const uint8_t* bytes) {
    const uint32_t triple = uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
    static_assert(kSignatureBits == 1u << 9);
    return (triple * kTripleHashFactor) >> (32 - 9);
}

// Lowercases eight ASCII bytes at once: adds 0x20 to each byte in 'A'..'Z'.
uint64_t lowercasedAscii8(uint64_t x) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t atLeastA = (x + kOnes * (0x80 - 'A')) & kOnes * 0x80;
    const uint64_t aboveZ = (x + kOnes * (0x80 - 'Z' - 1)) & kOnes * 0x80;
    return x | ((atLeastA & ~aboveZ) >> 2);
}

// Three needle positions whose bytes are checked together in each vector step before a full
// compare: the rarest byte, the rarest byte not next to it (neighbouring letters are strongly
// correlated: "sch", "qu"), and the next rarest. Positions may repeat for short needles.
struct NeedlePositions {
    size_t at[3] = {0, 0, 0};
};

NeedlePositions choosePositions(QByteArrayView needle, const uint64_t* byteCounts) {
    const size_t n = size_t(needle.size());
    auto count = [&](size_t i) { return byteCounts[uint8_t(needle[qsizetype(i)])]; };
    auto rarest = [&](auto&& allowed) {
        std::optional<size_t> best;
        for (size_t i = 0; i < n; ++i)
            if (allowed(i) && (!best || count(i) < count(*best))) best = i;
        return best;
    };
    NeedlePositions p;
    p.at[0] = *rarest([](size_t) { return true; });
    const size_t first = p.at[0];
    auto apart = rarest([&](size_t i) { return i + 1 < first || i > first + 1; });
    if (!apart) apart = rarest([&](size_t i) { return i != first; });
    p.at[1] = apart.value_or(first);
    const size_t second = p.at[1];
    p.at[2] = rarest([&](size_t i) { return i != first && i != second; }).value_or(second);
    return p;
}

template <typename OnMatch>
size_t processMask(uint64_t mask, size_t p, size_t width, const char* data,
                   QByteArrayView needle, OnMatch& onMatch) {
    const size_t n = size_t(needle.size());
    while (mask) {
        const size_t bit = size_t(__builtin_ctzll(mask));
        const size_t start = p + bit;
        if (std::memcmp(data + start, needle.data(), n) == 0) {
            const size_t resume = onMatch(start);
            if (resume >= p + width) return resume;
            mask &= ~((uint64_t(1) << (resume - p)) - 1);
        } else {
            mask &= mask - 1;
        }
    }
    return p + width;
}

// Calls `onMatch(start)` for every position where `needle` occurs in data[0, used); `onMatch`
// returns the position to go on from (greater than `start`). `data` must be readable for
// kPadding bytes past `used`.
template <typename OnMatch>
void scanScalar(const char* data, size_t used, QByteArrayView needle, NeedlePositions pos,
                OnMatch& onMatch) {
    const size_t n = size_t(needle.size());
    if (used < n) return;
    size_t p = 0;
    while (p <= used - n) {
        if (data[p + pos.at[0]] == needle[qsizetype(pos.at[0])] &&
            data[p + pos.at[1]] == needle[qsizetype(pos.at[1])] &&
            std::memcmp(data + p, needle.data(), n) == 0) {
            p = onMatch(p);
        } else {
            ++p;
        }
    }
}

#ifdef TAVRIN_X86_64

template <typename OnMatch>
void scanSse2(const char* data, size_t used, QByteArrayView needle, NeedlePositions pos,
              OnMatch& onMatch) {
    const size_t n = size_t(needle.size());
    if (used < n) return;
    const size_t last = used - n;  // last possible start
    __m128i wanted[3];
    for (int k = 0; k < 3; ++k) wanted[k] = _mm_set1_epi8(needle[qsizetype(pos.at[k])]);
    size_t p = 0;
    while (p <= last) {
        __m128i all = _mm_set1_epi8(char(0xff));
        for (int k = 0; k < 3; ++k) {
            const __m128i v =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + pos.at[k]));
            all = _mm_and_si128(all, _mm_cmpeq_epi8(v, wanted[k]));
        }
        uint64_t mask = uint32_t(_mm_movemask_epi8(all));
        if (last - p < 15) mask &= (uint64_t(1) << (last - p + 1)) - 1;
        p = mask ? processMask(mask, p, 16, data, needle, onMatch) : p + 16;
    }
}

template <typename OnMatch>
__attribute__((target("avx2"))) void scanAvx2(const char* data, size_t used,
                                              QByteArrayView needle, NeedlePositions pos,
                                              OnMatch& onMatch) {
    const size_t n = size_t(needle.size());
    if (used < n) return;
    const size_t last = used - n;
    const __m256i w0 = _mm256_set1_epi8(needle[qsizetype(pos.at[0])]);
    const __m256i w1 = _mm256_set1_epi8(needle[qsizetype(pos.at[1])]);
    const __m256i w2 = _mm256_set1_epi8(needle[qsizetype(pos.at[2])]);
    const char* d0 = data + pos.at[0];
    const char* d1 = data + pos.at[1];
    const char* d2 = data + pos.at[2];
    size_t p = 0;
    while (p <= last) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d0 + p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d1 + p));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d2 + p));
        const __m256i all = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, w0), _mm256_cmpeq_epi8(b, w1)),
            _mm256_cmpeq_epi8(c, w2));
        uint64_t mask = uint32_t(_mm256_movemask_epi8(all));
        if (!mask) {
            p += 32;
            continue;
        }
        if (last - p < 31) mask &= (uint64_t(1) << (last - p + 1)) - 1;
        p = processMask(mask, p, 32, data, needle, onMatch);
    }
}

template <typename OnMatch>
__attribute__((target("avx512f,avx512bw"))) void scanAvx512(const char* data, size_t used,
                                                           QByteArrayView needle,
                                                           NeedlePositions pos,
                                                           OnMatch& onMatch) {
    const size_t n = size_t(needle.size());
    if (used < n) return;
    const size_t last = used - n;
    const __m512i w0 = _mm512_set1_epi8(needle[qsizetype(pos.at[0])]);
    const __m512i w1 = _mm512_set1_epi8(needle[qsizetype(pos.at[1])]);
    const __m512i w2 = _mm512_set1_epi8(needle[qsizetype(pos.at[2])]);
    const char* d0 = data + pos.at[0];
    const char* d1 = data + pos.at[1];
    const char* d2 = data + pos.at[2];
    size_t p = 0;
    while (p <= last) {
        uint64_t mask = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(d0 + p), w0);
        mask &= _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(d1 + p), w1);
        mask &= _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(d2 + p), w2);
        if (!mask) {
            p += 64;
            continue;
        }
        if (last - p < 63) mask &= (uint64_t(1) << (last - p + 1)) - 1;
        p = processMask(mask, p, 64, data, needle, onMatch);
    }
}

bool hasAvx512() {
    static const bool available =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return available;
}

bool hasAvx2() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

#endif

template <typename OnMatch>
void scan(const char* data, size_t used, QByteArrayView needle, NeedlePositions positions,
          OnMatch& onMatch) {
    if (needle.size() == 1) {
        const char* p = data;
        const char* end = data + used;
        while (p < end) {
            const void* hit = std::memchr(p, needle[0], size_t(end - p));
            if (!hit) return;
            p = data + onMatch(size_t(static_cast<const char*>(hit) - data));
        }
        return;
    }
#ifdef TAVRIN_X86_64
    if (hasAvx512())
        scanAvx512(data, used, needle, positions, onMatch);
    else if (hasAvx2())
        scanAvx2(data, used, needle, positions, onMatch);
    else
        scanSse2(data, used, needle, positions, onMatch);
#else
    scanScalar(data, used, needle, positions, onMatch);
#endif
}

struct Hit {
    bool isPinned;
    qint64 createdAt;
    qint64 id;
};

bool listOrderBefore(const Hit& a, const Hit& b) {
    if (a.isPinned != b.isPinned) return a.isPinned;
    if (a.createdAt != b.createdAt) return a.createdAt > b.createdAt;
    return a.id > b.id;
}

}  // namespace

// A chunk of the arena. Besides the texts it keeps, for every block of kBlockSize bytes, a
// 512-bit signature of the byte triples that start in the block; a search scans only the
// blocks whose signatures hold all triples of its query. The signatures are stored sliced by
// bit, 64 blocks at a time: word (g, r) holds bit r of the signatures of blocks 64g..64g+63,
// so a query reads one word per triple and group instead of every signature, and adding a
// text writes within a few kilobytes.
struct ClipSearchIndex::Chunk {
    explicit Chunk(size_t capacityBytes)
        : capacity(capacityBytes),
          data(new char[capacityBytes + kPadding]),
          groups((capacityBytes / kBlockSize + 1) / 64 + 2),
          bits(size_t(kSignatureBits) * groups) {
        std::memset(data.get(), 0, capacity + kPadding);
    }
    // Adds the triples starting at [from, to) to the signatures; data up to to + 1 must be
    // written.
    void sign(size_t from, size_t to) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.get());
        size_t i = from;
        while (i < to) {
            const size_t block = i / kBlockSize;
            const size_t end = std::min(to, (block + 1) * kBlockSize);
            uint64_t* words = bits.data() + (block / 64) * kSignatureBits;
            const uint64_t bit = uint64_t(1) << (block % 64);
            uint32_t triple = uint32_t(bytes[i]) << 8 | bytes[i + 1];  // rolled, as tripleBit
            for (; i < end; ++i) {
                triple = (triple << 8 | bytes[i + 2]) & 0xFFFFFF;
                words[(triple * kTripleHashFactor) >> (32 - 9)] |= bit;
            }
        }
    }
    const uint64_t* group(size_t index) const { return bits.data() + index * kSignatureBits; }

    size_t capacity;
    size_t used = 0;
    size_t deadBytes = 0;
    std::unique_ptr<char[]> data;
    size_t groups;  // groups of 64 blocks, with an empty one past the last
    std::vector<uint64_t> bits;
    std::vector<Slot> entrySlots;
};

ClipSearchIndex::ClipSearchIndex() = default;
ClipSearchIndex::~ClipSearchIndex() = default;
ClipSearchIndex::ClipSearchIndex(ClipSearchIndex&&) noexcept = default;
ClipSearchIndex& ClipSearchIndex::operator=(ClipSearchIndex&&) noexcept = default;

QByteArray ClipSearchIndex::foldText(const QString& text) {
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        QByteArray bytes = text.toLatin1();
        for (char& c : bytes)
            if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
        return bytes;
    }
    return text.toLower().normalized(QString::NormalizationForm_C).toUtf8();
}

bool ClipSearchIndex::appendFoldedUtf8(QByteArray& out, QByteArrayView utf8) {
    const auto* in = reinterpret_cast<const uint8_t*>(utf8.data());
    const qsizetype n = utf8.size();
    const qsizetype start = out.size();
    // A lowercased two-byte scalar takes at most three bytes.
    out.resize(start + n + n / 2 + 4);
    auto* base = reinterpret_cast<uint8_t*>(out.data());
    uint8_t* w = base + start;
    for (qsizetype i = 0; i < n;) {
        if (i + 8 <= n) {
            uint64_t eight;
            std::memcpy(&eight, in + i, 8);
            if ((eight & 0x8080808080808080ull) == 0) {
                eight = lowercasedAscii8(eight);
                std::memcpy(w, &eight, 8);
                w += 8;
                i += 8;
                continue;
            }
        }
        const uint8_t c = in[i];
        if (c < 0x80) {
            *w++ = uint8_t(c + (uint8_t(uint8_t(c - 'A') < 26) << 5));
            ++i;
            continue;
        }
        // Two-byte scalars U+0080..U+02FF have lead bytes C2..CB.
        if (c < 0xC2 || c > 0xCB || i + 1 >= n || (in[i + 1] & 0xC0) != 0x80) {
            out.resize(start);
            return false;
        }
        const char32_t scalar = char32_t(c & 0x1F) << 6 | char32_t(in[i + 1] & 0x3F);
        // U+0130 lowercases to two scalars (i + U+0307): leave it to the full mapping.
        if (scalar == 0x130) {
            out.resize(start);
            return false;
        }
        const char32_t lower = QChar::toLower(scalar);
        if (lower < 0x80) {
            *w++ = uint8_t(lower);
        } else if (lower < 0x800) {
            *w++ = uint8_t(0xC0 | (lower >> 6));
            *w++ = uint8_t(0x80 | (lower & 0x3F));
        } else {
            *w++ = uint8_t(0xE0 | (lower >> 12));
            *w++ = uint8_t(0x80 | ((lower >> 6) & 0x3F));
            *w++ = uint8_t(0x80 | (lower & 0x3F));
        }
        i += 2;
    }
    out.resize(qsizetype(w - base));
    return true;
}

QByteArray ClipSearchIndex::foldQuery(const QString& query) {
    return foldText(query.trimmed());
}

ClipSearchIndex::Chunk& ClipSearchIndex::chunkWithRoom(size_t bytes) {
    if (m_chunks.empty() || m_chunks.back()->capacity - m_chunks.back()->used < bytes)
        m_chunks.push_back(std::make_unique<Chunk>(std::max(kChunkCapacity, bytes)));
    return *m_chunks.back();
}

void ClipSearchIndex::set(qint64 id, QByteArrayView foldedText, OrderKey key) {
    if (auto it = m_locations.find(id); it != m_locations.end()) {
        const Location old = it->second;
        m_locations.erase(it);
        markDead(old);
    }
    const size_t length = size_t(foldedText.size());
    Chunk& chunk = chunkWithRoom(length + 1);
    const uint32_t chunkIndex = uint32_t(m_chunks.size() - 1);
    if (length) std::memcpy(chunk.data.get() + chunk.used, foldedText.data(), length);
    for (size_t i = 0; i < length; i += kSampleStride)
        ++m_byteCounts[uint8_t(foldedText[qsizetype(i)])];
    chunk.data[chunk.used + length] = kSeparator;
    // The triples across the previous separator, then those of the text up to its separator;
    // the two that reach into the next entry are added with it.
    const size_t separatorAt = chunk.used + length;
    if (separatorAt >= 1) chunk.sign(chunk.used < 2 ? 0 : chunk.used - 2, separatorAt - 1);
    chunk.entrySlots.push_back(Slot{uint32_t(chunk.used), uint32_t(length), id, key.createdAt,
                               key.isPinned});
    chunk.used += length + 1;
    m_locations[id] = Location{chunkIndex, uint32_t(chunk.entrySlots.size() - 1)};
}

void ClipSearchIndex::remove(qint64 id) {
    auto it = m_locations.find(id);
    if (it == m_locations.end()) return;
    const Location old = it->second;
    m_locations.erase(it);
    markDead(old);
}

bool ClipSearchIndex::setPinned(qint64 id, bool isPinned) {
    auto it = m_locations.find(id);
    if (it == m_locations.end()) return false;
    m_chunks[it->second.chunk]->entrySlots[it->second.slot].isPinned = isPinned;
    return true;
}

void ClipSearchIndex::markDead(const Location& location) {
    Chunk& chunk = *m_chunks[location.chunk];
    Slot& slot = chunk.entrySlots[location.slot];
    slot.id = -1;
    chunk.deadBytes += size_t(slot.length) + 1;
    if (chunk.deadBytes * 2 > chunk.used) compact(location.chunk);
}

// Copies the live entries of a chunk into a fresh buffer of the same capacity. A chunk left
// with nothing live is emptied in place; the last chunk stays so that appends go on there.
void ClipSearchIndex::compact(uint32_t chunkIndex) {
    Chunk& chunk = *m_chunks[chunkIndex];
    auto fresh = std::make_unique<Chunk>(chunk.capacity);
    for (const Slot& slot : chunk.entrySlots) {
        if (slot.id < 0) continue;
        Slot moved = slot;
        moved.offset = uint32_t(fresh->used);
        std::memcpy(fresh->data.get() + fresh->used, chunk.data.get() + slot.offset,
                    size_t(slot.length) + 1);
        fresh->used += size_t(slot.length) + 1;
        fresh->entrySlots.push_back(moved);
        m_locations[slot.id] = Location{chunkIndex, uint32_t(fresh->entrySlots.size() - 1)};
    }
    if (fresh->used >= 2) fresh->sign(0, fresh->used - 2);
    m_chunks[chunkIndex] = std::move(fresh);
}

bool ClipSearchIndex::contains(qint64 id) const {
    return m_locations.find(id) != m_locations.end();
}

std::optional<QByteArray> ClipSearchIndex::text(qint64 id) const {
    auto it = m_locations.find(id);
    if (it == m_locations.end()) return std::nullopt;
    const Chunk& chunk = *m_chunks[it->second.chunk];
    const Slot& slot = chunk.entrySlots[it->second.slot];
    return QByteArray(chunk.data.get() + slot.offset, qsizetype(slot.length));
}

std::vector<qint64> ClipSearchIndex::search(QByteArrayView foldedQuery, qsizetype limit,
                                            qsizetype* matchCount) const {
    std::vector<Hit> hits;
    const size_t n = size_t(foldedQuery.size());
    const NeedlePositions positions =
        n >= 2 ? choosePositions(foldedQuery, m_byteCounts.data()) : NeedlePositions();
    std::vector<std::pair<size_t, size_t>> regions;  // candidate blocks [first, end)
    for (const auto& chunkPointer : m_chunks) {
        const Chunk& chunk = *chunkPointer;
        if (n == 0) {
            for (const Slot& slot : chunk.entrySlots)
                if (slot.id >= 0) hits.push_back(Hit{slot.isPinned, slot.createdAt, slot.id});
            continue;
        }
        // Slots lie in offset order and matches arrive in increasing position, so a cursor
        // that only moves forward finds the slot of each match. A slot already counted (its
        // text spans two scanned regions) is not counted again.
        const std::vector<Slot>& entrySlots = chunk.entrySlots;
        size_t cursor = 0;
        size_t lastCounted = SIZE_MAX;
        size_t base = 0;
        auto onMatch = [&](size_t relativeStart) -> size_t {
            const size_t start = base + relativeStart;
            cursor = size_t(std::upper_bound(entrySlots.begin() + qsizetype(cursor),
                                             entrySlots.end(), start,
                                             [](size_t position, const Slot& slot) {
                                                 return position < slot.offset;
                                             }) -
                            entrySlots.begin()) -
                     1;
            const Slot& slot = entrySlots[cursor];
            const size_t end = size_t(slot.offset) + slot.length;
            if (start + n > end) return relativeStart + 1;  // runs across the separator
            if (slot.id >= 0 && cursor != lastCounted) {
                hits.push_back(Hit{slot.isPinned, slot.createdAt, slot.id});
                lastCounted = cursor;
            }
            return end + 1 - base;
        };
        if (n < 3 || n > kBlockSize + 2) {
            scan(chunk.data.get(), chunk.used, foldedQuery, positions, onMatch);
            continue;
        }
        // A match starting in block b has its first triple in b and every triple in b or
        // b + 1: a block is a candidate when its bit is set in the row of the first triple
        // and, for every triple, in that row or at the next block.
        const auto* query = reinterpret_cast<const uint8_t*>(foldedQuery.data());
        std::vector<unsigned> tripleRows;
        for (size_t i = 0; i + 2 < n; ++i) tripleRows.push_back(tripleBit(query + i));
        std::sort(tripleRows.begin(), tripleRows.end());
        tripleRows.erase(std::unique(tripleRows.begin(), tripleRows.end()), tripleRows.end());
        const unsigned firstRow = tripleBit(query);
        const size_t blocks = (chunk.used + kBlockSize - 1) / kBlockSize;
        const size_t words = (blocks + 63) / 64;
        // Runs of candidate blocks become regions; they are gathered first and then scanned
        // with the next regions already requested from memory, since candidates lie scattered
        // over the arena and each would otherwise wait for its own cache and TLB misses.
        regions.clear();
        for (size_t w = 0; w < words; ++w) {
            const uint64_t* here = chunk.group(w);
            const uint64_t* next = chunk.group(w + 1);
            uint64_t candidates = here[firstRow];
            for (size_t r = 0; candidates && r < tripleRows.size(); ++r) {
                const unsigned row = tripleRows[r];
                candidates &= here[row] | (here[row] >> 1) | (next[row] << 63);
            }
            if (w == words - 1 && blocks % 64)
                candidates &= (uint64_t(1) << (blocks % 64)) - 1;
            while (candidates) {
                const size_t block = w * 64 + size_t(__builtin_ctzll(candidates));
                candidates &= candidates - 1;
                if (!regions.empty() && regions.back().second == block)
                    regions.back().second = block + 1;
                else
                    regions.emplace_back(block, block + 1);
            }
        }
        constexpr size_t kPrefetchAhead = 8;
        for (size_t r = 0; r < regions.size(); ++r) {
            if (r + kPrefetchAhead < regions.size()) {
                const char* ahead =
                    chunk.data.get() + regions[r + kPrefetchAhead].first * kBlockSize;
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
            }
            base = regions[r].first * kBlockSize;
            const size_t end = std::min(regions[r].second * kBlockSize + n - 1, chunk.used);
            scan(chunk.data.get() + base, end - base, foldedQuery, positions, onMatch);
        }
    }
    if (matchCount) *matchCount = qsizetype(hits.size());
    const size_t keep = limit <= 0 ? 0 : std::min(hits.size(), size_t(limit));
    if (keep < hits.size()) {
        std::nth_element(hits.begin(), hits.begin() + qsizetype(keep), hits.end(),
                         listOrderBefore);
        hits.resize(keep);
    }
    std::sort(hits.begin(), hits.end(), listOrderBefore);
    std::vector<qint64> ids;
    ids.reserve(hits.size());
    for (const Hit& hit : hits) ids.push_back(hit.id);
    return ids;
}

size_t ClipSearchIndex::memoryBytes() const {
    size_t bytes = m_locations.size() * (sizeof(Location) + sizeof(qint64) + 2 * sizeof(void*));
    for (const auto& chunk : m_chunks)
        bytes += chunk->capacity + kPadding + chunk->entrySlots.capacity() * sizeof(Slot) +
                 chunk->bits.size() * sizeof(uint64_t);
    return bytes;
}
