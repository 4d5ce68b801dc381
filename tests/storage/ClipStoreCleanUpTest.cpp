// The clean-ups of the clip store as maintenance runs them: the expiry purge that knows the
// earliest expiry, and the pruning in small transactions beside other work on the store.
#include "AppDatabase.h"
#include "ClipStore.h"
#include "ContentCipher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const QDateTime kT0(QDate(2025, 3, 1), QTime(17, 4, 9, 120), Qt::UTC);

ClipItem text(const QString& value, qint64 secondsAfterT0 = 0,
              std::optional<qint64> expiresAfterT0 = std::nullopt) {
    ClipItem item;
    item.kind = ClipItemKind::text;
    item.plainText = value;
    item.byteSize = value.toUtf8().size();
    item.createdAt = kT0.addSecs(secondsAfterT0);
    if (expiresAfterT0) item.expiresAt = kT0.addSecs(*expiresAfterT0);
    return item;
}

class ClipStoreCleanUpTest : public ::testing::Test {
protected:
    AppDatabase database = AppDatabase::inMemory();
    ContentCipher cipher = ContentCipher::ephemeral();
    ClipStore store{database, cipher};

    std::optional<QDateTime> storedEarliestExpiry() {
        return database.dbQueue().read([](DatabaseConnection& db) {
            return db.queryValue(QStringLiteral("SELECT MIN(expiresAt) FROM clipItem"))
                .optionalDateTime();
        });
    }
    QStringList texts() {
        QStringList result;
        for (const ClipItem& item : store.recent(100000)) result.append(*item.plainText);
        return result;
    }
};

// Holds the database queue on a thread of its own until released, as a long job would.
class QueueHolder {
public:
    explicit QueueHolder(AppDatabase& database) {
        std::promise<void> held;
        std::future<void> isHeld = held.get_future();
        m_thread = std::thread([&database, &held, this] {
            database.dbQueue().write([&](DatabaseConnection&) {
                held.set_value();
                m_release.get_future().wait();
            });
        });
        isHeld.wait();
    }
    ~QueueHolder() {
        release();
        m_thread.join();
    }
    void release() {
        if (!m_released.exchange(true)) m_release.set_value();
    }

private:
    std::promise<void> m_release;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

}  // namespace

// The purge runs every few seconds on the main thread: when nothing is due it must not reach
// the database at all, so it neither scans the table nor waits behind a background job.
TEST_F(ClipStoreCleanUpTest, PurgeWithNothingDueDoesNotTouchTheDatabase) {
    store.insert(text("Code", 0, 60));
    store.insert(text("bleibt", 1));
    EXPECT_EQ(store.deleteExpired(kT0), 0);  // reads the earliest expiry once

    struct Case {
        const char* name;
        qint64 secondsAfterT0;
    };
    const Case cases[] = {{"long before", -3600}, {"now", 0}, {"one second before", 59}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueHolder holder(database);
        std::future<int> purge = std::async(std::launch::async, [&] {
            return store.deleteExpired(kT0.addSecs(c.secondsAfterT0));
        });
        const bool returnedAtOnce = purge.wait_for(2s) == std::future_status::ready;
        holder.release();
        EXPECT_TRUE(returnedAtOnce);
        EXPECT_EQ(purge.get(), 0);
    }

    EXPECT_EQ(store.deleteExpired(kT0.addSecs(60)), 1);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("bleibt")});
}

// The remembered earliest expiry is never later than the stored one (else a due clip would
// stay), and a purge brings it up to the stored one again.
TEST_F(ClipStoreCleanUpTest, EarliestExpiryFollowsEveryChange) {
    using Expiry = std::optional<std::optional<QDateTime>>;
    const auto at = [](qint64 seconds) { return Expiry(kT0.addSecs(seconds)); };
    const Expiry none = std::optional<QDateTime>();
    struct Case {
        const char* name;
        std::function<void()> steps;
        Expiry expected;
        int purgedAtT0 = 0;  // a purge at kT0 afterwards deletes this many
        Expiry afterPurge;
    };
    const auto insert = [&](const QString& value, std::optional<qint64> expiry) {
        return *store.insert(text(value, 0, expiry)).id;
    };
    const std::vector<Case> cases = {
        {"nothing stored", [] {}, none, 0, none},
        {"an expiry lowers it", [&] { insert("a", 60); insert("b", 30); }, at(30), 0, at(30)},
        {"a clip without expiry leaves it", [&] { insert("a", 60); insert("b", std::nullopt); },
         at(60), 0, at(60)},
        {"a refresh with an earlier expiry lowers it",
         [&] { insert("a", 60); insert("a", -5); }, at(-5), 1, none},
        {"a refresh with a later expiry keeps it until a purge",
         [&] { insert("a", -5); insert("a", 60); }, at(-5), 0, at(60)},
        {"a refresh without expiry keeps it until a purge",
         [&] { insert("a", -5); insert("a", std::nullopt); }, at(-5), 0, none},
        {"a pinned clip stored keeps no expiry",
         [&] {
             ClipItem pinned = text("p", 0, -5);
             pinned.isPinned = true;
             store.insert(pinned);
         },
         none, 0, none},
        {"pinning keeps the expiry, the purge takes pinned clips too",
         [&] { store.togglePin(insert("a", -5)); insert("b", 40); }, at(-5), 1, at(40)},
        {"a removed clip leaves it until a purge",
         [&] { store.remove(insert("a", -5)); insert("b", 40); }, at(-5), 0, at(40)},
        {"keeping a clip leaves it until a purge",
         [&] { store.keep(insert("a", -5)); }, at(-5), 0, none},
        {"a purge takes the due clips and moves it to the next",
         [&] { insert("a", -5); insert("b", 0); insert("c", 40); insert("d", 70); }, at(-5), 2,
         at(40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.deleteAll();
        EXPECT_EQ(store.earliestExpiryForTesting(), std::nullopt) << "not known after a wipe";
        EXPECT_EQ(store.deleteExpired(kT0.addDays(-1)), 0);
        EXPECT_EQ(store.earliestExpiryForTesting(), none);

        c.steps();
        EXPECT_EQ(store.earliestExpiryForTesting(), c.expected);
        const std::optional<QDateTime> stored = storedEarliestExpiry();
        if (stored) {
            ASSERT_TRUE(c.expected.has_value() && c.expected->has_value());
            EXPECT_LE(**c.expected, *stored);
        }

        EXPECT_EQ(store.deleteExpired(kT0), c.purgedAtT0);
        EXPECT_EQ(store.earliestExpiryForTesting(), c.afterPurge);
        EXPECT_EQ(Expiry(storedEarliestExpiry()), c.afterPurge);
    }
}

// More due clips than one transaction takes: all go, and the built search index loses them
// instead of being dropped.
TEST_F(ClipStoreCleanUpTest, PurgeOfManyClipsGoesInBatchesAndKeepsTheIndex) {
    const int due = ClipStore::kCleanUpBatchSize * 2 + 7;
    QList<ClipItem> items;
    for (int i = 0; i < due; ++i) items.append(text(QStringLiteral("fällig %1").arg(i), i, -1));
    items.append(text(QStringLiteral("bleibt"), due + 1));
    store.insertBatch(items);
    store.ensureSearchIndex();

    EXPECT_EQ(store.deleteExpired(kT0), due);
    EXPECT_EQ(store.searchIndexSizeForTesting(), 1);
    EXPECT_EQ(store.searchClips(QStringLiteral("fällig"), 10).size(), 0);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("bleibt")});
}

// Pruning a long history gives the same history as one big delete would: the newest clips by
// time (then id) and every pinned one. It goes in small transactions, keeps the search index
// built, and stops between two of them when asked.
TEST_F(ClipStoreCleanUpTest, PruneInBatchesEndsWithTheSameHistory) {
    const QDateTime now = kT0.addDays(40);
    const int count = ClipStore::kCleanUpBatchSize * 3 + 11;
    struct Case {
        const char* name;
        int maxItems;
        int retentionDays;
        int stopAfterAnswers;  // `shouldStop` says yes after this many noes; -1: never
        int expectedLeft;      // unpinned clips left when stopped
    };
    const Case cases[] = {
        {"by count", 100, 0, -1, 0},
        {"by age", 0, 30, -1, 0},
        {"by count and age", 50, 30, -1, 0},
        // One answer before the walk to the limit, one before its one page, one before the
        // first transaction, which is the small first batch of the pacing.
        {"stopped after one transaction", 100, 0, 3, count - ClipStore::kCleanUpFirstBatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.deleteAll();
        // Clip i is created i hours after kT0 - 1000 h; the same time for pairs, so the id
        // decides between them. Two old pinned clips stay whatever the settings.
        QList<ClipItem> items;
        for (int i = 0; i < count; ++i) {
            ClipItem item = text(QStringLiteral("u%1").arg(i), 0);
            item.createdAt = now.addSecs(-qint64(1000 + 40 * 24) * 3600 + qint64(i / 2) * 7200);
            items.append(item);
        }
        const QList<ClipItem> stored = store.insertBatch(items);
        for (int i = 0; i < 2; ++i) {
            ClipItem pinned = text(QStringLiteral("p%1").arg(i), 0);
            pinned.createdAt = now.addDays(-400);
            store.togglePin(*store.insert(pinned).id);
        }
        store.ensureSearchIndex();

        int asked = 0;
        const std::function<bool()> stop = [&] {
            return c.stopAfterAnswers >= 0 && asked++ >= c.stopAfterAnswers;
        };
        const int deleted = store.prune(c.maxItems, c.retentionDays, now, stop);

        // The expected history, worked out on the list of stored clips.
        QStringList expected = {QStringLiteral("p1"), QStringLiteral("p0")};
        QStringList unpinned;
        for (qsizetype i = stored.size() - 1; i >= 0; --i) {
            const bool young =
                c.retentionDays < 1 || stored.at(i).createdAt >= now.addDays(-c.retentionDays);
            if (young) unpinned.append(*stored.at(i).plainText);
        }
        if (c.maxItems > 0 && unpinned.size() > c.maxItems) unpinned.resize(c.maxItems);
        if (c.stopAfterAnswers < 0) {
            expected.append(unpinned);
            EXPECT_EQ(texts(), expected);
        }
        const int left = int(texts().size()) - 2;
        if (c.stopAfterAnswers >= 0) EXPECT_EQ(left, c.expectedLeft);
        EXPECT_EQ(deleted, count - left);
        EXPECT_EQ(store.searchIndexSizeForTesting(), left + 2);
    }
}
