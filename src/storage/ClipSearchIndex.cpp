#include "ClipSearchIndex.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <thread>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define TAVRIN_X86_64 1
#endif

namespace {

// Text bytes of an ordinary chunk: with the padding it fills two huge pages. Chunks keep
// growth cheap (no reallocation of the whole arena), let compaction work on a few megabytes
// at a time, and carry the newest list-order key of their entries, so that a search can
// leave out whole chunks of older clips.
constexpr size_t kChunkBytes = size_t(4) << 20;
// Vector loads may run this far past the last used byte of a chunk (one 64-byte load).
constexpr size_t kPadding = 128;
// Entries are separated by one NUL byte, so that a match never runs from one into the next
// unless the query itself holds NUL (checked against the slot bounds anyway).
constexpr char kSeparator = '\0';
// Every this many bytes of each entry are counted for the byte frequencies of the index.
constexpr size_t kSampleStride = 16;

// Arena bytes per signature block. A signature has 8192 bits (one per row), a quarter byte
// per byte of text; each byte triple of the block sets two of them, chosen by two hashes (a
// Bloom filter). A large block holds each frequent triple once for many bytes of text, so
// that at this size about half the bits are set in a block of ordinary text, and a query of
// rare triples leaves out more blocks than with smaller blocks and as many bits per byte; two
// hashes keep one triple that shares its row with a frequent one from passing everywhere.
// Triples rather than pairs: in text most pairs of common letters occur in most blocks, while
// a triple is rare enough to tell.
constexpr size_t kBlockSize = 4096;
constexpr unsigned kRowBits = 13;
constexpr unsigned kRows = 1u << kRowBits;
// The signature of a block also holds the triples that start in the first kOverlap bytes of
// the next block. A match that starts in block b then has its first kOverlap + 1 triples all
// in the signature of b, so a block is a candidate when its bit is set in each of their rows.
constexpr size_t kOverlap = 16;
// The signatures are stored sliced by bit in tiles of 512 blocks: the 512 bits of one row and
// tile fill one cache line, so a query reads one line per row and tile (512 KB a tile), and a
// query of several words does not fetch a whole line for every 64 blocks.
constexpr size_t kTileBlocks = 512;
constexpr size_t kLineWords = kTileBlocks / 64;
// Blocks are signed 64 at a time (one word of every row line of a tile), and the group that
// appends are filling is kept open: one bitmap of kRowWords words a block, rows in order.
constexpr size_t kGroupBlocks = 64;
constexpr size_t kRowWords = kRows / 64;

// Transposes a 64 x 64 bit matrix: bit r of word b becomes bit b of word r.
void transposeBits(uint64_t square[64]) {
    uint64_t mask = 0x00000000FFFFFFFFull;
    for (unsigned j = 32; j != 0; j >>= 1, mask ^= mask << j) {
        for (unsigned k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const uint64_t t = ((square[k] >> j) ^ square[k | j]) & mask;
            square[k | j] ^= t;
            square[k] ^= t << j;
        }
    }
}

// Packs kRows bytes of 0 or 0xFF into kRows bits (byte i to bit i % 64 of word i / 64).
void packBytes(const uint8_t* bytes, uint64_t* bits) {
    for (size_t w = 0; w < kRows / 64; ++w) {
        uint64_t word = 0;
#ifdef TAVRIN_X86_64
        for (unsigned k = 0; k < 4; ++k) {
            const __m128i v =
                _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + w * 64 + k * 16));
            word |= uint64_t(uint32_t(_mm_movemask_epi8(v))) << (k * 16);
        }
#else
        for (unsigned k = 0; k < 64; ++k) word |= uint64_t(bytes[w * 64 + k] & 1) << k;
#endif
        bits[w] = word;
    }
}

// The two rows of a triple (24 bits).
unsigned tripleRow(uint32_t triple) { return (triple * 0x9E3779B1u) >> (32 - kRowBits); }
unsigned otherTripleRow(uint32_t triple) {
    return ((triple ^ (triple >> 11)) * 0x85EBCA6Bu) >> (32 - kRowBits);
}

// A block of text over very few distinct bytes (digits, hex, a small alphabet) holds most of
// the triples they can form (over 16 bytes, 4096 triple positions fill 63 % of the 4096
// triples, over 10 bytes 98 %), so that its triples would pass almost any needle. Such a block
// is signed by the five-byte strings (quints) that start in it instead, and marked: it is a
// candidate for a needle of five bytes or more when the rows of the needle's first
// kOverlap + 1 quints are set, and for any shorter needle. One row a quint: such a block holds
// a few thousand distinct quints, and two rows each would set most rows.
constexpr size_t kQuint = 5;
constexpr unsigned kFewDistinctBytes = 16;
unsigned quintRow(uint64_t quint) {
    return unsigned((quint * 0x9E3779B97F4A7C15ull) >> (64 - kRowBits));
}

// The number of bits set in `words`: with the processor's own instruction where it has one
// (the build targets processors that may lack it, and the fallback is a call for each word).
#ifdef TAVRIN_X86_64
__attribute__((target("popcnt"))) size_t countBitsPopcnt(const uint64_t* words, size_t count) {
    size_t bits = 0;
    for (size_t w = 0; w < count; ++w) bits += size_t(__builtin_popcountll(words[w]));
    return bits;
}
#endif
size_t countBits(const uint64_t* words, size_t count) {
#ifdef TAVRIN_X86_64
    static const bool hasPopcnt = __builtin_cpu_supports("popcnt");
    if (hasPopcnt) return countBitsPopcnt(words, count);
#endif
    size_t bits = 0;
    for (size_t w = 0; w < count; ++w) bits += size_t(std::popcount(words[w]));
    return bits;
}

// The triple and the quint that start at `at`, its first byte highest (as a needle's are
// built), each taken with one load, so that a signing loop carries nothing from one byte to
// the next. `at` must be readable for four and eight bytes.
uint32_t tripleAt(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
    return word >> 8;
}
uint64_t quintAt(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word >> (64 - 8 * kQuint);
}

// Whether every fourth byte of `text` is one of at most kFewDistinctBytes distinct bytes, the
// separator not counted: a sample is enough, since a block signed by its quints is found as
// surely as one signed by its triples. Read in steps of 1 KB, so that ordinary text gives up
// after the first.
bool hasFewDistinctBytes(const uint8_t* text, size_t length) {
    constexpr size_t kStride = 4;
    constexpr size_t kStep = 1024;
    alignas(16) uint8_t seen[256] = {};
    for (size_t from = 0; from < length; from += kStep) {
        const size_t to = std::min(length, from + kStep);
        for (size_t i = from; i < to; i += kStride) seen[text[i]] = 1;
        unsigned distinct = 0;
        for (unsigned byte = 0; byte < 256; ++byte) distinct += seen[byte];
        if (distinct - seen[uint8_t(kSeparator)] > kFewDistinctBytes) return false;
    }
    return true;
}

// Mark the signature rows of the quints, and of the triples, that start in [from, to) of
// `bytes` in `seen` (one byte a row). `bytes` must be readable 16 bytes past `to`.
void markQuintRowsScalar(const uint8_t* bytes, size_t from, size_t to, uint8_t* seen) {
    for (size_t i = from; i < to; ++i) seen[quintRow(quintAt(bytes + i))] = 0xFF;
}
void markTripleRowsScalar(const uint8_t* bytes, size_t from, size_t to, uint8_t* seen) {
    for (size_t i = from; i < to; ++i) {
        const uint32_t triple = tripleAt(bytes + i);
        seen[tripleRow(triple)] = 0xFF;
        seen[otherTripleRow(triple)] = 0xFF;
    }
}

#ifdef TAVRIN_X86_64
bool hasAvx512() {
    static const bool available =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return available;
}

// The same with vector instructions: the hashes of 8 quints or 16 triples at a time, the
// stores one by one. Each 128-bit lane of a vector holds 16 text bytes; its words are put
// together from them in the order quintAt and tripleAt give (first byte highest).
// (GCC 12's own intrinsics leave the unused source of some instructions undefined on purpose
// and then warn about it.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f,avx512bw,avx512dq"))) void markQuintRowsAvx512(
    const uint8_t* bytes, size_t from, size_t to, uint8_t* seen) {
    // Quint k = 2 * lane + word of the lane: bytes k + 4, k + 3, ..., k (lowest first).
    alignas(64) int8_t order[64];
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 8; ++j) order[k * 8 + j] = int8_t(j < 5 ? k + 4 - j : -128);
    const __m512i control = _mm512_load_si512(order);
    const __m512i multiplier = _mm512_set1_epi64(int64_t(0x9E3779B97F4A7C15ull));
    size_t i = from;
    for (; i + 8 <= to; i += 8) {
        const __m512i text =
            _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)));
        const __m512i quints = _mm512_shuffle_epi8(text, control);
        alignas(64) uint64_t rows[8];
        _mm512_store_si512(rows, _mm512_srli_epi64(_mm512_mullo_epi64(quints, multiplier),
                                                   64 - kRowBits));
        for (const uint64_t row : rows) seen[row] = 0xFF;
    }
    markQuintRowsScalar(bytes, i, to, seen);
}
__attribute__((target("avx512f,avx512bw"))) void markTripleRowsAvx512(const uint8_t* bytes,
                                                                        size_t from, size_t to,
                                                                        uint8_t* seen) {
    // Lane L holds the 16 bytes from 4 L on; its triple k (of 4) is bytes k + 2, k + 1, k.
    alignas(64) int8_t order[64];
    for (int lane = 0; lane < 4; ++lane)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                order[lane * 16 + k * 4 + j] = int8_t(j < 3 ? k + 2 - j : -128);
    const __m512i control = _mm512_load_si512(order);
    const __m512i first = _mm512_set1_epi32(int32_t(0x9E3779B1u));
    const __m512i second = _mm512_set1_epi32(int32_t(0x85EBCA6Bu));
    size_t i = from;
    for (; i + 16 <= to; i += 16) {
        auto load = [&](size_t lane) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 4 * lane));
        };
        __m512i text = _mm512_broadcast_i32x4(load(0));
        text = _mm512_inserti32x4(text, load(1), 1);
        text = _mm512_inserti32x4(text, load(2), 2);
        text = _mm512_inserti32x4(text, load(3), 3);
        const __m512i triples = _mm512_shuffle_epi8(text, control);
        alignas(64) uint32_t rows[32];
        _mm512_store_si512(rows, _mm512_srli_epi32(_mm512_mullo_epi32(triples, first),
                                                   32 - kRowBits));
        const __m512i mixed = _mm512_xor_si512(triples, _mm512_srli_epi32(triples, 11));
        _mm512_store_si512(rows + 16, _mm512_srli_epi32(_mm512_mullo_epi32(mixed, second),
                                                        32 - kRowBits));
        for (const uint32_t row : rows) seen[row] = 0xFF;
    }
    markTripleRowsScalar(bytes, i, to, seen);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

void markQuintRows(const uint8_t* bytes, size_t from, size_t to, uint8_t* seen) {
#ifdef TAVRIN_X86_64
    static const bool vector = hasAvx512() && __builtin_cpu_supports("avx512dq");
    if (vector) return markQuintRowsAvx512(bytes, from, to, seen);
#endif
    markQuintRowsScalar(bytes, from, to, seen);
}
void markTripleRows(const uint8_t* bytes, size_t from, size_t to, uint8_t* seen) {
#ifdef TAVRIN_X86_64
    if (hasAvx512()) return markTripleRowsAvx512(bytes, from, to, seen);
#endif
    markTripleRowsScalar(bytes, from, to, seen);
}

constexpr size_t kHugePage = size_t(2) << 20;

// Zero-filled memory straight from the kernel. Pages never touched cost nothing; buffers of a
// huge page or more lie on huge-page bounds and are marked for huge pages, so that a fresh
// chunk costs a few page faults instead of a thousand, and a scan of scattered blocks does not
// miss the TLB at every block.
class MappedBuffer {
public:
    MappedBuffer() = default;
    explicit MappedBuffer(size_t bytes) {
        if (bytes == 0) return;
        const bool huge = bytes >= kHugePage;
        const size_t unit = huge ? kHugePage : size_t(sysconf(_SC_PAGESIZE));
        const size_t size = (bytes + unit - 1) / unit * unit;
        const size_t reserved = huge ? size + kHugePage : size;
        void* mapped = mmap(nullptr, reserved, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        auto* base = static_cast<char*>(mapped);
        if (huge) {
            const uintptr_t at = reinterpret_cast<uintptr_t>(base);
            auto* aligned = reinterpret_cast<char*>((at + kHugePage - 1) & ~(kHugePage - 1));
            if (aligned > base) munmap(base, size_t(aligned - base));
            const size_t tail = size_t(base + reserved - (aligned + size));
            if (tail) munmap(aligned + size, tail);
            base = aligned;
#ifdef MADV_HUGEPAGE
            madvise(base, size, MADV_HUGEPAGE);  // only advice: without it, small pages
#endif
        }
        m_data = base;
        m_size = size;
    }
    ~MappedBuffer() {
        if (m_data) munmap(m_data, m_size);
    }
    MappedBuffer(MappedBuffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    MappedBuffer& operator=(MappedBuffer&& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        return *this;
    }
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;

    char* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    char* m_data = nullptr;
    size_t m_size = 0;
};

// Lowercases eight ASCII bytes at once: adds 0x20 to each byte in 'A'..'Z'.
uint64_t lowercasedAscii8(uint64_t x) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t atLeastA = (x + kOnes * (0x80 - 'A')) & kOnes * 0x80;
    const uint64_t aboveZ = (x + kOnes * (0x80 - 'Z' - 1)) & kOnes * 0x80;
    return x | ((atLeastA & ~aboveZ) >> 2);
}

// Three needle positions whose bytes are checked together in each vector step before a full
// compare: the rarest byte, the rarest byte not next to it (neighbouring letters are strongly
// correlated: "sch", "qu"), and the next rarest. Positions may repeat for short needles. Where
// the three bytes are so common that they would let more than one position in 500
// through (text of few distinct bytes), a fourth one, the next rarest, is checked as well.
struct NeedlePositions {
    size_t at[4] = {0, 0, 0, 0};
    bool checkFourth = false;
};

NeedlePositions choosePositions(QByteArrayView needle, const uint64_t* byteCounts,
                                uint64_t sampledBytes) {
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
    const size_t third = p.at[2];
    const auto fourth =
        rarest([&](size_t i) { return i != first && i != second && i != third; });
    if (fourth && sampledBytes) {
        double passing = 1;
        for (size_t k = 0; k < 3; ++k) passing *= double(count(p.at[k])) / double(sampledBytes);
        p.at[3] = *fourth;
        p.checkFourth = passing > 1.0 / 512;
    }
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

template <int kChecks, typename OnMatch>
void scanSse2(const char* data, size_t used, QByteArrayView needle, NeedlePositions pos,
              OnMatch& onMatch) {
    const size_t n = size_t(needle.size());
    if (used < n) return;
    const size_t last = used - n;  // last possible start
    __m128i wanted[kChecks];
    for (int k = 0; k < kChecks; ++k) wanted[k] = _mm_set1_epi8(needle[qsizetype(pos.at[k])]);
    size_t p = 0;
    while (p <= last) {
        __m128i all = _mm_set1_epi8(char(0xff));
        for (int k = 0; k < kChecks; ++k) {
            const __m128i v =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + pos.at[k]));
            all = _mm_and_si128(all, _mm_cmpeq_epi8(v, wanted[k]));
        }
        uint64_t mask = uint32_t(_mm_movemask_epi8(all));
        if (last - p < 15) mask &= (uint64_t(1) << (last - p + 1)) - 1;
        p = mask ? processMask(mask, p, 16, data, needle, onMatch) : p + 16;
    }
}

template <int kChecks, typename OnMatch>
__attribute__((target("avx2"))) void scanAvx2(const char* data, size_t used,
                                              QByteArrayView needle, NeedlePositions pos,
                                              OnMatch& onMatch) {
    const size_t n = size_t(needle.size());
    if (used < n) return;
    const size_t last = used - n;
    __m256i wanted[kChecks];
    const char* at[kChecks];
    for (int k = 0; k < kChecks; ++k) {
        wanted[k] = _mm256_set1_epi8(needle[qsizetype(pos.at[k])]);
        at[k] = data + pos.at[k];
    }
    size_t p = 0;
    while (p <= last) {
        __m256i all = _mm256_cmpeq_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[0] + p)), wanted[0]);
        for (int k = 1; k < kChecks; ++k)
            all = _mm256_and_si256(
                all, _mm256_cmpeq_epi8(
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[k] + p)),
                         wanted[k]));
        uint64_t mask = uint32_t(_mm256_movemask_epi8(all));
        if (!mask) {
            p += 32;
            continue;
        }
        if (last - p < 31) mask &= (uint64_t(1) << (last - p + 1)) - 1;
        p = processMask(mask, p, 32, data, needle, onMatch);
    }
}

template <int kChecks, typename OnMatch>
__attribute__((target("avx512f,avx512bw"))) void scanAvx512(const char* data, size_t used,
                                                           QByteArrayView needle,
                                                           NeedlePositions pos,
                                                           OnMatch& onMatch) {
    const size_t n = size_t(needle.size());
    if (used < n) return;
    const size_t last = used - n;
    __m512i wanted[kChecks];
    const char* at[kChecks];
    for (int k = 0; k < kChecks; ++k) {
        wanted[k] = _mm512_set1_epi8(needle[qsizetype(pos.at[k])]);
        at[k] = data + pos.at[k];
    }
    size_t p = 0;
    while (p <= last) {
        uint64_t mask = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at[0] + p), wanted[0]);
        for (int k = 1; k < kChecks; ++k)
            mask &= _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at[k] + p), wanted[k]);
        if (!mask) {
            p += 64;
            continue;
        }
        if (last - p < 63) mask &= (uint64_t(1) << (last - p + 1)) - 1;
        p = processMask(mask, p, 64, data, needle, onMatch);
    }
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
        positions.checkFourth ? scanAvx512<4>(data, used, needle, positions, onMatch)
                              : scanAvx512<3>(data, used, needle, positions, onMatch);
    else if (hasAvx2())
        positions.checkFourth ? scanAvx2<4>(data, used, needle, positions, onMatch)
                              : scanAvx2<3>(data, used, needle, positions, onMatch);
    else
        positions.checkFourth ? scanSse2<4>(data, used, needle, positions, onMatch)
                              : scanSse2<3>(data, used, needle, positions, onMatch);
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

// Clip id -> place of its entry: open addressing with linear probing, 16 bytes a bucket, at
// most four fifths full. Ids are mostly consecutive, which the multiplicative hash spreads
// evenly.
class ClipSearchIndex::LocationTable {
public:
    const Location* find(qint64 id) const {
        if (m_buckets.empty()) return nullptr;
        for (size_t i = home(id);; i = (i + 1) & mask()) {
            const Bucket& bucket = m_buckets[i];
            if (bucket.location.chunk == kFree) return nullptr;
            if (bucket.id == id) return &bucket.location;
        }
    }
    Location* find(qint64 id) {
        return const_cast<Location*>(std::as_const(*this).find(id));
    }
    void assign(qint64 id, Location location) {
        if (Location* existing = find(id)) {
            *existing = location;
            return;
        }
        if ((m_count + 1) * 5 > m_buckets.size() * 4) grow();
        size_t i = home(id);
        while (m_buckets[i].location.chunk != kFree) i = (i + 1) & mask();
        m_buckets[i] = Bucket{id, location};
        ++m_count;
    }
    // Removes `id` and shifts back the buckets of its probe run, so that no tombstones pile up.
    bool erase(qint64 id) {
        if (m_buckets.empty()) return false;
        size_t i = home(id);
        for (;; i = (i + 1) & mask()) {
            if (m_buckets[i].location.chunk == kFree) return false;
            if (m_buckets[i].id == id) break;
        }
        for (size_t j = (i + 1) & mask(); m_buckets[j].location.chunk != kFree;
             j = (j + 1) & mask()) {
            const size_t k = home(m_buckets[j].id);
            // The bucket at j may move to the hole at i when its home does not lie in (i, j].
            const bool homeBetween = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!homeBetween) {
                m_buckets[i] = m_buckets[j];
                i = j;
            }
        }
        m_buckets[i].location.chunk = kFree;
        --m_count;
        return true;
    }
    size_t memoryBytes() const { return m_buckets.capacity() * sizeof(Bucket); }

private:
    static constexpr uint32_t kFree = UINT32_MAX;
    struct Bucket {
        qint64 id = 0;
        Location location{kFree, 0};
    };
    size_t mask() const { return m_buckets.size() - 1; }
    size_t home(qint64 id) const {
        return size_t((uint64_t(id) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    void grow() {
        std::vector<Bucket> old = std::exchange(m_buckets, {});
        const size_t size = old.empty() ? 64 : old.size() * 2;
        m_buckets.assign(size, Bucket{});
        m_shift = unsigned(64 - __builtin_ctzll(size));
        for (const Bucket& bucket : old) {
            if (bucket.location.chunk == kFree) continue;
            size_t i = home(bucket.id);
            while (m_buckets[i].location.chunk != kFree) i = (i + 1) & mask();
            m_buckets[i] = bucket;
        }
    }

    std::vector<Bucket> m_buckets;
    unsigned m_shift = 64;
    size_t m_count = 0;
};

// A chunk of the arena: the texts, separated by NUL, their slots in offset order, the
// signatures of the blocks, and what a search needs to leave the chunk out.
struct ClipSearchIndex::Chunk {
    static constexpr size_t kNone = SIZE_MAX;

    // Room for at least `bytes` of text (separators included); none for 0.
    explicit Chunk(size_t bytes)
        : data(bytes ? bytes + kPadding : 0),
          capacity(data.size() ? data.size() - kPadding : 0),
          tiles((capacity / kBlockSize + kTileBlocks) / kTileBlocks),
          bits(bytes ? tiles * kRows * kLineWords * sizeof(uint64_t) : 0),
          quintBlocks(bytes ? tiles * kLineWords : 0) {}

    uint64_t* words() const { return reinterpret_cast<uint64_t*>(bits.data()); }
    // The line of `row` in `tile`: bit i of word w is block tile * 512 + 64 w + i.
    const uint64_t* line(size_t tile, unsigned row) const {
        return words() + (tile * kRows + row) * kLineWords;
    }
    uint64_t* wordOf(size_t block) const {
        return words() + (block / kTileBlocks) * kRows * kLineWords + (block % kTileBlocks) / 64;
    }

    // Where the rows of one block are set: its bit in the tile's row lines, or, while its
    // group is open, its own bitmap.
    struct BlockRows {
        uint64_t* words;
        uint64_t bit;  // 0 for an open block
        void set(unsigned row) const {
            if (bit)
                words[size_t(row) * kLineWords] |= bit;
            else
                words[row / 64] |= uint64_t(1) << (row % 64);
        }
    };
    BlockRows rowsOf(size_t block) const {
        if (block / kGroupBlocks == openGroup)
            return {openBitmaps.get() + (block % kGroupBlocks) * kRowWords, 0};
        return {wordOf(block), uint64_t(1) << (block % 64)};
    }

    // Adds the triples of the text at [offset, offset + length) to the signatures.
    void sign(size_t offset, size_t length) {
        if (length < 3) return;
        if (length >= kBlockSize) {
            signByTiles(offset, offset + length - 2);
            return;
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
        const size_t to = offset + length - 2;  // triples start before this
        size_t i = offset;
        while (i < to) {
            const size_t block = i / kBlockSize;
            const size_t blockStart = block * kBlockSize;
            const size_t end = std::min(to, blockStart + kBlockSize);
            const BlockRows here = rowsOf(block);
            if (block > 0 && i < blockStart + kOverlap) {
                const BlockRows before = rowsOf(block - 1);
                for (const size_t overlapEnd = std::min(end, blockStart + kOverlap);
                     i < overlapEnd; ++i) {
                    const uint32_t triple = tripleAt(bytes + i);
                    here.set(tripleRow(triple));
                    here.set(otherTripleRow(triple));
                    before.set(tripleRow(triple));
                    before.set(otherTripleRow(triple));
                }
            }
            for (; i < end; ++i) {
                const uint32_t triple = tripleAt(bytes + i);
                here.set(tripleRow(triple));
                here.set(otherTripleRow(triple));
            }
        }
    }
    // Adds the triples that start in [offset, to) to the signatures, 64 blocks at a time: each
    // block's rows are gathered in a bitmap of its own (in the nearest cache). Those of the
    // open group are added to its bitmaps; the others are written to the tile (writeGroup).
    void signByTiles(size_t offset, size_t to) {
        static_assert(kTileBlocks % kGroupBlocks == 0 && kGroupBlocks == 64);
        const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
        // A block's signature holds the triples that start in it or in the next kOverlap bytes.
        const size_t firstBlock = offset > kOverlap ? (offset - kOverlap) / kBlockSize : 0;
        const size_t lastBlock = (to - 1) / kBlockSize;
        // Only the bitmaps of the blocks in `present` are written and read. One buffer a
        // thread, kept: 64 KB taken from and given back to the heap at every call would move
        // its top (and fault in fresh pages) again and again.
        thread_local const auto gathered =
            std::make_unique_for_overwrite<uint64_t[]>(kGroupBlocks * kRowWords);
        for (size_t group = firstBlock / kGroupBlocks; group <= lastBlock / kGroupBlocks;
             ++group) {
            uint64_t present = 0;
            size_t setBits = 0;
            const bool isOpen = group == openGroup;
            for (size_t b = 0; b < kGroupBlocks; ++b) {
                const size_t block = group * kGroupBlocks + b;
                const size_t from = std::max(offset, block * kBlockSize);
                const size_t end = std::min(to, (block + 1) * kBlockSize + kOverlap);
                if (block < firstBlock || from >= end) continue;
                // One byte a row while the block is read: a plain store for each triple.
                alignas(64) uint8_t seen[kRows] = {};
                // Only a block that lies wholly in this text is signed by its quints: a match
                // that starts in it lies in this text too, and what is appended later starts
                // after it.
                const size_t blockStart = block * kBlockSize;
                if (blockStart >= offset && blockStart + kBlockSize <= to &&
                    hasFewDistinctBytes(bytes + blockStart, kBlockSize)) {
                    markQuintRows(bytes, blockStart, std::min(end, to - 2), seen);
                    quintBlocks[block / 64] |= uint64_t(1) << (block % 64);
                    hasQuintBlocks = true;
                } else {
                    markTripleRows(bytes, from, end, seen);
                }
                uint64_t* bitmap = gathered.get() + b * kRowWords;
                packBytes(seen, bitmap);
                if (isOpen) {
                    uint64_t* open = openBitmaps.get() + b * kRowWords;
                    for (size_t w = 0; w < kRowWords; ++w) open[w] |= bitmap[w];
                    continue;
                }
                setBits += countBits(bitmap, kRowWords);
                present |= uint64_t(1) << b;
            }
            if (present) writeGroup(group, gathered.get(), present, setBits);
        }
    }
    // Adds the bitmaps of the blocks of `group` in `present` (kRowWords words a block, of
    // `setBits` bits in all) to the tile the cheaper way: where they set fewer bits than
    // there are rows (a few blocks, or text of few distinct triples), bit by bit; otherwise
    // they are turned into their word of every row 64 by 64, and rows with no bit set are
    // left alone. Setting the rows of a full group bit by bit would touch most of the tile for
    // every block.
    void writeGroup(size_t group, const uint64_t* bitmaps, uint64_t present, size_t setBits) {
        uint64_t* groupWords = wordOf(group * kGroupBlocks);
        if (setBits <= kRows) {
            for (uint64_t blocks = present; blocks; blocks &= blocks - 1) {
                const unsigned b = unsigned(std::countr_zero(blocks));
                const uint64_t bit = uint64_t(1) << b;
                const uint64_t* bitmap = bitmaps + b * kRowWords;
                for (size_t w = 0; w < kRowWords; ++w) {
                    for (uint64_t rows = bitmap[w]; rows; rows &= rows - 1)
                        groupWords[(w * 64 + size_t(std::countr_zero(rows))) * kLineWords] |= bit;
                }
            }
            return;
        }
        for (size_t w = 0; w < kRowWords; ++w) {
            uint64_t square[64];
            uint64_t any = 0;
            for (size_t b = 0; b < 64; ++b) {
                square[b] = (present >> b & 1) ? bitmaps[b * kRowWords + w] : 0;
                any |= square[b];
            }
            if (!any) continue;
            transposeBits(square);
            for (size_t r = 0; r < 64; ++r) {
                if (square[r]) groupWords[(w * 64 + r) * kLineWords] |= square[r];
            }
        }
    }

    // The open group. Appends signed one by one would each set bits in hundreds to thousands
    // of scattered row lines of a tile (most of its 512 KB) for a block or two; while a group
    // is open, its blocks are signed into their own bitmaps instead (1 KB a block), and the
    // group is written to the tile once, when appends have moved past it. Only a group that
    // holds no text before the one being signed is opened, so its blocks' tile bits stay clear
    // while it is open. A load in bulk opens none.
    //
    // Signs the text at [offset, offset + length), the last in the chunk, with the group of its
    // last byte as the open one.
    void signAtEnd(size_t offset, size_t length) {
        if (length >= 3) moveOpenGroup(offset, offset + length - 1);
        sign(offset, length);
    }
    void moveOpenGroup(size_t offset, size_t lastByte) {
        if (!keepsOpenGroup) return;
        const size_t group = lastByte / kBlockSize / kGroupBlocks;
        if (group == openGroup) return;
        closeOpenGroup();
        if (offset > group * kGroupBlocks * kBlockSize) return;  // the group holds older text
        if (!openBitmaps) openBitmaps = std::make_unique<uint64_t[]>(kGroupBlocks * kRowWords);
        openGroup = group;
    }
    // Writes the open group to the tile; afterwards no group is open.
    void closeOpenGroup() {
        if (openGroup == kNone) return;
        uint64_t present = 0;
        size_t setBits = 0;
        for (size_t b = 0; b < kGroupBlocks; ++b) {
            const size_t bits = countBits(openBitmaps.get() + b * kRowWords, kRowWords);
            if (bits) present |= uint64_t(1) << b;
            setBits += bits;
        }
        if (present) writeGroup(openGroup, openBitmaps.get(), present, setBits);
        discardOpenGroup();
    }
    void discardOpenGroup() {
        if (openGroup == kNone) return;
        std::memset(openBitmaps.get(), 0, kGroupBlocks * kRowWords * sizeof(uint64_t));
        openGroup = kNone;
    }
    // Called when appends go to a later chunk: this one keeps no open group from now on.
    void stopKeepingOpenGroup() {
        closeOpenGroup();
        openBitmaps.reset();
        keepsOpenGroup = false;
    }
    // The candidate blocks of the open group (bit b: its block b) for a needle whose triples
    // and quints set `rows` and `quintRows` (see search()).
    uint64_t openCandidates(const std::vector<unsigned>& rows,
                            const std::vector<unsigned>& quintRows) const {
        const size_t firstBlock = openGroup * kGroupBlocks;
        const size_t usedBlocks = (used + kBlockSize - 1) / kBlockSize;
        if (usedBlocks <= firstBlock) return 0;
        const size_t count = std::min(kGroupBlocks, usedBlocks - firstBlock);
        const uint64_t inUse = count == 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
        const uint64_t marked = quintBlocks[openGroup] & inUse;
        auto passing = [&](uint64_t blocks, const std::vector<unsigned>& needed) {
            for (const unsigned row : needed) {
                for (uint64_t left = blocks; left; left &= left - 1) {
                    const unsigned b = unsigned(std::countr_zero(left));
                    if (!(openBitmaps[b * kRowWords + row / 64] >> (row % 64) & 1))
                        blocks &= ~(uint64_t(1) << b);
                }
                if (!blocks) break;
            }
            return blocks;
        };
        return passing(inUse & ~marked, rows) |
               (quintRows.empty() ? marked : passing(marked, quintRows));
    }
    // Signs the text from the first entry not signed yet in one pass. The triples that run
    // across a separator, and those of entries removed meanwhile, set bits that no search
    // relies on: a block then only passes for a candidate more often.
    void signPending() {
        if (unsignedFrom == kNone) return;
        sign(unsignedFrom, used - unsignedFrom);
        unsignedFrom = kNone;
    }
    // Takes the live entry at `index` into the chunk's summary.
    void noteLive(uint32_t index) {
        const Slot& slot = entrySlots[index];
        if (slot.isPinned) {
            pinnedSlots.push_back(index);
        } else if (!hasUnpinned || listOrderBefore(Hit{false, slot.createdAt, slot.id},
                                                   Hit{false, newestCreatedAt, newestID})) {
            hasUnpinned = true;
            newestCreatedAt = slot.createdAt;
            newestID = slot.id;
        }
    }
    // Takes `live` (moved to the front of the text, `newUsed` bytes) as the only entries and
    // signs them again; with `giveBackTail`, the pages past them return to the system.
    void restart(std::vector<Slot> live, size_t newUsed, bool giveBackTail) {
        constexpr size_t kTileBytes = kBlockSize * kTileBlocks;
        const size_t signedTiles = (used + kTileBytes - 1) / kTileBytes;
        std::memset(bits.data(), 0,
                    std::min(bits.size(), signedTiles * kRows * kLineWords * sizeof(uint64_t)));
        std::fill(quintBlocks.begin(), quintBlocks.end(), 0);
        hasQuintBlocks = false;
        discardOpenGroup();
        if (giveBackTail) {
            const size_t page = size_t(sysconf(_SC_PAGESIZE));
            const size_t keep = (newUsed + kPadding + page - 1) / page * page;
            if (keep < data.size()) madvise(data.data() + keep, data.size() - keep, MADV_DONTNEED);
        }
        entrySlots = std::move(live);
        pinnedSlots.clear();
        hasUnpinned = false;
        for (uint32_t index = 0; index < entrySlots.size(); ++index) noteLive(index);
        used = newUsed;
        deadBytes = 0;
        unsignedFrom = kNone;
        signAtEnd(0, used);  // across separators too: those bits are never relied on
    }
    void forgetPinned(uint32_t index) {
        const auto found = std::find(pinnedSlots.begin(), pinnedSlots.end(), index);
        if (found == pinnedSlots.end()) return;
        *found = pinnedSlots.back();
        pinnedSlots.pop_back();
    }

    MappedBuffer data;
    size_t capacity;
    size_t tiles;
    MappedBuffer bits;
    // Bit i of word w: block 64 w + i has its quints signed (see kQuint).
    std::vector<uint64_t> quintBlocks;
    bool hasQuintBlocks = false;
    // The open group (see moveOpenGroup) and its bitmaps, kRowWords words a block.
    bool keepsOpenGroup = true;
    size_t openGroup = kNone;
    std::unique_ptr<uint64_t[]> openBitmaps;
    size_t used = 0;
    size_t deadBytes = 0;
    size_t unsignedFrom = kNone;  // offset of the first entry not signed yet
    std::vector<Slot> entrySlots;
    std::vector<uint32_t> pinnedSlots;  // the live pinned entries, in no order
    // The first unpinned entry in list order that the chunk held since it was filled or
    // compacted: no live unpinned entry comes before it.
    bool hasUnpinned = false;
    qint64 newestCreatedAt = 0;
    qint64 newestID = 0;
};

ClipSearchIndex::ClipSearchIndex() : m_locations(std::make_unique<LocationTable>()) {}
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
    if (m_chunks.empty() || m_chunks.back()->capacity - m_chunks.back()->used < bytes) {
        // A filled chunk only loses entries from now on: its slots give back the room they
        // grew into (a quarter of them on average).
        if (!m_chunks.empty()) {
            m_chunks.back()->entrySlots.shrink_to_fit();
            m_chunks.back()->stopKeepingOpenGroup();
        }
        m_chunks.push_back(std::make_unique<Chunk>(std::max(kChunkBytes - kPadding, bytes)));
    }
    return *m_chunks.back();
}

ClipSearchIndex::Location ClipSearchIndex::place(qint64 id, QByteArrayView foldedText,
                                                 OrderKey key) {
    if (Location* existing = m_locations->find(id)) {
        const Location old = *existing;
        m_locations->erase(id);
        --m_entryCount;
        markDead(old);
    }
    const size_t length = size_t(foldedText.size());
    Chunk& chunk = chunkWithRoom(length + 1);
    const Location location{uint32_t(m_chunks.size() - 1), uint32_t(chunk.entrySlots.size())};
    if (length) std::memcpy(chunk.data.data() + chunk.used, foldedText.data(), length);
    chunk.data.data()[chunk.used + length] = kSeparator;
    for (size_t i = 0; i < length; i += kSampleStride)
        ++m_byteCounts[uint8_t(foldedText[qsizetype(i)])];
    m_sampledBytes += (length + kSampleStride - 1) / kSampleStride;
    Slot slot{};
    slot.offset = uint32_t(chunk.used);
    slot.length = uint32_t(length);
    slot.isPinned = key.isPinned;
    slot.id = id;
    slot.createdAt = key.createdAt;
    chunk.entrySlots.push_back(slot);
    chunk.noteLive(location.slot);
    chunk.used += length + 1;
    m_locations->assign(id, location);
    ++m_entryCount;
    return location;
}

void ClipSearchIndex::set(qint64 id, QByteArrayView foldedText, OrderKey key) {
    const Location location = place(id, foldedText, key);
    const Slot& slot = m_chunks[location.chunk]->entrySlots[location.slot];
    m_chunks[location.chunk]->signAtEnd(slot.offset, slot.length);
}

void ClipSearchIndex::appendUnsigned(qint64 id, QByteArrayView foldedText, OrderKey key) {
    const Location location = place(id, foldedText, key);
    Chunk& chunk = *m_chunks[location.chunk];
    chunk.unsignedFrom = std::min<size_t>(chunk.unsignedFrom, chunk.entrySlots[location.slot].offset);
}

bool ClipSearchIndex::appendIndex(ClipSearchIndex&& other) {
    for (const auto& chunk : other.m_chunks) {
        for (const Slot& slot : chunk->entrySlots)
            if (slot.id >= 0 && m_locations->find(slot.id)) return false;
    }
    if (!m_chunks.empty() && !other.m_chunks.empty()) {
        // Left as chunkWithRoom leaves a chunk for the next one.
        m_chunks.back()->entrySlots.shrink_to_fit();
        m_chunks.back()->stopKeepingOpenGroup();
    }
    for (auto& chunk : other.m_chunks) {
        const auto index = uint32_t(m_chunks.size());
        const std::vector<Slot>& placed = chunk->entrySlots;
        for (uint32_t slot = 0; slot < placed.size(); ++slot)
            if (placed[slot].id >= 0) m_locations->assign(placed[slot].id, {index, slot});
        m_chunks.push_back(std::move(chunk));
    }
    m_entryCount += other.m_entryCount;
    for (size_t byte = 0; byte < m_byteCounts.size(); ++byte)
        m_byteCounts[byte] += other.m_byteCounts[byte];
    m_sampledBytes += other.m_sampledBytes;
    other = ClipSearchIndex();
    return true;
}

void ClipSearchIndex::signAppended(unsigned threads) {
    std::vector<Chunk*> pending;
    for (const auto& chunk : m_chunks)
        if (chunk->unsignedFrom != Chunk::kNone) pending.push_back(chunk.get());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < pending.size(); i = next++) pending[i]->signPending();
    };
    // Chunks lie apart in memory: each is signed by one thread alone.
    std::vector<std::jthread> helpers;
    const size_t helperCount = std::min<size_t>(std::max(threads, 1u), pending.size());
    for (size_t i = 1; i < helperCount; ++i) helpers.emplace_back(work);
    work();
}

bool ClipSearchIndex::signSomeAppended(size_t bytes, unsigned threads) {
    // One piece in each of the first `threads` chunks that hold unsigned text: chunks lie
    // apart in memory, so each is signed by one thread alone.
    struct Piece {
        Chunk* chunk;
        size_t cut;
    };
    std::vector<Piece> pieces;
    bool left = false;
    for (const auto& chunkPointer : m_chunks) {
        Chunk& chunk = *chunkPointer;
        if (chunk.unsignedFrom == Chunk::kNone) continue;
        if (pieces.size() == std::max(threads, 1u)) {
            left = true;
            break;
        }
        // Cut before the first entry that starts `bytes` on: the triples that run across the
        // cut run across a separator, which no search relies on.
        const auto next = std::lower_bound(chunk.entrySlots.begin(), chunk.entrySlots.end(),
                                           chunk.unsignedFrom + std::max<size_t>(bytes, 1),
                                           [](const Slot& slot, size_t offset) {
                                               return slot.offset < offset;
                                           });
        const size_t cut = next == chunk.entrySlots.end() ? chunk.used : size_t(next->offset);
        if (cut < chunk.used) left = true;
        pieces.push_back(Piece{&chunk, cut});
    }
    auto signPiece = [](const Piece& piece) {
        Chunk& chunk = *piece.chunk;
        if (piece.cut >= chunk.used) {
            chunk.signPending();
            return;
        }
        chunk.sign(chunk.unsignedFrom, piece.cut - chunk.unsignedFrom);
        chunk.unsignedFrom = piece.cut;
    };
    {
        std::vector<std::jthread> helpers;
        for (size_t i = 1; i < pieces.size(); ++i) helpers.emplace_back(signPiece, pieces[i]);
        if (!pieces.empty()) signPiece(pieces.front());
    }
    return left;
}

void ClipSearchIndex::ChunkSigning::run() { m_chunk->signPending(); }

std::vector<ClipSearchIndex::ChunkSigning> ClipSearchIndex::takeFilledChunks() {
    std::vector<ChunkSigning> filled;
    // Appends go to the last chunk only: every one before it is filled.
    for (; m_filledChunksTaken + 1 < m_chunks.size(); ++m_filledChunksTaken)
        filled.push_back(ChunkSigning(m_chunks[m_filledChunksTaken].get()));
    return filled;
}

void ClipSearchIndex::remove(qint64 id) {
    const Location* found = m_locations->find(id);
    if (!found) return;
    const Location old = *found;
    m_locations->erase(id);
    --m_entryCount;
    markDead(old);
}

bool ClipSearchIndex::setPinned(qint64 id, bool isPinned) {
    const Location* found = m_locations->find(id);
    if (!found) return false;
    Chunk& chunk = *m_chunks[found->chunk];
    Slot& slot = chunk.entrySlots[found->slot];
    if (bool(slot.isPinned) == isPinned) return true;
    if (slot.isPinned) chunk.forgetPinned(found->slot);
    slot.isPinned = isPinned;
    chunk.noteLive(found->slot);
    return true;
}

void ClipSearchIndex::markDead(const Location& location) {
    Chunk& chunk = *m_chunks[location.chunk];
    Slot& slot = chunk.entrySlots[location.slot];
    slot.id = -1;
    if (slot.isPinned) chunk.forgetPinned(location.slot);
    chunk.deadBytes += size_t(slot.length) + 1;
    if (chunk.deadBytes * 2 > chunk.used) compact(location.chunk);
}

// Moves the live entries of a chunk to its front and signs it again, in the memory it has: a
// fresh chunk would cost a page fault for every page the old one had already. A chunk that
// takes no more appends gives back the pages past its new end; one left with nothing live
// gives all its memory back, unless it is the last one, where appends go on.
void ClipSearchIndex::compact(uint32_t chunkIndex) {
    Chunk& chunk = *m_chunks[chunkIndex];
    const bool isLast = chunkIndex + 1 == m_chunks.size();
    if (chunk.used == chunk.deadBytes && !isLast) {
        m_chunks[chunkIndex] = std::make_unique<Chunk>(0);
        return;
    }
    std::vector<Slot> live;
    live.reserve(size_t(std::count_if(chunk.entrySlots.begin(), chunk.entrySlots.end(),
                                      [](const Slot& slot) { return slot.id >= 0; })));
    size_t used = 0;
    for (const Slot& slot : chunk.entrySlots) {
        if (slot.id < 0) continue;
        Slot moved = slot;
        moved.offset = uint32_t(used);
        std::memmove(chunk.data.data() + used, chunk.data.data() + slot.offset,
                     size_t(slot.length) + 1);
        used += size_t(slot.length) + 1;
        m_locations->assign(slot.id, Location{chunkIndex, uint32_t(live.size())});
        live.push_back(moved);
    }
    chunk.restart(std::move(live), used, !isLast);
}

bool ClipSearchIndex::contains(qint64 id) const { return m_locations->find(id) != nullptr; }

void ClipSearchIndex::forEachEntry(
    const std::function<void(qint64 id, QByteArrayView foldedText, OrderKey key)>& visit) const {
    for (const auto& chunk : m_chunks) {
        for (const Slot& slot : chunk->entrySlots) {
            if (slot.id < 0) continue;
            visit(slot.id, QByteArrayView(chunk->data.data() + slot.offset, qsizetype(slot.length)),
                  OrderKey{bool(slot.isPinned), slot.createdAt});
        }
    }
}

std::optional<QByteArray> ClipSearchIndex::text(qint64 id) const {
    const Location* found = m_locations->find(id);
    if (!found) return std::nullopt;
    const Chunk& chunk = *m_chunks[found->chunk];
    const Slot& slot = chunk.entrySlots[found->slot];
    return QByteArray(chunk.data.data() + slot.offset, qsizetype(slot.length));
}

std::vector<qint64> ClipSearchIndex::search(QByteArrayView foldedQuery, qsizetype limit,
                                            qsizetype* matchCount) const {
    const bool countAll = matchCount != nullptr;
    const size_t keep = limit <= 0 ? 0 : size_t(limit);
    std::vector<Hit> hits;
    if (keep == 0 && !countAll) return {};
    const size_t n = size_t(foldedQuery.size());
    const NeedlePositions positions =
        n >= 2 ? choosePositions(foldedQuery, m_byteCounts.data(), m_sampledBytes)
               : NeedlePositions();
    auto matchesEntry = [&](const Chunk& chunk, const Slot& slot) {
        return n == 0 || (slot.length >= n && memmem(chunk.data.data() + slot.offset,
                                                     slot.length, foldedQuery.data(), n));
    };

    // Pinned entries come first in list order: they are tested one by one before the rest.
    for (const auto& chunkPointer : m_chunks) {
        for (const uint32_t index : chunkPointer->pinnedSlots) {
            const Slot& slot = chunkPointer->entrySlots[index];
            if (matchesEntry(*chunkPointer, slot))
                hits.push_back(Hit{true, slot.createdAt, slot.id});
        }
    }

    // The signature rows a candidate block has set: those of the first kOverlap + 1 triples
    // (each costs one line per tile and rules out more blocks); none when a signature cannot
    // tell: short needles, and needles holding the separator.
    // Blocks signed by their quints: the rows of the needle's first kOverlap + 1 quints
    // instead (none for a needle shorter than a quint: every such block is a candidate).
    std::vector<unsigned> rows;
    std::vector<unsigned> quintRows;
    auto sortedOnce = [](std::vector<unsigned>& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    if (n >= 3 && !foldedQuery.contains(kSeparator)) {
        const auto* query = reinterpret_cast<const uint8_t*>(foldedQuery.data());
        const size_t triples = std::min(n - 2, kOverlap + 1);
        for (size_t j = 0; j < triples; ++j) {
            const uint32_t triple =
                uint32_t(query[j]) << 16 | uint32_t(query[j + 1]) << 8 | query[j + 2];
            rows.push_back(tripleRow(triple));
            rows.push_back(otherTripleRow(triple));
        }
        sortedOnce(rows);
        const size_t quints = n >= kQuint ? std::min(n - kQuint + 1, kOverlap + 1) : 0;
        for (size_t j = 0; j < quints; ++j) {
            uint64_t quint = 0;
            for (size_t k = 0; k < kQuint; ++k) quint = quint << 8 | query[j + k];
            quintRows.push_back(quintRow(quint));
        }
        sortedOnce(quintRows);
    }

    // The other chunks newest first. Once `keep` hits are held, a chunk whose newest unpinned
    // entry comes after all of them (and every chunk after it) holds nothing to keep.
    std::vector<const Chunk*> order;
    for (const auto& chunkPointer : m_chunks)
        if (chunkPointer->hasUnpinned) order.push_back(chunkPointer.get());
    std::sort(order.begin(), order.end(), [](const Chunk* a, const Chunk* b) {
        return listOrderBefore(Hit{false, a->newestCreatedAt, a->newestID},
                               Hit{false, b->newestCreatedAt, b->newestID});
    });
    std::vector<std::pair<size_t, size_t>> regions;  // candidate blocks [first, end)
    for (const Chunk* chunkPointer : order) {
        const Chunk& chunk = *chunkPointer;
        if (!countAll && hits.size() >= keep) {
            if (hits.size() > keep) {
                std::nth_element(hits.begin(), hits.begin() + qsizetype(keep), hits.end(),
                                 listOrderBefore);
                hits.resize(keep);
            }
            const Hit& last = *std::max_element(hits.begin(), hits.end(), listOrderBefore);
            if (last.isPinned ||
                listOrderBefore(last, Hit{false, chunk.newestCreatedAt, chunk.newestID}))
                break;
        }
        const std::vector<Slot>& entrySlots = chunk.entrySlots;
        if (n == 0) {
            for (const Slot& slot : entrySlots)
                if (slot.id >= 0 && !slot.isPinned)
                    hits.push_back(Hit{false, slot.createdAt, slot.id});
            continue;
        }
        // Slots lie in offset order and matches arrive in increasing position, so a cursor
        // that only moves forward finds the slot of each match. A slot already counted (its
        // text spans two scanned regions) is not counted again.
        size_t cursor = 0;
        size_t lastCounted = SIZE_MAX;
        size_t base = 0;
        auto onMatch = [&](size_t relativeStart) -> size_t {
            const size_t start = base + relativeStart;
            cursor = size_t(std::upper_bound(entrySlots.begin() + qsizetype(cursor), entrySlots.end(),
                                             start,
                                             [](size_t position, const Slot& slot) {
                                                 return position < slot.offset;
                                             }) -
                            entrySlots.begin()) -
                     1;
            const Slot& slot = entrySlots[cursor];
            const size_t end = size_t(slot.offset) + slot.length;
            if (start + n > end) return relativeStart + 1;  // runs across the separator
            if (slot.id >= 0 && !slot.isPinned && cursor != lastCounted) {
                hits.push_back(Hit{false, slot.createdAt, slot.id});
                lastCounted = cursor;
            }
            return end + 1 - base;
        };
        if (rows.empty() || chunk.unsignedFrom != Chunk::kNone) {
            scan(chunk.data.data(), chunk.used, foldedQuery, positions, onMatch);
            continue;
        }
        // Runs of candidate blocks become regions; they are gathered first and then scanned
        // with the next regions already requested from memory, since candidates lie scattered
        // over the arena and each would otherwise wait for its own cache miss.
        regions.clear();
        const size_t blocks = (chunk.used + kBlockSize - 1) / kBlockSize;
        const size_t tiles = (blocks + kTileBlocks - 1) / kTileBlocks;
        const bool checkQuints = chunk.hasQuintBlocks && !quintRows.empty();
        const bool passQuintBlocks = chunk.hasQuintBlocks && quintRows.empty();
        for (size_t tile = 0; tile < tiles; ++tile) {
            if (tile + 1 < tiles) {
                for (unsigned row : rows) __builtin_prefetch(chunk.line(tile + 1, row));
                if (checkQuints)
                    for (unsigned row : quintRows) __builtin_prefetch(chunk.line(tile + 1, row));
            }
            uint64_t candidates[kLineWords];
            std::memcpy(candidates, chunk.line(tile, rows[0]), sizeof candidates);
            for (size_t r = 1; r < rows.size(); ++r) {
                const uint64_t* line = chunk.line(tile, rows[r]);
                for (size_t w = 0; w < kLineWords; ++w) candidates[w] &= line[w];
            }
            if (checkQuints) {
                uint64_t quintCandidates[kLineWords];
                std::memcpy(quintCandidates, chunk.line(tile, quintRows[0]),
                            sizeof quintCandidates);
                for (size_t r = 1; r < quintRows.size(); ++r) {
                    const uint64_t* line = chunk.line(tile, quintRows[r]);
                    for (size_t w = 0; w < kLineWords; ++w) quintCandidates[w] &= line[w];
                }
                const uint64_t* marked = chunk.quintBlocks.data() + tile * kLineWords;
                for (size_t w = 0; w < kLineWords; ++w)
                    candidates[w] =
                        (candidates[w] & ~marked[w]) | (quintCandidates[w] & marked[w]);
            } else if (passQuintBlocks) {
                const uint64_t* marked = chunk.quintBlocks.data() + tile * kLineWords;
                for (size_t w = 0; w < kLineWords; ++w) candidates[w] |= marked[w];
            }
            // The open group's bits are not in the tile yet.
            if (chunk.openGroup != Chunk::kNone && chunk.openGroup / kLineWords == tile)
                candidates[chunk.openGroup % kLineWords] = chunk.openCandidates(rows, quintRows);
            for (size_t w = 0; w < kLineWords; ++w) {
                uint64_t bits = candidates[w];
                while (bits) {
                    const size_t block =
                        tile * kTileBlocks + w * 64 + size_t(__builtin_ctzll(bits));
                    bits &= bits - 1;
                    if (!regions.empty() && regions.back().second == block)
                        regions.back().second = block + 1;
                    else
                        regions.emplace_back(block, block + 1);
                }
            }
        }
        constexpr size_t kPrefetchAhead = 16;
        for (size_t r = 0; r < regions.size(); ++r) {
            if (r + kPrefetchAhead < regions.size()) {
                const char* ahead =
                    chunk.data.data() + regions[r + kPrefetchAhead].first * kBlockSize;
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
            }
            base = regions[r].first * kBlockSize;
            const size_t end = std::min(regions[r].second * kBlockSize + n - 1, chunk.used);
            if (end > base) scan(chunk.data.data() + base, end - base, foldedQuery, positions,
                                 onMatch);
        }
    }
    if (matchCount) *matchCount = qsizetype(hits.size());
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
    size_t bytes = m_locations->memoryBytes() + m_chunks.capacity() * sizeof(void*);
    for (const auto& chunk : m_chunks)
        bytes += sizeof(Chunk) + chunk->data.size() + chunk->bits.size() +
                 chunk->quintBlocks.capacity() * sizeof(uint64_t) +
                 (chunk->openBitmaps ? kGroupBlocks * kRowWords * sizeof(uint64_t) : 0) +
                 chunk->entrySlots.capacity() * sizeof(Slot) +
                 chunk->pinnedSlots.capacity() * sizeof(uint32_t);
    return bytes;
}
