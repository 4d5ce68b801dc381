#pragma once

#include "AppDatabase.h"
#include "ClipItem.h"
#include "ClipItemRecord.h"
#include "ClipSearchIndex.h"
#include "ContentCipher.h"
#include "ContentForm.h"
#include "OpenedContentCache.h"
#include "SavedSearchIndex.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <utility>
#include <vector>

class ClipSearchIndex;
class TransactionPacer;

// The repository of the clip history: one row of table clipItem per clip, every content
// column sealed with the content cipher. Inserting de-duplicates (an equal stored clip is
// refreshed instead of adding a row); lists and searches come back in list order (pinned
// first, newer first, higher id first).
//
// Every operation is synchronous: one read or one write on the database queue (the index
// build reads in pages, and opens and folds them on helper threads meanwhile; the clean-ups
// delete in small batches), and the caller waits. Operations throw DatabaseError and
// CipherError. Safe to call from any thread.
//
// `stateLock` guards only the in-memory state (search index, generation counter, the ids of
// pinned clips, the ids of damaged rows already reported). It is never held across a database
// call, sealing or opening; the index is built outside it (one build at a time) and installed
// only when the generation counter has not moved meanwhile. Searches scan the built index under
// the shared lock (about a millisecond for 100,000 clips; until the text the build left
// unsigned is signed, in pieces of about a millisecond each under the lock, some more).
//
// A row whose content does not open (wrong key, damaged bytes) is left out of lists and
// searches and reported once per id as a "Tavrin: " line on stderr; no read ever deletes it.
class ClipStore {
public:
    // Makes a JPEG thumbnail (longer side at most `maxPixelSize`) from image bytes; none when
    // the bytes do not decode. Injected so that storage does not depend on capture.
    using ThumbnailMaker =
        std::function<std::optional<QByteArray>(const QByteArray& imageData, int maxPixelSize)>;

    static constexpr int kThumbnailMaxPixelSize = 320;
    // Characters of plain text, and of recognised text, that the search text holds at most.
    static constexpr qsizetype kSearchTextCharacterLimit = 50000;

    // `database` and `cipher` must outlive the store. Without a thumbnail maker the thumbnail
    // backfill does nothing.
    ClipStore(AppDatabase& database, const ContentCipher& cipher,
              ThumbnailMaker thumbnailMaker = {});
    ~ClipStore();
    ClipStore(const ClipStore&) = delete;
    ClipStore& operator=(const ClipStore&) = delete;

    // --- Storing -------------------------------------------------------------------------

    // Stores `item` (its id, when present, is used for a new row) or refreshes the stored clip
    // of equal content (same content hash, else same normalized hash): that row takes the new
    // time, source application and expiry and keeps everything else. A pinned row keeps no
    // expiry. Returns the stored clip with its id. The content hash is always recomputed.
    ClipItem insert(const ClipItem& item);
    // Stores `items` exactly as the same insert calls in list order would (an item equal to an
    // earlier one of the list, or to a stored row, refreshes that row), in one write
    // transaction. Returns the stored clips in input order. A failure of sealing or of the
    // database rolls the whole list back: nothing is written and the search index and pinned
    // ids stay as they were. When the commit succeeded but a stored row cannot be opened
    // again, every other clip still reaches the index and the first such error is thrown.
    // The transaction holds the database queue until the last item is written: pass a long
    // history in slices (about 1,000 clips) so that captures are not held up for long.
    QList<ClipItem> insertBatch(const QList<ClipItem>& items);
    // The write of insertBatch on a connection inside the caller's write transaction, so that
    // clips and other rows are stored all or nothing. Returns the stored rows; once the
    // transaction committed, hand them to noteCommitted(). A rolled-back transaction needs
    // nothing more: the store's memory is untouched until then.
    QList<ClipItemRecord> insertBatch(DatabaseConnection& db, const QList<ClipItem>& items) const;
    // Brings the search index and the pinned ids up to date with rows committed by the
    // connection form of insertBatch. Returns the clips; throws the first row's error when a
    // stored row does not open again (every other row still reaches the index).
    QList<ClipItem> noteCommitted(const QList<ClipItemRecord>& records);

    // Keyed HMAC-SHA256 (lowercase hex) over the kind's raw value, the plain text and, for
    // images, the image bytes.
    QString contentHash(const ClipItem& item) const;
    // For text and rich text with plain text: keyed hash of "norm:" + the text with every run
    // of white space made one space and the ends trimmed. None otherwise or when that is empty.
    std::optional<QString> normalizedHash(const ClipItem& item) const;

    // The body of insert's write transaction, run once per item; `item` carries its content
    // hash.
    ClipItemRecord upsert(DatabaseConnection& db, const ClipItem& item,
                          const std::optional<QString>& normalizedHash) const;

    // ClipItem -> row, each content field sealed in its own box; normalizedHash left absent.
    ClipItemRecord makeRecord(const ClipItem& item) const;
    // Row -> ClipItem, its content opened as `form` says; throws when one column does not open
    // or decode.
    ClipItem makeItem(const ClipItemRecord& record, ContentForm form = ContentForm::whole) const;

    // Lowercased text a search matches against: title, plain text (first 50,000 characters),
    // recognised text (same limit), source application name, joined by "\n".
    static QString searchText(const ClipItem& item);

    // Fills missing thumbnails of image rows with the injected maker. Stops at the first
    // failure; the thumbnails already written stay.
    void backfillThumbnails();
    // Fills missing normalized hashes of text and rich-text rows; returns how many.
    int backfillNormalizedHashes();
    // Ids of image rows without recognised text.
    QList<qint64> ocrCandidateIDs();
    // Stores the recognised text of a clip (an empty text too: the image is not offered
    // again). Drops the search index.
    void setOCRText(qint64 id, const QString& text);
    // The sealed image bytes of a clip, read on a connection the caller holds.
    static std::optional<QByteArray> readEncryptedImage(DatabaseConnection& db, qint64 id);
    // The image bytes of a clip; none when it has none or does not exist.
    std::optional<QByteArray> fullImageData(qint64 id);
    // The clip with its whole content, full image included; none when it does not exist.
    std::optional<ClipItem> wholeClip(qint64 id);
    // The whole file list of a clip as the store keeps it, for a paste of the clip a list cut
    // (ClipItem::wholeFileList); none when it has no file list or does not exist.
    std::optional<StoredFileList> wholeFileList(qint64 id);

    // --- Lists, search and maintenance ---------------------------------------------------

    // The newest clips in list order, at most `limit` (none for a limit of 0 or less). Lists
    // carry thumbnails but never the full image, and the content `form` asks for.
    QList<ClipItem> recent(int limit, ContentForm form = ContentForm::whole);
    // Clips whose search text contains the trimmed, lowercased query, in list order, at most
    // `limit`. An empty query gives `recent(limit)`. While another thread builds the search
    // index (or a build is expected), the newest clips are read and matched in list order
    // first, so that an everyday word right after the start does not wait for the whole build;
    // when they hold fewer than `limit` matches, the search waits for the running build's
    // index, or begins the expected build itself. With no build running or expected, the
    // caller builds the index when it is absent.
    QList<ClipItem> searchClips(const QString& query, int limit,
                                ContentForm form = ContentForm::whole);
    // Builds the search index when it is absent (or waits for the build that runs), and signs
    // what the build left unsigned.
    void ensureSearchIndex();
    // While a hold lives, the signing of the search index waits before its next piece (for
    // kSigningWaitsForHoldsAtMost in all), so that what the user waits for right after the
    // start, the panel's first frame, is drawn first: the signing's threads take every core
    // and, through the memory they map, stall the program's other threads. The hold ends when
    // the last copy of the handle goes; the store must outlive it.
    std::shared_ptr<void> holdSigning();
    static constexpr std::chrono::milliseconds kSigningWaitsForHoldsAtMost{2000};
    // Holds alive now (tests).
    int signingHoldsForTesting() const;
    // Says that a build of the search index is about to begin elsewhere (the start-up work):
    // until the next ensureSearchIndex() begins, a search without the index reads the clips as
    // during a build, instead of building the index itself. Nothing when the index is there.
    void expectSearchIndexBuild();
    // Keeps the search index from one run to the next in the file at `path`: the next build
    // of the index takes the file's entries when it was saved for the history as it is now
    // (instead of reading every clip), and removes the file whether it was used or not; the
    // store saves its index there as it goes. Call before the first build.
    void keepSearchIndexAcrossRuns(const QString& path);

    void remove(qint64 id);
    void deleteAll();
    // Removes the automatic deletion of a clip.
    void keep(qint64 id);
    void togglePin(qint64 id);
    // An absent or empty title removes the title.
    void setTitle(qint64 id, const std::optional<QString>& title);
    // (title, text) of the newest titled clips; `limit` applies before rows without a
    // non-empty title and text are left out.
    QList<std::pair<QString, QString>> namedClips(int limit);

    // Clips deleted per write transaction by the clean-ups, at most: each transaction is sized
    // to hold the database queue for about 4 ms (deleting is slow with secure_delete on), so
    // the main thread's own calls never wait long behind one. The first batch is small.
    static constexpr int kCleanUpBatchSize = 500;
    static constexpr int kCleanUpFirstBatch = 32;
    static constexpr int kCleanUpMinimumBatch = 8;

    // Deletes every clip whose expiry is not later than `now`, pinned ones included; the
    // search index loses them, in paced transactions of at most kCleanUpBatchSize clips. Returns at once,
    // without touching the database, while the earliest expiry held in memory lies after `now`
    // (it is read once, along the expiry index, and kept by inserts and purges).
    int deleteExpired(const QDateTime& now);
    // Whether a clip may have expired by `now`: false only while the earliest expiry is known
    // and lies after it. Reads memory only.
    bool mayHaveExpired(const QDateTime& now) const;
    // Deletes unpinned clips older than `retentionDays` days (when at least 1) and beyond the
    // newest `maxItems` unpinned ones (when above 0, newest by time, then by id); returns how
    // many. Works in paced transactions of at most kCleanUpBatchSize clips and updates the search index
    // after each, so it may run on a background thread while the main thread uses the store.
    // `shouldStop` is asked before each transaction; once it says yes, the rest is left for
    // the next run.
    int prune(int maxItems, int retentionDays, const QDateTime& now,
              const std::function<bool()>& shouldStop = {});
    // Keeps one clip of each group of equal normalized hash (pinned, then titled, then newest,
    // then highest id); returns how many were deleted.
    int removeDuplicates();

    qint64 clipCount();
    qint64 totalByteSize();
    // After all data was wiped: the index becomes built and empty.
    void resetAfterErase();

    // --- Test hooks ------------------------------------------------------------------------

    // Runs after a fresh index has been built and before it is installed, outside the lock.
    void setIndexBuildHookForTesting(std::function<void()> hook);
    // Whether the index is built, and its size (tests and benchmarks).
    std::optional<qsizetype> searchIndexSizeForTesting() const;
    size_t searchIndexMemoryBytesForTesting() const;
    // The folded search text the index holds for `id`; none when the index is not built or
    // holds no entry for it.
    std::optional<QByteArray> searchIndexTextForTesting(qint64 id) const;
    // The earliest expiry held in memory: none when not known yet, an empty one when no clip
    // expires. Never later than the earliest stored expiry.
    std::optional<std::optional<QDateTime>> earliestExpiryForTesting() const;
    // Sealed bytes of plain text, RTF and file lists that recent() and searchClips() have
    // opened so far.
    qint64 listOpenedContentBytesForTesting() const { return m_listOpenedContentBytes; }
    // The most paths one clip's opened content kept for lists holds.
    qsizetype largestOpenedFileListForTesting();

private:
    void updateIndexEntry(qint64 id, const QByteArray& foldedText, bool isPinned,
                          qint64 createdAt);  // caller holds m_stateLock (exclusive)
    // After a committed insert: opens the stored rows and brings the index and the pinned ids
    // up to date for every row that opens (one lock for all). Throws the first row's error.
    QList<ClipItem> noteStoredRecords(const QList<ClipItemRecord>& records);
    void dropIndexAfterChange();
    void resetIndexToEmpty();
    // A change of the index made while a saved index loads, made again on it once it is there.
    struct IndexChange {
        enum class Kind { set, remove, pin } kind;
        qint64 id = 0;
        QByteArray foldedText;
        ClipSearchIndex::OrderKey key;
    };
    // Caller holds m_stateLock (exclusive): notes `change` while a saved index loads.
    void noteChangeWhileLoading(IndexChange change);
    // The saved index, when there is one for the history as it is now; the file is removed
    // either way. While it loads, the changes of the index are noted (m_changesWhileLoading);
    // with an index returned they go on being noted until it is installed.
    std::unique_ptr<ClipSearchIndex> takeSavedIndex();
    // Saves the installed index to the file of keepSearchIndexAcrossRuns; nothing without one.
    void saveSearchIndex();
    // The state of the history's file that a saved index belongs to; none for a history in
    // memory.
    std::optional<SavedSearchIndex::Stamp> historyStamp();
    std::unique_ptr<ClipSearchIndex> buildIndex();
    // buildIndex over `readers` connections of its own to the file at `path`. Throws what
    // opening or reading one of them threw.
    std::unique_ptr<ClipSearchIndex> buildIndexWithReaders(const QString& path, unsigned readers,
                                                           unsigned foldingThreads);
    // Builds the index when it is absent and installs it, or waits for the build that runs
    // and takes its index; the text the build could not sign yet stays unsigned.
    void installSearchIndex();
    // Unmaps the database file and hands back the memory a build of the index left behind;
    // nothing when no build ran since the last call. Kept off the path of a search waiting for
    // the build: ensureSearchIndex() calls it once the index is installed and signed.
    void releaseBuildLeftovers();
    // Signs what the installed index holds unsigned, a piece at a time under the lock, so that
    // searches meanwhile wait about a millisecond at most; they read unsigned text whole.
    void signSearchIndex();
    // Waits while a hold of the signing lives, out of what is left of `budget`.
    void waitWhileSigningHeld(std::chrono::steady_clock::duration& budget);
    // searchClips without the index: reads the search texts of the clips in list order, page
    // by page, matches them as the index would, and reads the matches whole until `limit`
    // are found. None once, between two
    // pages, the index is there or no build runs any more: the index answers then.
    std::optional<QList<ClipItem>> scanClips(const QByteArray& foldedQuery, int limit);
    // The ids whose content a list read leaves to m_openedContent, and its generation then.
    struct OpenedSnapshot {
        QList<qint64> ids;
        std::uint64_t generation = 0;
        ContentForm form = ContentForm::whole;
    };
    // Whole reads leave out only content kept whole.
    OpenedSnapshot openedSnapshot(ContentForm form) const;
    // What a list read takes from the in-memory state, in one hold of the lock: the pinned
    // ids (none while not read yet), the damaged ids reported and the opened snapshot.
    struct ListState {
        std::optional<QList<qint64>> pinned;
        QList<qint64> damaged;
        OpenedSnapshot opened;
    };
    ListState listState(ContentForm form) const;
    // m_stateLock taken for a reader someone waits for (the panel's list, a search): counted
    // in m_readersWaiting until it holds the lock, so that the signing of the index, which
    // takes the lock again at once after each piece, gives way to it.
    std::shared_lock<std::shared_mutex> lockStateForReader() const;
    std::unique_lock<std::shared_mutex> lockStateExclusivelyForReader() const;
    // Turns list rows into clips, leaving out and reporting rows that do not open. Returns
    // whether a row was found damaged that had not been known before. With `opened`, the rows
    // were read with the content of its ids left out (listSelect): that content comes from
    // m_openedContent, or, where the entry has gone since, from the row read again; and large
    // content opened here is kept there.
    bool itemsFromRows(const QList<Row>& rows, QList<ClipItem>& items,
                       const OpenedSnapshot* opened = nullptr);
    void reportDamagedRow(qint64 id, const std::exception& error);
    // Ids of the pinned clips, read once and then kept in step by insert and togglePin. May
    // hold ids of rows deleted since (every use checks the row); never misses a pinned row.
    QList<qint64> pinnedIDs();
    void notePinned(qint64 id, bool isPinned);  // caller holds m_stateLock (exclusive)
    // A stored expiry moves the remembered earliest one down, never up.
    void noteExpiry(const std::optional<QDateTime>& expiresAt);  // caller holds m_stateLock
    // After a committed delete: the index, pinned ids and damaged ids lose `ids`.
    void noteDeleted(const QList<qint64>& ids);
    // Deletes the rows whose ids `select` gives (bound to `args`, first rows first) in paced
    // batches of at most kCleanUpBatchSize, one transaction each, until one gives fewer than
    // it asked for. Returns how many.
    int deleteInBatches(const QString& select, const QList<SqlValue>& args,
                        const std::function<bool()>& shouldStop);
    static TransactionPacer cleanUpPacer();

    AppDatabase& m_database;
    const ContentCipher& m_cipher;
    ThumbnailMaker m_thumbnailMaker;

    mutable std::shared_mutex m_stateLock;
    std::unique_ptr<ClipSearchIndex> m_searchIndex;  // null = absent
    std::uint64_t m_searchGeneration = 0;
    int m_indexBuilds = 0;  // builds of the search index running now, or one expected
    bool m_indexBuildExpected = false;  // counted in m_indexBuilds until a build begins
    bool m_indexBuildRunning = false;   // at most one build runs at a time
    bool m_buildLeftovers = false;      // a build ran since releaseBuildLeftovers() last did
    std::condition_variable_any m_indexBuildEnded;  // waited on with m_stateLock
    // Holds of the signing (holdSigning) and their end.
    mutable std::mutex m_signingHoldMutex;
    std::condition_variable m_signingHoldsEnded;
    int m_signingHolds = 0;
    // Readers someone waits for (lists, searches, callers taking the index) waiting for
    // m_stateLock: signing gives way.
    mutable std::atomic<int> m_readersWaiting{0};
    std::set<qint64> m_reportedDamagedIDs;
    std::optional<std::set<qint64>> m_pinnedIDs;  // none until first read
    std::uint64_t m_pinGeneration = 0;            // advanced by every change of a pin
    // Lower bound of every stored expiry: unknown until the first purge reads it; while known,
    // an empty one means no clip expires. Inserts lower it after their commit; a purge sets it
    // from the table inside its own transaction, so no insert's expiry is ever lost.
    bool m_earliestExpiryKnown = false;
    std::optional<QDateTime> m_earliestExpiry;
    std::function<void()> m_indexBuildHook;
    QString m_savedIndexPath;  // empty: the index is not kept across runs
    // Changes of the index noted while a saved index loads; none while none loads. A change
    // that drops or empties the index makes the loaded one useless (m_changesWhileLoadingLost).
    std::optional<std::vector<IndexChange>> m_changesWhileLoading;
    bool m_changesWhileLoadingLost = false;
    OpenedContentCache m_openedContent;  // guarded by m_stateLock
    std::atomic<qint64> m_listOpenedContentBytes{0};
};
