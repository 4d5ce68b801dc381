// Lists, search and maintenance of the clip store.
#include "ClipStore.h"

#include "ClipSearchIndex.h"
#include "DateTimeText.h"
#include "ItemContentSealing.h"
#include "SavedSearchIndex.h"
#include "TavrinError.h"
#include "TextHelpers.h"
#include "TransactionPacer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <sched.h>
#endif

namespace {

// Every column but the full image and the normalized hash (both read as NULL).
const QString kListColumns = QStringLiteral(
    "id, kind, encPlainText, encRtfData, NULL AS encImageData, encThumbnail, encOcrText, "
    "encTitle, encFileURLs, sourceAppBundleID, sourceAppName, createdAt, isPinned, "
    "contentHash, byteSize, expiresAt, NULL AS normalizedHash");
// The same columns, with plain text, RTF and file list read as NULL for the ids of the JSON
// array bound first: the clips whose opened content the store keeps. SQLite reads a column
// only in the branch that names it, so such a clip's megabytes are not even read.
const QString kListSelectKeepingOpened = QStringLiteral(
    "WITH opened(openedId) AS (SELECT value FROM json_each(?))\n"
    "SELECT id, kind, "
    "CASE WHEN id IN opened THEN NULL ELSE encPlainText END AS encPlainText, "
    "CASE WHEN id IN opened THEN NULL ELSE encRtfData END AS encRtfData, "
    "NULL AS encImageData, encThumbnail, encOcrText, encTitle, "
    "CASE WHEN id IN opened THEN NULL ELSE encFileURLs END AS encFileURLs, "
    "sourceAppBundleID, sourceAppName, createdAt, isPinned, "
    "contentHash, byteSize, expiresAt, NULL AS normalizedHash");
// The names the select lists above give their columns, in order.
const QStringList kListColumnNames = {
    QStringLiteral("id"),           QStringLiteral("kind"),
    QStringLiteral("encPlainText"), QStringLiteral("encRtfData"),
    QStringLiteral("encImageData"), QStringLiteral("encThumbnail"),
    QStringLiteral("encOcrText"),   QStringLiteral("encTitle"),
    QStringLiteral("encFileURLs"),  QStringLiteral("sourceAppBundleID"),
    QStringLiteral("sourceAppName"), QStringLiteral("createdAt"),
    QStringLiteral("isPinned"),     QStringLiteral("contentHash"),
    QStringLiteral("byteSize"),     QStringLiteral("expiresAt"),
    QStringLiteral("normalizedHash")};

// A list row as a record, reading the columns by their place in the select list: the same
// result as ClipItemRecord::decode without a name lookup per column (lists read hundreds of
// rows per call). Used only for rows whose column names were checked against the list.
ClipItemRecord listRecord(const Row& row) {
    ClipItemRecord record;
    record.id = row.value(0).optionalInt64();
    record.kind = row.value(1).toText();
    record.encPlainText = row.value(2).optionalBlob();
    record.encRtfData = row.value(3).optionalBlob();
    record.encImageData = row.value(4).optionalBlob();
    record.encThumbnail = row.value(5).optionalBlob();
    record.encOcrText = row.value(6).optionalBlob();
    record.encTitle = row.value(7).optionalBlob();
    record.encFileURLs = row.value(8).optionalBlob();
    record.sourceAppBundleID = row.value(9).optionalText();
    record.sourceAppName = row.value(10).optionalText();
    record.createdAt = row.value(11).toDateTime();
    record.isPinned = row.value(12).toBool();
    record.contentHash = row.value(13).toText();
    record.byteSize = row.value(14).toInt64();
    record.expiresAt = row.value(15).optionalDateTime();
    record.normalizedHash = row.value(16).optionalText();
    return record;
}

const QString kListOrder = QStringLiteral("ORDER BY isPinned DESC, createdAt DESC, id DESC");
const QString kNewestFirst = QStringLiteral("ORDER BY createdAt DESC, id DESC");

// How long one transaction of a long clean-up may hold the database queue (see
// TransactionPacer).
constexpr std::chrono::microseconds kQueueHoldTarget{4000};
// Pages of the index build: a page is one read on the database queue, which lets other work
// reach the queue between pages. The first pages are small, as the disk is cold at start when
// the panel's first reads come; then pages grow to the largest size, which keeps the build
// short, and shrink again only while one takes longer than kIndexPageHoldTarget.
constexpr int kIndexBuildFirstPage = 256;
constexpr int kIndexBuildMaximumPage = 2048;
constexpr int kIndexBuildMinimumPage = 256;
constexpr std::chrono::microseconds kIndexPageHoldTarget{8000};
// Clips a search reads newest first while the index is not there yet, at most: enough for the
// matches of an everyday word; a rarer one waits for the index.
constexpr int kScanRowsBeforeTheIndex = 2048;
// The most bytes of the database file the index build maps into memory (SQLite maps no more
// than 2 GB however much is asked).
constexpr qint64 kIndexBuildMappedBytes = qint64(1) << 31;
// Bytes of text the index build leaves unsigned that one thread signs in one hold of the state
// lock once the index is installed: about a millisecond.
constexpr size_t kIndexSigningStep = size_t(256) << 10;
// How long signing gives way before each piece to a caller waiting for the lock.
constexpr auto kSigningGivesWayAtMost = std::chrono::milliseconds(2);
// Pages read ahead of the index, per folding thread: bounds the sealed and opened rows held at
// once while every thread has a page to fold.
constexpr size_t kPagesAheadPerThread = 2;
// Threads of the index build that read a file, each over a connection of its own: one per two
// hardware threads, at least two, at most four. Reading is what the whole build waits for:
// one thread took about 300 ms of processor time to read 100,000 clips, while opening and
// folding them took each of seven other threads less than half of that.
constexpr unsigned kIndexBuildMinimumReaders = 2;
constexpr unsigned kIndexBuildMaximumReaders = 4;
// Rows of one id range the readers read at once, about.
constexpr qint64 kIndexBuildRowsPerRange = 512;

// The hardware threads this process may run on: fewer than the machine has when it is bound
// to some cores (a container's CPU set, taskset). More threads than that only take turns with
// the one that reads the pages.
unsigned availableHardwareThreads() {
#ifdef __linux__
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        return unsigned(CPU_COUNT(&cpus));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// How much of the database file reads take from a mapping of it (0: none, every page is
// copied into the connection's cache).
void setMappedReads(AppDatabase& database, qint64 bytes) {
    database.dbQueue().read([bytes](DatabaseConnection& db) {
        db.query(QStringLiteral("PRAGMA mmap_size = %1").arg(bytes));
    });
}

// A JSON array of ids, bound as one text parameter and read with json_each: no statement ever
// needs one host parameter per id, however many ids there are.
QString idArrayJson(const auto& ids) {
    QString json;
    json.reserve(qsizetype(ids.size()) * 8 + 2);
    json.append(QLatin1Char('['));
    bool first = true;
    for (qint64 id : ids) {
        if (!first) json.append(QLatin1Char(','));
        json.append(QString::number(id));
        first = false;
    }
    json.append(QLatin1Char(']'));
    return json;
}

// Both loops take eight bytes a step: at the build's optimisation level the compiler leaves a
// loop over single bytes as it is, and folding then took a sixth of the index build.
constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t everyByte(uint8_t byte) { return 0x0101010101010101ull * byte; }

bool isAscii(QByteArrayView bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const qsizetype size = bytes.size();
    uint64_t any = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        any |= word;
    }
    for (; i < size; ++i) any |= data[i];
    return (any & kHighBits) == 0;
}

void appendLowercasedAscii(QByteArray& out, QByteArrayView ascii) {
    const qsizetype start = out.size();
    out.resize(start + ascii.size());
    const auto* source = reinterpret_cast<const uint8_t*>(ascii.data());
    auto* target = reinterpret_cast<uint8_t*>(out.data()) + start;
    const qsizetype size = ascii.size();
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, source + i, sizeof word);
        // Bytes below 0x80 carry into no neighbour: the high bit of a byte of the first sum
        // says "at least 'A'", of the second "above 'Z'".
        const uint64_t fromA = word + everyByte(0x80 - 'A');
        const uint64_t pastZ = word + everyByte(0x80 - 'Z' - 1);
        const uint64_t upper = fromA & ~pastZ & kHighBits;
        word |= upper >> 2;  // 0x80 >> 2 is the bit that makes a capital letter small
        std::memcpy(target + i, &word, sizeof word);
    }
    for (; i < size; ++i) {
        const uint8_t c = source[i];
        target[i] = uint8_t(c + (uint8_t(uint8_t(c - 'A') < 26) << 5));
    }
}

// Appends the folded form of one part of a search text, cut to `characterLimit` characters
// (none: no cut). Plain ASCII and Latin text take fast roads; the rest is decoded, lowercased
// and composed through QString.
void appendFoldedPart(QByteArray& out, QByteArrayView utf8, qsizetype characterLimit) {
    // A text of at most `characterLimit` bytes has at most that many characters.
    if (characterLimit < 0 || utf8.size() <= characterLimit) {
        if (isAscii(utf8)) {
            appendLowercasedAscii(out, utf8);
            return;
        }
        if (ClipSearchIndex::appendFoldedUtf8(out, utf8)) return;
    }
    QString text = utf8.isValidUtf8() ? QString::fromUtf8(utf8) : decodeUtf8WithRepair(utf8);
    if (characterLimit >= 0 && text.size() > characterLimit)
        text = TextHelpers::prefixCharacters(text, characterLimit);
    out.append(ClipSearchIndex::foldText(text));
}

// A page of index rows, opened and folded: the texts one after another and where each ends.
struct FoldedPage {
    struct Entry {
        qint64 id;
        qsizetype end;
        ClipSearchIndex::OrderKey key;
    };
    QByteArray texts;
    std::vector<Entry> entries;
};

// A page of index rows as read, nothing opened yet: the bytes of each row's sealed columns,
// source app and time lie one after another in one buffer, so reading a row makes no object
// of its own. Pages are used again once folded (clear() keeps the buffers' capacity): fresh
// buffers of this size would come from the kernel each time, and the page faults of filling
// them cost more than the copy itself.
struct SealedPage {
    // Where a column's bytes lie; none for NULL (and, for a sealed column, any value that is
    // no blob: it does not open).
    struct Part {
        qsizetype start = 0;
        qsizetype size = -1;
        bool isNone() const { return size < 0; }
    };
    struct Entry {
        qint64 id;
        bool isPinned;
        Part title, text, ocr, app, createdAt;
    };
    std::vector<char> bytes;
    std::vector<Entry> entries;

    QByteArrayView view(Part part) const {
        return QByteArrayView(bytes.data() + part.start, part.size);
    }
    void clear() {
        bytes.clear();
        entries.clear();
    }
};

// The columns of the rows a SealedPage is read from, in the order readSealedRow reads them.
const QString kIndexBuildColumns = QStringLiteral(
    "SELECT id, encPlainText, encOcrText, encTitle, sourceAppName, isPinned, createdAt "
    "FROM clipItem ");

// Appends one row of kIndexBuildColumns to `page`. The reads are as strict as the copying
// ones (a wrong type throws DatabaseError), except that a sealed column holding no blob is
// only left out, as one that does not open.
void readSealedRow(SealedPage& page, const DatabaseConnection::RowView& row) {
    auto keep = [&](QByteArrayView bytes) {
        const SealedPage::Part part{qsizetype(page.bytes.size()), bytes.size()};
        page.bytes.insert(page.bytes.end(), bytes.begin(), bytes.end());
        return part;
    };
    auto sealed = [&](int column) {
        const std::optional<QByteArrayView> box = row.blobIfAny(column);
        return box ? keep(*box) : SealedPage::Part{};
    };
    SealedPage::Entry entry{row.int64(0), row.boolean(5), {}, {}, {}, {}, {}};
    entry.title = sealed(3);
    entry.text = sealed(1);
    entry.ocr = sealed(2);
    if (!row.isNull(4)) entry.app = keep(row.text(4));
    entry.createdAt = keep(row.text(6));
    page.entries.push_back(entry);
}

// Rows of a SealedPage -> the folded search texts, as ClipStore::searchText and foldText make
// them. A column that does not open is left out of its row's text.
FoldedPage foldRows(const ContentCipher& cipher, const SealedPage& sealed) {
    FoldedPage page;
    page.entries.reserve(sealed.entries.size());
    // Folded texts are about as long as their sealed boxes, which are 28 bytes longer.
    page.texts.reserve(qsizetype(sealed.bytes.size()));
    ContentCipher::Opener opener(cipher);
    for (const SealedPage::Entry& row : sealed.entries) {
        bool first = true;
        auto separate = [&] {
            if (!first) page.texts.append('\n');
            first = false;
        };
        // Each part is folded before the next is opened: the opener keeps one plain text.
        auto openPart = [&](SealedPage::Part part) -> std::optional<QByteArrayView> {
            if (part.isNone()) return std::nullopt;
            try {
                return opener.openInPlace(sealed.view(part));
            } catch (const TavrinError&) {
                return std::nullopt;
            }
        };
        if (auto title = openPart(row.title)) {
            separate();
            appendFoldedPart(page.texts, *title, -1);
        }
        if (auto text = openPart(row.text)) {
            separate();
            appendFoldedPart(page.texts, *text, ClipStore::kSearchTextCharacterLimit);
        }
        if (auto ocr = openPart(row.ocr); ocr && !ocr->isEmpty()) {
            separate();
            appendFoldedPart(page.texts, *ocr, ClipStore::kSearchTextCharacterLimit);
        }
        if (!row.app.isNone()) {
            separate();
            page.texts.append(ClipSearchIndex::foldText(QString::fromUtf8(sealed.view(row.app))));
        }
        const std::optional<QDateTime> createdAt =
            DateTimeText::fromText(QString::fromUtf8(sealed.view(row.createdAt)));
        page.entries.push_back(FoldedPage::Entry{
            row.id, page.texts.size(),
            ClipSearchIndex::OrderKey{row.isPinned,
                                      createdAt ? createdAt->toMSecsSinceEpoch() : 0}});
    }
    return page;
}

// Fills an index from pages of rows: opens and folds them on up to `maxThreads` threads of its
// own, started as pages arrive, and appends the folded pages to the index in the order they
// were submitted (whichever thread folded the next page in order appends it, one at a time).
// The chunks the appends fill on the way are signed by the same threads while no page waits
// to be folded. Going away, it stops and waits for its threads; chunks not signed by then stay
// unsigned (ClipSearchIndex::signSomeAppended signs them later).
class IndexLoader {
public:
    IndexLoader(const ContentCipher& cipher, ClipSearchIndex& index, unsigned maxThreads)
        : m_cipher(cipher), m_index(index), m_maxThreads(maxThreads) {}
    ~IndexLoader() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            threads.swap(m_threads);
        }
        m_workReady.notify_all();
        for (std::thread& thread : threads) thread.join();
    }
    IndexLoader(const IndexLoader&) = delete;
    IndexLoader& operator=(const IndexLoader&) = delete;

    // An empty page to read into: one that was folded already, or a new one.
    SealedPage takeEmptyPage() {
        std::lock_guard lock(m_mutex);
        if (m_emptyPages.empty()) return SealedPage();
        SealedPage page = std::move(m_emptyPages.back());
        m_emptyPages.pop_back();
        return page;
    }
    // Pages go into the index in the order of their numbers, 0, 1, 2 ...: each number is
    // submitted once, from any thread.
    void submit(SealedPage rows) { submit(m_nextNumber++, std::move(rows)); }
    void submit(size_t number, SealedPage rows) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.emplace_back(number, std::move(rows));
            ++m_submitted;
            const size_t waiting = m_submitted - m_appended;
            if (m_threads.size() < m_maxThreads && m_threads.size() < waiting)
                m_threads.emplace_back([this] { work(); });
        }
        m_workReady.notify_one();
    }
    // Ends the loading: every wait throws `error` from now on (unless an earlier error came).
    void fail(std::exception_ptr error) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_error) m_error = std::move(error);
        }
        m_progress.notify_all();
    }
    // Waits until at most `pages` submitted pages are not in the index yet; throws what opening,
    // folding or appending threw.
    void waitUntilPending(size_t pages) {
        std::unique_lock lock(m_mutex);
        m_progress.wait(lock, [&] { return m_error || m_submitted - m_appended <= pages; });
        if (m_error) std::rethrow_exception(m_error);
    }

private:
    void work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_workReady.wait(lock, [&] {
                return m_stopping || !m_queue.empty() || !m_signings.empty();
            });
            if (m_stopping) return;
            // Pages first: the index is searched as soon as the last page is in, and a chunk
            // that no thread got to sign by then is signed after that (see ClipStore).
            if (m_queue.empty()) {
                ClipSearchIndex::ChunkSigning signing = m_signings.back();
                m_signings.pop_back();
                lock.unlock();
                signing.run();
                lock.lock();
                continue;
            }
            auto [number, rows] = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            try {
                FoldedPage page = foldRows(m_cipher, rows);
                rows.clear();
                lock.lock();
                m_emptyPages.push_back(std::move(rows));
                m_folded.emplace(number, std::move(page));
                if (!m_appending) appendFoldedInOrder(lock);
            } catch (...) {
                if (!lock.owns_lock()) lock.lock();
                if (!m_error) m_error = std::current_exception();
            }
            m_progress.notify_all();
        }
    }
    // Called with the lock held; releases it while appending.
    void appendFoldedInOrder(std::unique_lock<std::mutex>& lock) {
        m_appending = true;
        std::vector<ClipSearchIndex::ChunkSigning> filled;
        for (auto next = m_folded.find(m_appended); next != m_folded.end() && !m_error;
             next = m_folded.find(m_appended)) {
            const FoldedPage page = std::move(next->second);
            m_folded.erase(next);
            lock.unlock();
            try {
                qsizetype start = 0;
                for (const FoldedPage::Entry& entry : page.entries) {
                    m_index.appendUnsigned(
                        entry.id, QByteArrayView(page.texts).sliced(start, entry.end - start),
                        entry.key);
                    start = entry.end;
                }
                filled = m_index.takeFilledChunks();
            } catch (...) {
                lock.lock();
                m_appending = false;
                throw;
            }
            lock.lock();
            ++m_appended;
            m_signings.insert(m_signings.end(), filled.begin(), filled.end());
            for (size_t i = 0; i < filled.size(); ++i) m_workReady.notify_one();
            m_progress.notify_all();
        }
        m_appending = false;
    }

    const ContentCipher& m_cipher;
    ClipSearchIndex& m_index;  // written only by the thread that set m_appending
    const unsigned m_maxThreads;
    std::atomic<size_t> m_nextNumber{0};  // of submit() without a number
    std::vector<std::thread> m_threads;  // under m_mutex; joined by the owner's thread
    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_progress;
    std::deque<std::pair<size_t, SealedPage>> m_queue;
    std::vector<ClipSearchIndex::ChunkSigning> m_signings;
    std::vector<SealedPage> m_emptyPages;
    std::map<size_t, FoldedPage> m_folded;
    size_t m_submitted = 0;
    size_t m_appended = 0;
    bool m_appending = false;
    bool m_stopping = false;
    std::exception_ptr m_error;
};

}  // namespace

// --- Lists -----------------------------------------------------------------------------

// Same result as one "ORDER BY isPinned DESC, createdAt DESC, id DESC LIMIT ?" over the table,
// in two steps that avoid sorting the whole history: the pinned rows by their known ids, then
// the unpinned ones newest first along the createdAt index, which stops after `limit` rows.
QList<ClipItem> ClipStore::recent(int limit, ContentForm form) {
    if (limit <= 0) return {};
    for (;;) {
        ListState state = listState(form);
        const QList<qint64> pinned = state.pinned ? std::move(*state.pinned) : pinnedIDs();
        const QList<qint64>& damaged = state.damaged;
        const OpenedSnapshot& opened = state.opened;
        const QString openedJson = idArrayJson(opened.ids);
        const QString skipDamaged =
            damaged.isEmpty() ? QString()
                              : QStringLiteral("AND id NOT IN (SELECT value FROM json_each(?))\n");
        const QString pinnedSql = kListSelectKeepingOpened +
                                  QStringLiteral(" FROM clipItem\n"
                                                 "WHERE id IN (SELECT value FROM json_each(?)) "
                                                 "AND isPinned = 1\n") +
                                  skipDamaged + kNewestFirst + QStringLiteral("\nLIMIT ?");
        const QString unpinnedSql = kListSelectKeepingOpened +
                                    QStringLiteral(" FROM clipItem\nWHERE isPinned = 0\n") +
                                    skipDamaged + kNewestFirst + QStringLiteral("\nLIMIT ?");
        const QList<Row> rows = m_database.dbQueue().read([&](DatabaseConnection& db) {
            QList<Row> result;
            if (!pinned.isEmpty()) {
                QList<SqlValue> args = {openedJson, idArrayJson(pinned)};
                if (!damaged.isEmpty()) args.append(idArrayJson(damaged));
                args.append(limit);
                result = db.query(pinnedSql, args);
            }
            if (result.size() < limit) {
                QList<SqlValue> args = {openedJson};
                if (!damaged.isEmpty()) args.append(idArrayJson(damaged));
                args.append(limit - int(result.size()));
                result.append(db.query(unpinnedSql, args));
            }
            return result;
        });
        QList<ClipItem> items;
        // A newly found damaged row left a gap: read again without it.
        if (!itemsFromRows(rows, items, &opened)) return items;
    }
}

QList<qint64> ClipStore::pinnedIDs() {
    for (;;) {
        std::uint64_t noted = 0;
        {
            const auto lock = lockStateForReader();
            if (m_pinnedIDs) return QList<qint64>(m_pinnedIDs->begin(), m_pinnedIDs->end());
            noted = m_pinGeneration;
        }
        const QList<Row> rows = m_database.dbQueue().read([](DatabaseConnection& db) {
            return db.query(QStringLiteral("SELECT id FROM clipItem WHERE isPinned = 1"));
        });
        std::set<qint64> ids;
        for (const Row& row : rows) ids.insert(row.value(0).toInt64());
        const auto lock = lockStateExclusivelyForReader();
        if (!m_pinnedIDs && m_pinGeneration == noted) m_pinnedIDs = std::move(ids);
        // Otherwise a pin changed while we read: read again (or take the set installed).
    }
}

QList<ClipItem> ClipStore::searchClips(const QString& query, int limit, ContentForm form) {
    const QByteArray needle = ClipSearchIndex::foldQuery(query);
    if (needle.isEmpty()) return recent(limit, form);
    if (limit <= 0) return {};

    bool scanned = false;
    for (;;) {
        std::vector<qint64> candidates;
        for (bool searched = false; !searched;) {
            bool buildRunning = false;
            {
                const auto lock = lockStateForReader();
                if (m_searchIndex) {
                    const qsizetype known = qsizetype(m_reportedDamagedIDs.size());
                    candidates = m_searchIndex->search(needle, qsizetype(limit) + known);
                    std::erase_if(candidates,
                                  [&](qint64 id) { return m_reportedDamagedIDs.count(id); });
                    if (candidates.size() > size_t(limit)) candidates.resize(size_t(limit));
                    searched = true;
                    continue;
                }
                buildRunning = m_indexBuilds > 0;
            }
            if (!buildRunning) {
                ensureSearchIndex();  // absent, or dropped meanwhile: build it
                continue;
            }
            if (!scanned) {
                scanned = true;
                if (std::optional<QList<ClipItem>> found = scanClips(needle, limit))
                    return std::move(*found);
            }
            // Takes the index of the running build, or begins the expected one; the start-up
            // work that expected it signs it.
            installSearchIndex();
        }
        if (candidates.empty()) return {};

        const OpenedSnapshot opened = openedSnapshot(form);
        const QString sql = kListSelectKeepingOpened +
                            QStringLiteral(" FROM clipItem\n"
                                           "WHERE id IN (SELECT value FROM json_each(?))\n") +
                            kListOrder + QStringLiteral("\nLIMIT ?");
        const QList<SqlValue> args = {idArrayJson(opened.ids), idArrayJson(candidates), limit};
        const QList<Row> rows = m_database.dbQueue().read(
            [&](DatabaseConnection& db) { return db.query(sql, args); });
        QList<ClipItem> items;
        if (!itemsFromRows(rows, items, &opened)) return items;
    }
}

ClipStore::OpenedSnapshot ClipStore::openedSnapshot(ContentForm form) const {
    const auto lock = lockStateForReader();
    return {form == ContentForm::listed ? m_openedContent.ids() : m_openedContent.wholeIDs(),
            m_openedContent.generation(), form};
}

ClipStore::ListState ClipStore::listState(ContentForm form) const {
    const auto lock = lockStateForReader();
    ListState state;
    if (m_pinnedIDs) state.pinned.emplace(m_pinnedIDs->begin(), m_pinnedIDs->end());
    state.damaged = QList<qint64>(m_reportedDamagedIDs.begin(), m_reportedDamagedIDs.end());
    state.opened = {form == ContentForm::listed ? m_openedContent.ids()
                                                : m_openedContent.wholeIDs(),
                    m_openedContent.generation(), form};
    return state;
}

std::shared_lock<std::shared_mutex> ClipStore::lockStateForReader() const {
    ++m_readersWaiting;
    std::shared_lock lock(m_stateLock);
    --m_readersWaiting;
    return lock;
}

std::unique_lock<std::shared_mutex> ClipStore::lockStateExclusivelyForReader() const {
    ++m_readersWaiting;
    std::unique_lock lock(m_stateLock);
    --m_readersWaiting;
    return lock;
}

qsizetype ClipStore::largestOpenedFileListForTesting() {
    std::unique_lock lock(m_stateLock);
    qsizetype largest = 0;
    for (qint64 id : m_openedContent.ids()) {
        if (const std::optional<OpenedContentCache::Content> content = m_openedContent.find(id))
            largest = std::max(largest, content->fileURLs.size());
    }
    return largest;
}

bool ClipStore::itemsFromRows(const QList<Row>& rows, QList<ClipItem>& items,
                              const OpenedSnapshot* opened) {
    bool foundNewDamage = false;
    const auto noteDamaged = [&](qint64 id, const TavrinError& error) {
        bool isNew = false;
        {
            const auto lock = lockStateExclusivelyForReader();
            isNew = m_reportedDamagedIDs.insert(id).second;
        }
        if (isNew) {
            reportDamagedRow(id, error);
            foundNewDamage = true;
        }
    };
    const bool isListRow = !rows.isEmpty() && rows.first().columnNames() == kListColumnNames;
    QList<ClipItemRecord> records;
    records.reserve(rows.size());
    for (const Row& row : rows) {
        try {
            records.append(isListRow ? listRecord(row) : ClipItemRecord::decode(row));
        } catch (const TavrinError& error) {
            noteDamaged(row.value(0).toInt64(), error);
        }
    }

    // The content left out of the read: kept, or read again where its entry has gone.
    std::map<qint64, OpenedContentCache::Content> kept;
    if (opened && !opened->ids.isEmpty()) {
        QList<qint64> readAgain;
        {
            const auto lock = lockStateExclusivelyForReader();
            const bool unchanged = m_openedContent.generation() == opened->generation;
            for (const ClipItemRecord& record : std::as_const(records)) {
                if (!record.id || !opened->ids.contains(*record.id)) continue;
                std::optional<OpenedContentCache::Content> content;
                if (unchanged) content = m_openedContent.find(*record.id);
                if (content) kept.emplace(*record.id, std::move(*content));
                else readAgain.append(*record.id);
            }
        }
        if (!readAgain.isEmpty()) {
            const QString sql = QStringLiteral("SELECT ") + kListColumns +
                                QStringLiteral(" FROM clipItem\n"
                                               "WHERE id IN (SELECT value FROM json_each(?))");
            const QList<Row> again = m_database.dbQueue().read([&](DatabaseConnection& db) {
                return db.query(sql, {idArrayJson(readAgain)});
            });
            std::map<qint64, ClipItemRecord> fresh;
            for (const Row& row : again) {
                ClipItemRecord record = listRecord(row);
                fresh.emplace(*record.id, std::move(record));
            }
            QList<ClipItemRecord> merged;
            merged.reserve(records.size());
            for (ClipItemRecord& record : records) {
                if (record.id && readAgain.contains(*record.id)) {
                    // Deleted since the list was read: left out, as a later read would.
                    const auto it = fresh.find(*record.id);
                    if (it != fresh.end()) merged.append(std::move(it->second));
                } else {
                    merged.append(std::move(record));
                }
            }
            records = std::move(merged);
        }
    }

    items.reserve(records.size());
    std::vector<std::pair<ClipItem, qsizetype>> large;
    const ContentForm form = opened ? opened->form : ContentForm::whole;
    for (const ClipItemRecord& record : std::as_const(records)) {
        try {
            ClipItem item = makeItem(record, form);
            const auto keptContent = record.id ? kept.find(*record.id) : kept.end();
            if (keptContent != kept.end()) {
                item.plainText = keptContent->second.plainText;
                item.rtfData = keptContent->second.rtfData;
                item.fileURLs = keptContent->second.fileURLs;
                item.wholeFileCount = keptContent->second.wholeFileCount;
            } else if (const qsizetype sealed = OpenedContentCache::sealedBytes(record)) {
                m_listOpenedContentBytes += sealed;
                // A whole read keeps no file list a listed read would cut: that would hand
                // listed reads the whole list, and keep it.
                if (opened && item.id && sealed >= OpenedContentCache::kMinimumSealedBytes &&
                    (form == ContentForm::listed ||
                     !ItemContentSealing::cuts(record, ContentForm::listed)))
                    large.emplace_back(item, sealed);
            }
            items.append(std::move(item));
        } catch (const TavrinError& error) {
            noteDamaged(record.id.value_or(0), error);
        }
    }
    if (!large.empty()) {
        const auto lock = lockStateExclusivelyForReader();
        // A row deleted since the snapshot may be among them: keep nothing from this read.
        if (m_openedContent.generation() == opened->generation) {
            for (const auto& [item, sealed] : large)
                m_openedContent.put(*item.id,
                                    {item.plainText, item.rtfData, item.fileURLs,
                                     item.wholeFileCount},
                                    sealed);
        }
    }
    return foundNewDamage;
}

void ClipStore::reportDamagedRow(qint64 id, const std::exception& error) {
    std::fprintf(stderr, "Tavrin: Clip %lld lässt sich nicht öffnen und wird ausgelassen: %s\n",
                 static_cast<long long>(id), error.what());
    std::fflush(stderr);
}

// --- Search index ----------------------------------------------------------------------

// The rows are read and folded as the index build reads and folds them (only the columns of
// the search text, opened and folded on the fast roads), and only the matches are read whole:
// opening every clip into a ClipItem and folding its text through QString took a rare word's
// scan about 70 ms of 2,048 clips, ahead of or beside the build it then waits for. A match is
// what the index would match.
std::optional<QList<ClipItem>> ClipStore::scanClips(const QByteArray& foldedQuery, int limit) {
    QList<ClipItem> matches;
    const QString matchedSql = QStringLiteral("SELECT ") + kListColumns +
                               QStringLiteral(" FROM clipItem\n"
                                              "WHERE id IN (SELECT value FROM json_each(?))\n") +
                               kListOrder;
    // Reads the matches of a page, in its order, until `limit` clips are found; a damaged row
    // is left out, as the index leaves it out, and the next match takes its place.
    const auto match = [&](const SealedPage& sealed) {
        const FoldedPage folded = foldRows(m_cipher, sealed);
        qsizetype start = 0;
        size_t next = 0;
        while (next < folded.entries.size()) {
            std::vector<qint64> ids;
            for (; next < folded.entries.size() && qsizetype(ids.size()) < limit - matches.size();
                 ++next) {
                const FoldedPage::Entry& entry = folded.entries[next];
                if (QByteArrayView(folded.texts).sliced(start, entry.end - start).contains(
                        foldedQuery))
                    ids.push_back(sealed.entries[next].id);
                start = entry.end;
            }
            if (ids.empty()) break;
            const QList<Row> rows = m_database.dbQueue().read(
                [&](DatabaseConnection& db) { return db.query(matchedSql, {idArrayJson(ids)}); });
            QList<ClipItem> items;
            itemsFromRows(rows, items);
            matches.append(std::move(items));
            if (matches.size() >= limit) return true;
        }
        return false;
    };
    const auto readPage = [&](const QString& sql, const QList<SqlValue>& args) {
        SealedPage page;
        m_database.dbQueue().read([&](DatabaseConnection& db) {
            return db.forEachRow(sql, args, [&](const DatabaseConnection::RowView& row) {
                readSealedRow(page, row);
            });
        });
        return page;
    };

    const QList<qint64> pinned = pinnedIDs();
    if (!pinned.isEmpty()) {
        const QString pinnedSql = kIndexBuildColumns +
                                  QStringLiteral("WHERE id IN (SELECT value FROM json_each(?)) "
                                                 "AND isPinned = 1\n") +
                                  kNewestFirst;
        if (match(readPage(pinnedSql, {idArrayJson(pinned)}))) return matches;
    }

    // Pages grow as the scan goes on: a frequent word is found in the first, small one; a rare
    // one reads the history in few statements.
    const QString firstPage = kIndexBuildColumns + QStringLiteral("WHERE isPinned = 0\n") +
                              kNewestFirst + QStringLiteral("\nLIMIT ?");
    const QString nextPage = kIndexBuildColumns +
                             QStringLiteral("WHERE isPinned = 0 AND (createdAt, id) < (?, ?)\n") +
                             kNewestFirst + QStringLiteral("\nLIMIT ?");
    std::optional<std::pair<SqlValue, qint64>> after;
    int read = 0;
    for (int pageSize = kIndexBuildFirstPage;;
         pageSize = std::min({pageSize * 2, kIndexBuildMaximumPage, kScanRowsBeforeTheIndex - read})) {
        const SealedPage page = after ? readPage(nextPage, {after->first, after->second, pageSize})
                                      : readPage(firstPage, {pageSize});
        if (match(page) || qsizetype(page.entries.size()) < pageSize) return matches;
        read += int(page.entries.size());
        // A rare word reads the newest clips only: reading every clip on this one thread would
        // take longer than the build, whose threads it would keep from the cores meanwhile.
        if (read >= kScanRowsBeforeTheIndex) return std::nullopt;
        const SealedPage::Entry& last = page.entries.back();
        after.emplace(QString::fromUtf8(page.view(last.createdAt)), last.id);
        std::shared_lock lock(m_stateLock);
        if (m_searchIndex || m_indexBuilds == 0) return std::nullopt;
    }
}

void ClipStore::ensureSearchIndex() {
    installSearchIndex();
    signSearchIndex();
    releaseBuildLeftovers();
}

void ClipStore::installSearchIndex() {
    for (;;) {
        std::uint64_t noted = 0;
        std::function<void()> hook;
        {
            // Counted until the lock is taken again after the wait for a running build.
            ++m_readersWaiting;
            std::unique_lock lock(m_stateLock);
            // The expected build is this one (or no longer needed): it counts as running
            // from here on without a gap.
            if (m_indexBuildExpected) {
                m_indexBuildExpected = false;
                --m_indexBuilds;
            }
            // One build at a time: a second caller takes the index the running one installs,
            // and builds only when that one installed none.
            m_indexBuildEnded.wait(lock, [&] { return m_searchIndex || !m_indexBuildRunning; });
            --m_readersWaiting;
            if (m_searchIndex) return;
            noted = m_searchGeneration;
            hook = m_indexBuildHook;
            ++m_indexBuilds;
            m_indexBuildRunning = true;
            m_buildLeftovers = true;
        }
        // Ends the build under the lock, in the same hold as the install, so that no waiting
        // caller sees neither a build nor an index in between.
        const auto endBuild = [this] {
            --m_indexBuilds;
            m_indexBuildRunning = false;
            m_indexBuildEnded.notify_all();
        };
        std::unique_ptr<ClipSearchIndex> fresh;
        bool saved = false;
        try {
            fresh = takeSavedIndex();
            saved = fresh != nullptr;
            if (!saved) {
                {
                    // What changed while the saved index was looked at is in what is read now.
                    std::shared_lock lock(m_stateLock);
                    noted = m_searchGeneration;
                }
                fresh = buildIndex();
            }
            if (hook) hook();
        } catch (...) {
            std::unique_lock lock(m_stateLock);
            endBuild();
            m_changesWhileLoading.reset();
            throw;
        }
        {
            std::unique_lock lock(m_stateLock);
            endBuild();
            if (saved) {
                // The saved index is the history as it was when the load began; the changes
                // since are made on it again.
                std::vector<IndexChange> changes = std::move(*m_changesWhileLoading);
                m_changesWhileLoading.reset();
                if (m_searchIndex) return;
                if (m_changesWhileLoadingLost) continue;  // the file is gone: build
                for (IndexChange& change : changes) {
                    switch (change.kind) {
                    case IndexChange::Kind::set:
                        fresh->set(change.id, change.foldedText, change.key);
                        break;
                    case IndexChange::Kind::remove:
                        fresh->remove(change.id);
                        break;
                    case IndexChange::Kind::pin:
                        fresh->setPinned(change.id, change.key.isPinned);
                        break;
                    }
                }
                m_searchIndex = std::move(fresh);
                return;
            }
            if (m_searchIndex) return;  // another caller installed one: ours is dropped
            if (m_searchGeneration != noted) continue;  // our map may be stale: build again
            m_searchIndex = std::move(fresh);
            return;
        }
    }
}

void ClipStore::keepSearchIndexAcrossRuns(const QString& path) {
    std::unique_lock lock(m_stateLock);
    m_savedIndexPath = path;
}

void ClipStore::noteChangeWhileLoading(IndexChange change) {
    if (m_changesWhileLoading) m_changesWhileLoading->push_back(std::move(change));
}

std::unique_ptr<ClipSearchIndex> ClipStore::takeSavedIndex() {
    QString path;
    {
        std::unique_lock lock(m_stateLock);
        path = m_savedIndexPath;
        if (path.isEmpty() || !QFileInfo::exists(path)) return nullptr;
        // From here on every change of the index is noted, before the state of the history
        // is read: a change committed after that read is noted too.
        m_changesWhileLoading.emplace();
        m_changesWhileLoadingLost = false;
    }
    std::unique_ptr<ClipSearchIndex> loaded;
    try {
        const std::optional<SavedSearchIndex::Stamp> stamp = historyStamp();
        if (stamp)
            loaded = SavedSearchIndex::read(path, m_cipher, *stamp, availableHardwareThreads());
    } catch (const std::exception&) {
        loaded.reset();
    }
    // Used once: the index changes from here on, and the file would hold removed clips.
    QFile::remove(path);
    if (!loaded) {
        std::unique_lock lock(m_stateLock);
        m_changesWhileLoading.reset();
    }
    return loaded;
}

std::optional<SavedSearchIndex::Stamp> ClipStore::historyStamp() {
    // Read while the queue is held: no change of this process is being committed.
    const QString databasePath = m_database.dbQueue().path();
    return m_database.dbQueue().read(
        [&](DatabaseConnection&) { return SavedSearchIndex::stampOf(databasePath); });
}

void ClipStore::saveSearchIndex() {
    std::unique_lock lock(m_stateLock);
    if (m_savedIndexPath.isEmpty() || !m_searchIndex) return;
    try {
        const std::optional<SavedSearchIndex::Stamp> stamp = historyStamp();
        if (stamp)
            SavedSearchIndex::write(m_savedIndexPath, m_cipher, *m_searchIndex, *stamp,
                                    availableHardwareThreads());
    } catch (const std::exception&) {
        // Not saved: the next start reads the history.
    }
}

std::shared_ptr<void> ClipStore::holdSigning() {
    {
        const std::lock_guard lock(m_signingHoldMutex);
        ++m_signingHolds;
    }
    return std::shared_ptr<void>(this, [](ClipStore* store) {
        {
            const std::lock_guard lock(store->m_signingHoldMutex);
            --store->m_signingHolds;
        }
        store->m_signingHoldsEnded.notify_all();
    });
}

int ClipStore::signingHoldsForTesting() const {
    const std::lock_guard lock(m_signingHoldMutex);
    return m_signingHolds;
}

void ClipStore::waitWhileSigningHeld(std::chrono::steady_clock::duration& budget) {
    std::unique_lock lock(m_signingHoldMutex);
    if (m_signingHolds == 0 || budget <= std::chrono::steady_clock::duration::zero()) return;
    const auto start = std::chrono::steady_clock::now();
    m_signingHoldsEnded.wait_for(lock, budget, [this] { return m_signingHolds == 0; });
    budget -= std::chrono::steady_clock::now() - start;
}

void ClipStore::signSearchIndex() {
    const unsigned threads = availableHardwareThreads();
    std::chrono::steady_clock::duration holdBudget = kSigningWaitsForHoldsAtMost;
    for (bool more = true; more;) {
        waitWhileSigningHeld(holdBudget);
        // A reader waiting for the lock goes first (a search reads unsigned text whole, the
        // panel's list waits for its rows): taken again at once after each piece, the lock would
        // keep it waiting until every piece is signed. Bounded: a caller counted while it waits
        // for another build takes a while.
        const auto yieldUntil = std::chrono::steady_clock::now() + kSigningGivesWayAtMost;
        while (m_readersWaiting.load() > 0 && std::chrono::steady_clock::now() < yieldUntil)
            std::this_thread::yield();
        std::unique_lock lock(m_stateLock);
        more = m_searchIndex && m_searchIndex->signSomeAppended(kIndexSigningStep, threads);
    }
}

void ClipStore::expectSearchIndexBuild() {
    std::unique_lock lock(m_stateLock);
    if (m_searchIndex || m_indexBuildExpected) return;
    m_indexBuildExpected = true;
    ++m_indexBuilds;
}

// The build reads the rows page by page on the database queue in id order, which is the order
// the clips were stored in: newest last, so that the chunks of the index hold clips of about one
// time each and a search can leave out the older ones. (Reading along the time index instead
// looked every row up in the table from the index, a sixth of the reading thread's time; a clip
// stored with an older time only makes its chunk span more time, the results stay the same.)
// Each page is one read; a change between pages advances the generation counter, so a build
// that saw it is never installed. The rows are opened and folded on up to all hardware threads
// but one while the next pages are read, and the folded pages go into the index in read
// order: the index is the same as one built by a single thread. The chunks that fill up on the
// way are signed by the same threads when they have no page to fold; what is left unsigned is
// signed after the index is installed (signSearchIndex). A column that does not open is left
// out of its row's text. A history in a file is read by several threads at once instead
// (buildIndexWithReaders); the queue reads it only when that fails, and for a database in
// memory, which no other connection can open.
std::unique_ptr<ClipSearchIndex> ClipStore::buildIndex() {
    const unsigned hardwareThreads = availableHardwareThreads();
    const unsigned foldingThreads = std::max(1u, hardwareThreads - 1);
    const unsigned readers =
        std::clamp(hardwareThreads / 2, kIndexBuildMinimumReaders, kIndexBuildMaximumReaders);
    const QString path = m_database.dbQueue().path();
    if (path != DatabaseConnection::kInMemoryPath) {
        try {
            return buildIndexWithReaders(path, readers, foldingThreads);
        } catch (const std::exception&) {
            // A connection of its own that could not be opened or read (the file locked
            // meanwhile by another program): the queue's connection reads it all instead.
        }
    }
    auto index = std::make_unique<ClipSearchIndex>();
    const QString firstPage = kIndexBuildColumns + QStringLiteral("ORDER BY id LIMIT ?");
    const QString nextPage = kIndexBuildColumns + QStringLiteral("WHERE id > ? ORDER BY id LIMIT ?");
    // The pages are read from the file mapped into memory while the build runs: a read into
    // the connection's cache copies every page of the history once more, which took a fifth of
    // the reading thread's time, and the reading thread is what the whole build waits for on
    // two cores. The mapping goes with the build's other leftovers (releaseBuildLeftovers).
    setMappedReads(m_database, kIndexBuildMappedBytes);
    {
        IndexLoader loader(m_cipher, *index, foldingThreads);
        TransactionPacer pacer(kIndexBuildFirstPage, kIndexBuildMinimumPage,
                               kIndexBuildMaximumPage, kIndexPageHoldTarget);
        std::optional<qint64> after;
        // The most bytes a row of a page took on average so far.
        size_t bytesPerRow = 0;
        for (bool more = true; more;) {
            SealedPage page = loader.takeEmptyPage();
            const int pageSize = pacer.size();
            // Room for the whole page, so that the buffer does not grow (each growth copies
            // all that was read) while the queue is held.
            page.bytes.reserve(size_t(pageSize) * bytesPerRow * 5 / 4);
            page.entries.reserve(size_t(pageSize));
            QElapsedTimer held;
            held.start();
            m_database.dbQueue().read([&](DatabaseConnection& db) {
                const auto read = [&](const DatabaseConnection::RowView& row) {
                    readSealedRow(page, row);
                };
                if (!after) return db.forEachRow(firstPage, {pageSize}, read);
                return db.forEachRow(nextPage, {*after, pageSize}, read);
            });
            pacer.record(int(page.entries.size()), std::chrono::nanoseconds(held.nsecsElapsed()));
            more = page.entries.size() == size_t(pageSize);
            if (page.entries.empty()) break;
            bytesPerRow = std::max(bytesPerRow, page.bytes.size() / page.entries.size());
            after = page.entries.back().id;
            loader.submit(std::move(page));
            loader.waitUntilPending(size_t(foldingThreads) * kPagesAheadPerThread);
        }
        loader.waitUntilPending(0);
    }
    return index;
}

// The history is cut into ranges of ids of about kIndexBuildRowsPerRange rows, which
// `readers` threads read one after another, each range in one statement over a read-only
// connection of the thread's own (with the file mapped), so that reads on the database queue
// meanwhile wait for none of them. The ranges go into the index in id order, as the pages of
// the queue's read do; the last range has no end, so a clip stored while the ranges were cut
// is read as well. Each range is its own snapshot: a change meanwhile advances the generation
// counter as it does between the queue's pages.
std::unique_ptr<ClipSearchIndex> ClipStore::buildIndexWithReaders(const QString& path,
                                                                  unsigned readers,
                                                                  unsigned foldingThreads) {
    auto index = std::make_unique<ClipSearchIndex>();
    const Row bounds = *m_database.dbQueue().read([](DatabaseConnection& db) {
        return db.queryOne(QStringLiteral("SELECT min(id), max(id), count(*) FROM clipItem"));
    });
    const qint64 rowCount = bounds.value(2).toInt64();
    if (rowCount == 0) return index;
    const qint64 firstID = bounds.value(0).toInt64();
    const qint64 span = bounds.value(1).toInt64() - firstID + 1;
    const qint64 ranges = std::max<qint64>(1, rowCount / kIndexBuildRowsPerRange);
    const qint64 rangeIDs = (span + ranges - 1) / ranges;
    const QString rangeSql =
        kIndexBuildColumns + QStringLiteral("WHERE id >= ? AND id < ? ORDER BY id");
    const QString lastRangeSql = kIndexBuildColumns + QStringLiteral("WHERE id >= ? ORDER BY id");
    const QString mapping = QStringLiteral("PRAGMA mmap_size = %1").arg(kIndexBuildMappedBytes);

    std::atomic<qint64> nextRange{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::exception_ptr error;
    {
        IndexLoader loader(m_cipher, *index, foldingThreads);
        const size_t ahead = size_t(foldingThreads) * kPagesAheadPerThread + readers;
        const auto read = [&] {
            try {
                DatabaseConnection connection(path, DatabaseConnection::ReadOnly::tag);
                connection.query(mapping);
                for (qint64 range = nextRange++; range < ranges && !failed; range = nextRange++) {
                    SealedPage page = loader.takeEmptyPage();
                    const auto keep = [&](const DatabaseConnection::RowView& row) {
                        readSealedRow(page, row);
                    };
                    const qint64 from = firstID + range * rangeIDs;
                    if (range + 1 < ranges)
                        connection.forEachRow(rangeSql, {from, from + rangeIDs}, keep);
                    else
                        connection.forEachRow(lastRangeSql, {from}, keep);
                    loader.submit(size_t(range), std::move(page));
                    loader.waitUntilPending(ahead);
                }
            } catch (...) {
                failed = true;
                // The other readers may wait for the range this one did not hand over.
                loader.fail(std::current_exception());
                std::lock_guard lock(errorLock);
                if (!error) error = std::current_exception();
            }
        };
        std::vector<std::thread> threads;
        for (unsigned i = 1; i < readers; ++i) threads.emplace_back(read);
        read();
        for (std::thread& thread : threads) thread.join();
        if (error) std::rethrow_exception(error);
        loader.waitUntilPending(0);
    }
    return index;
}

void ClipStore::releaseBuildLeftovers() {
    {
        std::unique_lock lock(m_stateLock);
        if (!m_buildLeftovers) return;
        m_buildLeftovers = false;
    }
    try {
        // Unmapping the file takes the kernel some milliseconds for a long history.
        setMappedReads(m_database, 0);
    } catch (const std::exception&) {
        // The mapping stays until the connection goes; reads work the same.
    }
    // The build read every page of the history through the connection's cache, which would
    // keep the last of them (a few megabytes) for as long as the program runs.
    m_database.dbQueue().read([](DatabaseConnection& db) { db.releasePageCache(); });
#ifdef __GLIBC__
    // The sealed and opened rows were allocated and freed by several threads: their memory
    // stays with those threads' malloc arenas (some tens of megabytes for a long history)
    // unless it is handed back here.
    malloc_trim(0);
#endif
}

// --- Changes ---------------------------------------------------------------------------

void ClipStore::remove(qint64 id) {
    m_database.dbQueue().write([id](DatabaseConnection& db) {
        db.execute(QStringLiteral("DELETE FROM clipItem WHERE id = ?"), {id});
    });
    std::unique_lock lock(m_stateLock);
    ++m_searchGeneration;
    if (m_searchIndex)
        m_searchIndex->remove(id);
    else
        noteChangeWhileLoading({IndexChange::Kind::remove, id, {}, {}});
    m_reportedDamagedIDs.erase(id);
    if (m_pinnedIDs) m_pinnedIDs->erase(id);
    m_openedContent.remove(id);
}

void ClipStore::deleteAll() {
    m_database.dbQueue().write(
        [](DatabaseConnection& db) { db.execute(QStringLiteral("DELETE FROM clipItem")); });
    resetIndexToEmpty();
}

void ClipStore::keep(qint64 id) {
    m_database.dbQueue().write([id](DatabaseConnection& db) {
        db.execute(QStringLiteral("UPDATE clipItem SET expiresAt = NULL WHERE id = ?"), {id});
    });
}

void ClipStore::togglePin(qint64 id) {
    const std::optional<bool> pinned =
        m_database.dbQueue().write([id](DatabaseConnection& db) -> std::optional<bool> {
            std::optional<ClipItemRecord> record = RecordCodec::fetchById<ClipItemRecord>(db, id);
            if (!record) return std::nullopt;
            record->isPinned = !record->isPinned;
            RecordCodec::update(db, *record, id);
            return record->isPinned;
        });
    if (!pinned) return;
    // The index carries the pin for list order. The counter moves so that a build that read
    // the old pin is not installed.
    std::unique_lock lock(m_stateLock);
    ++m_searchGeneration;
    if (m_searchIndex)
        m_searchIndex->setPinned(id, *pinned);
    else
        noteChangeWhileLoading({IndexChange::Kind::pin, id, {}, {*pinned, 0}});
    notePinned(id, *pinned);
}

void ClipStore::setTitle(qint64 id, const std::optional<QString>& title) {
    SqlValue sealed;
    if (title && !title->isEmpty()) sealed = m_cipher.seal(title->toUtf8());
    m_database.dbQueue().write([&](DatabaseConnection& db) {
        db.execute(QStringLiteral("UPDATE clipItem SET encTitle = ? WHERE id = ?"), {sealed, id});
    });
    dropIndexAfterChange();
}

QList<std::pair<QString, QString>> ClipStore::namedClips(int limit) {
    const QList<Row> rows = m_database.dbQueue().read([limit](DatabaseConnection& db) {
        return db.query(QStringLiteral("SELECT id, encTitle, encPlainText FROM clipItem\n"
                                       "WHERE encTitle IS NOT NULL AND encPlainText IS NOT NULL\n"
                                       "ORDER BY createdAt DESC LIMIT ?"),
                        {limit});
    });
    QList<std::pair<QString, QString>> pairs;
    for (const Row& row : rows) {
        QString title;
        QString text;
        try {
            title = m_cipher.openString(row.value(1).toBlob());
            text = m_cipher.openString(row.value(2).toBlob());
        } catch (const TavrinError& error) {
            const qint64 id = row.value(0).toInt64();
            bool isNew = false;
            {
                std::unique_lock lock(m_stateLock);
                isNew = m_reportedDamagedIDs.insert(id).second;
            }
            if (isNew) reportDamagedRow(id, error);
            continue;
        }
        if (!title.isEmpty() && !text.isEmpty()) pairs.append({title, text});
    }
    return pairs;
}

// --- Clean-ups -------------------------------------------------------------------------

bool ClipStore::mayHaveExpired(const QDateTime& now) const {
    std::shared_lock lock(m_stateLock);
    return !m_earliestExpiryKnown || (m_earliestExpiry && *m_earliestExpiry <= now);
}

int ClipStore::deleteExpired(const QDateTime& now) {
    if (!mayHaveExpired(now)) return 0;
    const QString sql = QStringLiteral(
        "DELETE FROM clipItem WHERE id IN (\n"
        "    SELECT id FROM clipItem WHERE expiresAt IS NOT NULL AND expiresAt <= ?\n"
        "    ORDER BY expiresAt LIMIT ?\n"
        ") RETURNING id");
    int total = 0;
    TransactionPacer pacer = cleanUpPacer();
    for (;;) {
        const int batch = pacer.size();
        QElapsedTimer held;
        held.start();
        const QList<qint64> ids = m_database.dbQueue().write([&](DatabaseConnection& db) {
            const QList<Row> rows = db.query(sql, {now, batch});
            QList<qint64> deleted;
            deleted.reserve(rows.size());
            for (const Row& row : rows) deleted.append(row.value(0).toInt64());
            if (deleted.size() < batch) {
                // The last batch: the earliest expiry left is read in the same transaction, so
                // that no insert commits between the read and the install; one that commits
                // later lowers the value after it.
                const std::optional<QDateTime> earliest =
                    db.queryValue(QStringLiteral("SELECT MIN(expiresAt) FROM clipItem"))
                        .optionalDateTime();
                std::unique_lock lock(m_stateLock);
                m_earliestExpiryKnown = true;
                m_earliestExpiry = earliest;
            }
            return deleted;
        });
        pacer.record(int(ids.size()), std::chrono::nanoseconds(held.nsecsElapsed()));
        noteDeleted(ids);
        total += int(ids.size());
        if (ids.size() < batch) return total;
    }
}

int ClipStore::prune(int maxItems, int retentionDays, const QDateTime& now,
                     const std::function<bool()>& shouldStop) {
    const auto stopped = [&] { return shouldStop && shouldStop(); };
    int count = 0;
    const QDateTime cutoff = now.addSecs(-qint64(retentionDays) * 86400);
    // A cutoff before the year 1 finds nothing older; no stored time lies there.
    if (retentionDays >= 1 && DateTimeText::isStorable(cutoff)) {
        count += deleteInBatches(QStringLiteral("SELECT id FROM clipItem\n"
                                                "WHERE isPinned = 0 AND createdAt < ?\n"
                                                "ORDER BY createdAt, id"),
                                 {cutoff}, shouldStop);
    }
    if (maxItems <= 0 || stopped()) return count;

    // The newest unpinned clip beyond the limit, found by walking the unpinned clips newest
    // first along the createdAt index, one short read per page: counting them in one statement
    // would hold the queue for a scan of the whole table.
    constexpr int kPageSize = 2048;
    qint64 seen = 0;
    std::optional<std::pair<SqlValue, qint64>> last;  // (createdAt, id) of the last row read
    std::optional<std::pair<SqlValue, qint64>> firstBeyond;
    while (!firstBeyond) {
        if (stopped()) return count;
        const QList<Row> rows = m_database.dbQueue().read([&](DatabaseConnection& db) {
            if (!last) {
                return db.query(QStringLiteral("SELECT createdAt, id FROM clipItem\n"
                                               "WHERE isPinned = 0\n"
                                               "ORDER BY createdAt DESC, id DESC LIMIT ?"),
                                {kPageSize});
            }
            return db.query(QStringLiteral("SELECT createdAt, id FROM clipItem\n"
                                           "WHERE isPinned = 0 AND (createdAt, id) < (?, ?)\n"
                                           "ORDER BY createdAt DESC, id DESC LIMIT ?"),
                            {last->first, last->second, kPageSize});
        });
        if (seen + rows.size() > maxItems) {
            const Row& row = rows.at(qsizetype(maxItems - seen));
            firstBeyond.emplace(row.value(0), row.value(1).toInt64());
        } else if (rows.size() < kPageSize) {
            return count;  // within the limit
        } else {
            seen += rows.size();
            last.emplace(rows.last().value(0), rows.last().value(1).toInt64());
        }
    }
    // Clips stored meanwhile are newer than the boundary and stay; a surplus they make is left
    // for the next run.
    count += deleteInBatches(QStringLiteral("SELECT id FROM clipItem\n"
                                            "WHERE isPinned = 0 AND (createdAt, id) <= (?, ?)\n"
                                            "ORDER BY createdAt, id"),
                             {firstBeyond->first, firstBeyond->second}, shouldStop);
    return count;
}

TransactionPacer ClipStore::cleanUpPacer() {
    return TransactionPacer(kCleanUpFirstBatch, kCleanUpMinimumBatch, kCleanUpBatchSize,
                            kQueueHoldTarget);
}

int ClipStore::deleteInBatches(const QString& select, const QList<SqlValue>& args,
                               const std::function<bool()>& shouldStop) {
    const QString sql = QStringLiteral("DELETE FROM clipItem WHERE id IN (\n") + select +
                        QStringLiteral("\nLIMIT ?\n) RETURNING id");
    qint64 total = 0;
    TransactionPacer pacer = cleanUpPacer();
    for (;;) {
        if (shouldStop && shouldStop()) break;
        const qint64 batch = pacer.size();
        QList<SqlValue> batchArgs = args;
        batchArgs.append(batch);
        QElapsedTimer held;
        held.start();
        const QList<Row> rows = m_database.dbQueue().write(
            [&](DatabaseConnection& db) { return db.query(sql, batchArgs); });
        pacer.record(int(rows.size()), std::chrono::nanoseconds(held.nsecsElapsed()));
        QList<qint64> ids;
        ids.reserve(rows.size());
        for (const Row& row : rows) ids.append(row.value(0).toInt64());
        noteDeleted(ids);
        total += ids.size();
        if (ids.size() < batch) break;
    }
    return int(total);
}

void ClipStore::noteDeleted(const QList<qint64>& ids) {
    if (ids.isEmpty()) return;
    std::unique_lock lock(m_stateLock);
    ++m_searchGeneration;
    for (const qint64 id : ids) {
        if (m_searchIndex)
            m_searchIndex->remove(id);
        else
            noteChangeWhileLoading({IndexChange::Kind::remove, id, {}, {}});
        m_reportedDamagedIDs.erase(id);
        if (m_pinnedIDs) m_pinnedIDs->erase(id);
        m_openedContent.remove(id);
    }
}

int ClipStore::removeDuplicates() {
    const int deleted = m_database.dbQueue().write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("DELETE FROM clipItem WHERE id NOT IN (\n"
                                  "    SELECT id FROM (\n"
                                  "        SELECT id, ROW_NUMBER() OVER (\n"
                                  "            PARTITION BY COALESCE(normalizedHash, 'row-' || id)\n"
                                  "            ORDER BY isPinned DESC,\n"
                                  "                     (encTitle IS NOT NULL) DESC,\n"
                                  "                     createdAt DESC, id DESC\n"
                                  "        ) AS rank\n"
                                  "        FROM clipItem\n"
                                  "    ) WHERE rank = 1\n"
                                  ")"));
        return db.changes();
    });
    if (deleted > 0) {
        dropIndexAfterChange();
        std::unique_lock lock(m_stateLock);
        m_openedContent.clear();
    }
    return deleted;
}

qint64 ClipStore::clipCount() {
    return m_database.dbQueue().read([](DatabaseConnection& db) {
        return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM clipItem")).toInt64();
    });
}

qint64 ClipStore::totalByteSize() {
    return m_database.dbQueue().read([](DatabaseConnection& db) {
        const SqlValue value =
            db.queryValue(QStringLiteral("SELECT COALESCE(SUM(byteSize), 0) FROM clipItem"));
        return value.isNull() ? qint64(0) : value.toInt64();
    });
}

void ClipStore::resetAfterErase() { resetIndexToEmpty(); }

std::optional<std::optional<QDateTime>> ClipStore::earliestExpiryForTesting() const {
    std::shared_lock lock(m_stateLock);
    if (!m_earliestExpiryKnown) return std::nullopt;
    return m_earliestExpiry;
}
