/*
 * Stores a search index as a clear header followed by sealed boxes, each behind its length, and
 * rebuilds the index from such a file. The stamp, two numbers from the database's own header, ties
 * index and database together: write records it, and read refuses a file whose stamp differs from
 * the one given. Sealing and opening are spread over threads while the order of the boxes is kept.
 * A file that fails a check gives null, never part of an index.
 */
#include "SavedSearchIndex.h"

#include "ClipSearchIndex.h"
#include "ContentCipher.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

namespace {

constexpr char kMagic[8] = {'T', 'A', 'V', 'R', 'S', 'I', 'D', 'X'};
constexpr quint32 kFormatVersion = 1;
// Magic, format, change counter, page count, box count (4 bytes each after the magic), entry
// count (8 bytes).
constexpr qsizetype kHeaderBytes = 32;
// Each box's plain text begins with the header and the box's place.
constexpr qsizetype kBoxHeadBytes = kHeaderBytes + 4;
// Id, creation time, pin, text length.
constexpr qsizetype kRecordHeadBytes = 8 + 8 + 1 + 4;
// The least a sealed box must exceed its plain text by. With the box head of 32 + 4 bytes, read
// accepts no box shorter than 64.
constexpr qsizetype kSealedOverhead = 28;

struct Header {
    quint32 changeCounter = 0;
    quint32 pageCount = 0;
    quint32 boxCount = 0;
    quint64 entryCount = 0;
};

// Fixed offsets and little-endian order make the bytes independent of the machine. parseHeader
// must follow the same offsets, and a change to them needs a new kFormatVersion.
QByteArray headerBytes(const Header& header) {
    QByteArray out(kHeaderBytes, '\0');
    char* at = out.data();
    std::memcpy(at, kMagic, sizeof kMagic);
    qToLittleEndian<quint32>(kFormatVersion, at + 8);
    qToLittleEndian<quint32>(header.changeCounter, at + 12);
    qToLittleEndian<quint32>(header.pageCount, at + 16);
    qToLittleEndian<quint32>(header.boxCount, at + 20);
    qToLittleEndian<quint64>(header.entryCount, at + 24);
    return out;
}

std::optional<Header> parseHeader(QByteArrayView bytes) {
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const char* at = bytes.data();
    if (qFromLittleEndian<quint32>(at + 8) != kFormatVersion) return std::nullopt;
    return Header{qFromLittleEndian<quint32>(at + 12), qFromLittleEndian<quint32>(at + 16),
                  qFromLittleEndian<quint32>(at + 20), qFromLittleEndian<quint64>(at + 24)};
}

// `text` is a view, so the index it came from must stay unchanged while write runs.
struct Entry {
    qint64 id;
    QByteArrayView text;
    ClipSearchIndex::OrderKey key;
};

// Runs work(i) for every i below `count` on up to `threads` threads, the calling one included.
template <typename Work>
void onThreads(size_t count, unsigned threads, const Work& work) {
    std::atomic<size_t> next{0};
    const auto run = [&] {
        // The atomic increment gives each i to exactly one thread, and a thread that finishes
        // early takes the next one.
        for (size_t i = next++; i < count; i = next++) work(i);
    };
    // Joined by their destructors on return, so all work is done when the call ends. Declared
    // after `next` and `run`, they are destroyed before what they refer to.
    std::vector<std::jthread> helpers;
    // Three items and eight threads make two helpers beside the caller; a count of zero starts
    // none.
    const size_t helperCount = std::min<size_t>(std::max(threads, 1u), count);
    for (size_t i = 1; i < helperCount; ++i) helpers.emplace_back(run);
    run();
}

}  // namespace

std::optional<SavedSearchIndex::Stamp> SavedSearchIndex::stampOf(const QString& databasePath) {
    QFile file(databasePath);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray header = file.read(100);
    // An empty or shorter file, such as a database not yet written to, has no stamp. The two
    // numbers read below are big-endian in SQLite's format, unlike those of the index file.
    if (header.size() < 100 || !header.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return std::nullopt;
    return Stamp{qFromBigEndian<quint32>(header.data() + 24),
                 qFromBigEndian<quint32>(header.data() + 28)};
}

bool SavedSearchIndex::write(const QString& path, const ContentCipher& cipher,
                             const ClipSearchIndex& index, Stamp stamp, unsigned threads) {
    std::vector<Entry> entries;
    entries.reserve(size_t(index.size()));
    index.forEachEntry([&](qint64 id, QByteArrayView text, ClipSearchIndex::OrderKey key) {
        entries.push_back({id, text, key});
    });
    // Box b holds the entries from starts[b] up to starts[b + 1].
    std::vector<size_t> starts{0};
    qsizetype filled = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const qsizetype size = kRecordHeadBytes + entries[i].text.size();
        // The test for `filled` lets an entry larger than kBoxBytes have a box to itself without
        // an empty one before it. If kBoxBytes were 100, records of 60, 50 and 30 bytes would give
        // starts of 0, 1 and 3.
        if (filled > 0 && filled + size > kBoxBytes) {
            starts.push_back(i);
            filled = 0;
        }
        filled += size;
    }
    // An empty index gives starts of 0 and 0, hence one box with a head and no records, which is
    // why read can refuse a file without boxes.
    starts.push_back(entries.size());
    const size_t boxCount = starts.size() - 1;
    const QByteArray head =
        headerBytes({stamp.changeCounter, stamp.pageCount, quint32(boxCount), entries.size()});

    const auto plainBox = [&](size_t box) {
        QByteArray plain;
        plain.reserve(kBoxHeadBytes + kBoxBytes);
        plain.append(head);
        char place[4];
        qToLittleEndian<quint32>(quint32(box), place);
        plain.append(place, sizeof place);
        for (size_t i = starts[box]; i < starts[box + 1]; ++i) {
            const Entry& entry = entries[i];
            char record[kRecordHeadBytes];
            // The record is packed without padding: id at 0, creation time at 8, pin at 16, text
            // length at 17, text from 21. A text of 5 bytes takes 26.
            qToLittleEndian<qint64>(entry.id, record);
            qToLittleEndian<qint64>(entry.key.createdAt, record + 8);
            record[16] = entry.key.isPinned ? 1 : 0;
            qToLittleEndian<quint32>(quint32(entry.text.size()), record + 17);
            plain.append(record, sizeof record);
            plain.append(entry.text);
        }
        return plain;
    };

    // Written beside the file and renamed over it once whole. Not synced to the disk: a file
    // cut short by a crash does not open and the next start reads the history instead.
    const QString partPath = path + QStringLiteral(".part");
    // The permissions given to open apply only to a file it creates, so a leftover part file has
    // to go first.
    QFile::remove(partPath);
    QFile file(partPath);
    if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // A failed save drops the earlier file as well, here and below, so that no older index
        // stays behind.
        QFile::remove(path);
        return false;
    }
    bool written = file.write(head) == head.size();
    // Sealed a batch at a time on the threads, written in order.
    const size_t batch = size_t(std::max(threads, 1u)) * 2;
    std::vector<QByteArray> sealed(batch);
    for (size_t first = 0; written && first < boxCount; first += batch) {
        const size_t count = std::min(batch, boxCount - first);
        std::atomic<bool> failed{false};
        onThreads(count, threads, [&](size_t i) {
            // An exception that left a helper thread would end the process, so it is noted in
            // `failed` instead. Each call writes only its own slot of `sealed`, which needs no
            // lock.
            try {
                sealed[i] = cipher.seal(plainBox(first + i));
            } catch (const std::exception&) {
                failed = true;
            }
        });
        written = !failed;
        for (size_t i = 0; written && i < count; ++i) {
            char size[4];
            qToLittleEndian<quint32>(quint32(sealed[i].size()), size);
            written = file.write(size, sizeof size) == qint64(sizeof size) &&
                      file.write(sealed[i]) == sealed[i].size();
        }
    }
    // QFile buffers its writes, so a full disk may show only when close flushes them; the error is
    // asked for after that.
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    // Replaces an earlier file in one step (QFile::rename would not replace it).
    if (!written || ::rename(QFile::encodeName(partPath).constData(),
                             QFile::encodeName(path).constData()) != 0) {
        QFile::remove(partPath);
        QFile::remove(path);
        return false;
    }
    return true;
}

std::unique_ptr<ClipSearchIndex> SavedSearchIndex::read(const QString& path,
                                                        const ContentCipher& cipher, Stamp stamp,
                                                        unsigned threads) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const qint64 size = file.size();
    if (size < kHeaderBytes) return nullptr;
    // The mapping belongs to `file`, so `bytes`, `head` and the boxes are usable only until this
    // function returns.
    const uchar* mapped = file.map(0, size);
    if (mapped == nullptr) return nullptr;
    const QByteArrayView bytes(reinterpret_cast<const char*>(mapped), size);
    const std::optional<Header> header = parseHeader(bytes);
    if (!header || header->changeCounter != stamp.changeCounter ||
        header->pageCount != stamp.pageCount)
        return nullptr;
    const QByteArrayView head = bytes.first(kHeaderBytes);

    std::vector<QByteArrayView> boxes;
    // Walks the lengths only and opens nothing yet. Lengths are compared with what is left of the
    // file, so no slice can reach past its end.
    for (qsizetype at = kHeaderBytes; at < size;) {
        if (size - at < 4 || boxes.size() >= header->boxCount) return nullptr;
        const qsizetype length = qFromLittleEndian<quint32>(bytes.data() + at);
        at += 4;
        if (length < kSealedOverhead + kBoxHeadBytes || length > size - at) return nullptr;
        boxes.push_back(bytes.sliced(at, length));
        at += length;
    }
    // A file cut exactly between two boxes passes the loop and is caught here by the count.
    if (boxes.empty() || boxes.size() != header->boxCount) return nullptr;

    // Appends the entries of the plain text of box `box` to `index`; false when it is not that
    // box of this file or does not read whole.
    const auto append = [&](ClipSearchIndex& index, size_t box, QByteArrayView plain,
                            quint64& entryCount) {
        // Comparing the head inside the box with the clear one refuses a box saved under another
        // header, and the place refuses boxes that were swapped or repeated.
        if (plain.size() < kBoxHeadBytes || plain.first(kHeaderBytes) != head ||
            qFromLittleEndian<quint32>(plain.data() + kHeaderBytes) != box)
            return false;
        for (qsizetype at = kBoxHeadBytes; at < plain.size();) {
            if (plain.size() - at < kRecordHeadBytes) return false;
            const char* record = plain.data() + at;
            const qint64 id = qFromLittleEndian<qint64>(record);
            const qint64 createdAt = qFromLittleEndian<qint64>(record + 8);
            const char pinned = record[16];
            const qsizetype length = qFromLittleEndian<quint32>(record + 17);
            at += kRecordHeadBytes;
            // `contains` sees only the index of this thread's run, not the ids that other threads
            // have added. The length is checked before the text is sliced.
            if (id < 0 || (pinned != 0 && pinned != 1) || length > plain.size() - at ||
                index.contains(id))
                return false;
            index.appendUnsigned(id, plain.sliced(at, length), {pinned == 1, createdAt});
            at += length;
            ++entryCount;
        }
        return true;
    };

    // Each thread opens a run of boxes into an index of its own (copying the texts into fresh
    // memory is most of the work); the runs are joined in order.
    const size_t count = boxes.size();
    // Zero threads count as one, and there are never more parts than boxes, so each part has at
    // least one box.
    const size_t parts = std::clamp<size_t>(threads, 1, count);
    std::vector<std::unique_ptr<ClipSearchIndex>> partial(parts);
    std::vector<quint64> partEntries(parts, 0);
    std::atomic<bool> failed{false};
    onThreads(parts, unsigned(parts), [&](size_t part) {
        auto index = std::make_unique<ClipSearchIndex>();
        ContentCipher::Opener opener(cipher);
        // Splits the boxes into adjoining runs of nearly equal length: 10 boxes in 4 parts give 0
        // to 1, 2 to 4, 5 to 6 and 7 to 9.
        for (size_t box = count * part / parts; box < count * (part + 1) / parts; ++box) {
            // One failure makes the other threads stop before their next box. A part that returns
            // here leaves its slot null, so `failed` must be checked before the parts are joined.
            if (failed) return;
            try {
                if (!append(*index, box, opener.openInPlace(boxes[box]), partEntries[part]))
                    failed = true;
            } catch (const std::exception&) {
                failed = true;
            }
        }
        partial[part] = std::move(index);
    });
    if (failed) return nullptr;
    std::unique_ptr<ClipSearchIndex> index = std::move(partial.front());
    quint64 entryCount = partEntries.front();
    for (size_t part = 1; part < parts; ++part) {
        if (!index->appendIndex(std::move(*partial[part]))) return nullptr;
        entryCount += partEntries[part];
    }
    // The last check: the records read from all parts must add up to the number in the header.
    if (entryCount != header->entryCount) return nullptr;
    return index;
}
