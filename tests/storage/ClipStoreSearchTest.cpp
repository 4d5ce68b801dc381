// Search of the clip store and its in-memory index.
#include "AppDatabase.h"
#include "ClipSearchIndex.h"
#include "ClipStore.h"
#include "ContentCipher.h"
#include "RecordCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <future>
#include <map>
#include <random>
#include <thread>

namespace {

const QDateTime kT0(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);

ClipItem text(const QString& value, qint64 secondsAfterT0) {
    ClipItem item;
    item.kind = ClipItemKind::text;
    item.plainText = value;
    item.byteSize = value.toUtf8().size();
    item.createdAt = kT0.addSecs(secondsAfterT0);
    return item;
}

// An image whose recognised text reads "Quittung Nr. 7".
ClipItem receiptPhoto(qint64 secondsAfterT0) {
    ClipItem photo;
    photo.kind = ClipItemKind::image;
    photo.imageData = QByteArray("PNG");
    photo.ocrText = QStringLiteral("Quittung Nr. 7");
    photo.createdAt = kT0.addSecs(secondsAfterT0);
    return photo;
}

QStringList texts(const QList<ClipItem>& items) {
    QStringList result;
    for (const ClipItem& item : items) result.append(item.plainText.value_or(QStringLiteral("-")));
    return result;
}

class ClipStoreSearchTest : public ::testing::Test {
protected:
    AppDatabase database = AppDatabase::inMemory();
    ContentCipher cipher = ContentCipher::ephemeral();
    ClipStore store{database, cipher};

    qint64 add(const QString& value, qint64 secondsAfterT0, const QString& app = QString()) {
        ClipItem item = text(value, secondsAfterT0);
        if (!app.isEmpty()) item.sourceAppName = app;
        return *store.insert(item).id;
    }
};

}  // namespace

TEST_F(ClipStoreSearchTest, FindsBySubstringInListOrderWithinTheLimit) {
    add(QStringLiteral("Rechnung Mai"), 0, QStringLiteral("Mail"));
    add(QStringLiteral("rechnung juni"), 10);
    add(QStringLiteral("Einkaufsliste"), 20);
    store.togglePin(add(QStringLiteral("RECHNUNG Juli"), 5));
    store.insert(receiptPhoto(30));

    struct Case {
        const char* name;
        QString query;
        int limit;
        QStringList expected;
    };
    const Case cases[] = {
        {"pinned first, then newest", "rechnung", 10,
         {"RECHNUNG Juli", "rechnung juni", "Rechnung Mai"}},
        {"limit", "Rechnung", 2, {"RECHNUNG Juli", "rechnung juni"}},
        {"substring inside a word", "kaufs", 10, {"Einkaufsliste"}},
        {"source application only", " MAIL \n", 10, {"Rechnung Mai"}},
        {"recognised text", "quittung", 10, {"-"}},
        {"punctuation in recognised text", "nr. 7", 10, {"-"}},
        {"no hit", "zzz", 10, {}},
        {"blank query lists like recent", " \n\t", 3, {"RECHNUNG Juli", "-", "Einkaufsliste"}},
        {"limit zero", "rechnung", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(store.searchClips(c.query, c.limit)), c.expected);
    }
}

TEST_F(ClipStoreSearchTest, MatchesCaseAndCanonicalEquivalence) {
    add(QStringLiteral("Cafe\u0301 \u00c4rger"), 0);  // decomposed é, capital Ä
    EXPECT_EQ(store.searchClips(QStringLiteral("CAF\u00c9"), 10).size(), 1);
    EXPECT_EQ(store.searchClips(QStringLiteral("\u00e4rger"), 10).size(), 1);
    EXPECT_EQ(store.searchClips(QStringLiteral("a\u0308rger"), 10).size(), 1);
    EXPECT_EQ(store.searchClips(QStringLiteral("cafe "), 10).size(), 0);
}

TEST_F(ClipStoreSearchTest, SearchTextHoldsOnlyTheFirst50000Characters) {
    add(QString(49995, QLatin1Char('x')) + QStringLiteral("vorne hinten"), 0);
    EXPECT_EQ(store.searchClips(QStringLiteral("vorne"), 10).size(), 1);
    EXPECT_EQ(store.searchClips(QStringLiteral("hinten"), 10).size(), 0);
    // The same rule for a clip inserted after the index was built.
    add(QString(49995, QLatin1Char('y')) + QStringLiteral("links rechts"), 1);
    EXPECT_EQ(store.searchClips(QStringLiteral("links"), 10).size(), 1);
    EXPECT_EQ(store.searchClips(QStringLiteral("rechts"), 10).size(), 0);
}

TEST_F(ClipStoreSearchTest, IndexFollowsEveryChange) {
    const qint64 a = add(QStringLiteral("alpha"), 0);
    const qint64 b = add(QStringLiteral("alphabet"), 10);
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("alpha"), 10)),
              QStringList({QStringLiteral("alphabet"), QStringLiteral("alpha")}));

    store.togglePin(a);  // kept in place, order follows the pin
    EXPECT_TRUE(store.searchIndexSizeForTesting().has_value());
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("alpha"), 1)),
              QStringList({QStringLiteral("alpha")}));

    store.setTitle(b, QStringLiteral("Buchstaben"));
    EXPECT_FALSE(store.searchIndexSizeForTesting().has_value());
    EXPECT_EQ(store.searchClips(QStringLiteral("buchstaben"), 10).size(), 1);
    store.setTitle(b, QString());
    EXPECT_EQ(store.searchClips(QStringLiteral("buchstaben"), 10).size(), 0);

    add(QStringLiteral("alpha"), 20);  // refresh moves the clip to the newest time
    store.togglePin(a);
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("alpha"), 1)),
              QStringList({QStringLiteral("alpha")}));

    store.remove(a);
    EXPECT_EQ(store.searchIndexSizeForTesting(), 1);
    EXPECT_EQ(store.searchClips(QStringLiteral("alpha"), 10).size(), 1);

    store.deleteAll();
    EXPECT_EQ(store.searchIndexSizeForTesting(), 0);  // built and empty
    EXPECT_TRUE(store.searchClips(QStringLiteral("alpha"), 10).isEmpty());
    add(QStringLiteral("gamma"), 30);
    EXPECT_EQ(store.searchIndexSizeForTesting(), 1);
    EXPECT_EQ(store.searchClips(QStringLiteral("gamma"), 10).size(), 1);

    store.resetAfterErase();
    EXPECT_EQ(store.searchIndexSizeForTesting(), 0);
}

TEST_F(ClipStoreSearchTest, BuildThatOverlapsAChangeIsThrownAwayAndRepeated) {
    add(QStringLiteral("erster Eintrag"), 0);
    const qint64 second = add(QStringLiteral("zweiter Eintrag"), 10);

    struct Case {
        const char* name;
        std::function<void()> change;
        QStringList expected;
    };
    const Case cases[] = {
        {"insert during the build",
         [&] { add(QStringLiteral("dritter Eintrag"), 20); },
         {"dritter Eintrag", "zweiter Eintrag", "erster Eintrag"}},
        {"pin during the build", [&] { store.togglePin(second); },
         {"zweiter Eintrag", "dritter Eintrag", "erster Eintrag"}},
        {"title during the build", [&] { store.setTitle(second, QStringLiteral("Neu")); },
         {"zweiter Eintrag", "dritter Eintrag", "erster Eintrag"}},
        {"delete during the build",
         [&] { store.remove(add(QStringLiteral("vierter Eintrag"), 30)); },
         {"zweiter Eintrag", "dritter Eintrag", "erster Eintrag"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.setTitle(second, std::nullopt);  // drops the index
        int builds = 0;
        store.setIndexBuildHookForTesting([&] {
            if (++builds == 1) c.change();
        });
        EXPECT_EQ(texts(store.searchClips(QStringLiteral("eintrag"), 10)), c.expected);
        EXPECT_EQ(builds, 2);
        store.setIndexBuildHookForTesting({});
    }
}

// The first search after the start waited for the whole index build (or built one of its
// own). Made while another thread builds, it reads the clips instead, and finds what the built
// index finds, in the same order.
TEST_F(ClipStoreSearchTest, SearchDuringTheIndexBuildAnswersWithoutWaitingForIt) {
    // More rows than the first read pages hold, three to a time (so that pages end inside a
    // run of equal times), one pinned, one found by its recognised text, some by their source.
    database.dbQueue().write([&](DatabaseConnection& db) {
        for (int i = 0; i < 1200; ++i) {
            ClipItem item = text(QStringLiteral("Eintrag %1").arg(i), i / 3);
            if (i % 100 == 7) item.sourceAppName = QStringLiteral("Mail");
            item.isPinned = i == 40;
            item.contentHash = store.contentHash(item);
            RecordCodec::insert(db, store.makeRecord(item));
        }
    });
    store.insert(receiptPhoto(5));
    store.setTitle(add(QStringLiteral("ohne Titel"), 2), QStringLiteral("Notiz"));

    struct Case {
        const char* query;
        int limit;
    };
    const Case cases[] = {
        {"eintrag", 5},       {"EINTRAG 4", 3},    {"eintrag 1", 1000}, {"mail", 20},
        {"  quittung ", 2},   {"notiz", 5},        {"nirgends", 5},     {"eintrag 1199", 1},
    };
    std::vector<QStringList> during;
    int builds = 0;
    store.setIndexBuildHookForTesting([&] {
        if (++builds > 1) return;
        for (const Case& c : cases)
            during.push_back(texts(store.searchClips(QString::fromUtf8(c.query), c.limit)));
    });
    store.ensureSearchIndex();
    store.setIndexBuildHookForTesting({});
    EXPECT_EQ(builds, 1);  // the searches made during the build built nothing
    ASSERT_EQ(during.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].query);
        EXPECT_EQ(during[i],
                  texts(store.searchClips(QString::fromUtf8(cases[i].query), cases[i].limit)));
    }
    EXPECT_EQ(during[0].first(), QStringLiteral("Eintrag 40"));  // pinned first
}

TEST_F(ClipStoreSearchTest, SigningOfTheIndexWaitsWhileHeldForAtMostItsLimit) {
    // The start-up work signs the text of the index it installed while the panel's first show
    // holds it. Held throughout, the signing waits its limit and then signs all the same; let
    // go, it signs at once.
    for (int i = 0; i < 300; ++i) add(QStringLiteral("Eintrag %1").arg(i), i);
    using Clock = std::chrono::steady_clock;
    {
        SCOPED_TRACE("held throughout");
        ClipStore fresh(database, cipher);
        const std::shared_ptr<void> hold = fresh.holdSigning();
        const Clock::time_point start = Clock::now();
        fresh.ensureSearchIndex();
        EXPECT_GE(Clock::now() - start, ClipStore::kSigningWaitsForHoldsAtMost);
        EXPECT_EQ(texts(fresh.searchClips(QStringLiteral("eintrag 299"), 5)),
                  QStringList{QStringLiteral("Eintrag 299")});
    }
    {
        SCOPED_TRACE("let go once the index is there");
        ClipStore fresh(database, cipher);
        std::shared_ptr<void> hold = fresh.holdSigning();
        std::thread startUpWork([&] { fresh.ensureSearchIndex(); });
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        while (!fresh.searchIndexSizeForTesting() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(fresh.signingHoldsForTesting(), 1);
        hold.reset();
        EXPECT_EQ(fresh.signingHoldsForTesting(), 0);
        const Clock::time_point released = Clock::now();
        startUpWork.join();
        EXPECT_LT(Clock::now() - released, ClipStore::kSigningWaitsForHoldsAtMost);
        EXPECT_EQ(texts(fresh.searchClips(QStringLiteral("eintrag 123"), 5)),
                  QStringList{QStringLiteral("Eintrag 123")});
    }
}

TEST_F(ClipStoreSearchTest, SearchBeforeAnExpectedBuildReadsTheClipsAndBuildsNothing) {
    // The start-up work will build the index: a search asked before it begins must not build
    // the whole index itself (on the thread that answers the command line, that held the
    // first answer for the whole build).
    for (int i = 0; i < 300; ++i) add(QStringLiteral("Eintrag %1").arg(i), i);
    store.togglePin(add(QStringLiteral("Eintrag angeheftet"), 1));
    int builds = 0;
    store.setIndexBuildHookForTesting([&] { ++builds; });

    store.expectSearchIndexBuild();
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("eintrag 29"), 3)),
              (QStringList{"Eintrag 299", "Eintrag 298", "Eintrag 297"}));
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("angeheftet"), 3)),
              QStringList{"Eintrag angeheftet"});
    EXPECT_TRUE(store.searchClips(QStringLiteral("nirgends"), 3).isEmpty());
    EXPECT_EQ(builds, 0);
    EXPECT_FALSE(store.searchIndexSizeForTesting().has_value());

    // The expected build takes over; a later drop of the index is built again by a search.
    store.ensureSearchIndex();
    EXPECT_EQ(builds, 1);
    store.setTitle(-1, std::nullopt);  // no such row: only drops the index
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("eintrag 299"), 3)),
              QStringList{"Eintrag 299"});
    EXPECT_EQ(builds, 2);
}

// A word only old clips hold was looked for by opening every clip newest first for as long as
// the start-up build ran, which kept that build's threads from the cores; one asked before the
// build began opened the whole history. Past the newest clips such a search now takes the
// index: it begins the expected build itself, or waits for the one that runs, and no second
// build is made.
TEST_F(ClipStoreSearchTest, RareWordAfterTheStartTakesTheIndexOfTheOneBuild) {
    database.dbQueue().write([&](DatabaseConnection& db) {
        for (int i = 0; i < 5000; ++i) {
            ClipItem item = text(QStringLiteral("Eintrag %1").arg(i), i);
            if (i == 2) *item.plainText += QStringLiteral(" Quittungsbeleg");
            item.contentHash = store.contentHash(item);
            RecordCodec::insert(db, store.makeRecord(item));
        }
    });
    int builds = 0;
    store.setIndexBuildHookForTesting([&] { ++builds; });

    // Asked before the start-up work began its build.
    store.expectSearchIndexBuild();
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("quittungsbeleg"), 5)),
              QStringList{"Eintrag 2 Quittungsbeleg"});
    EXPECT_EQ(store.searchIndexSizeForTesting(), 5000);
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("eintrag 499"), 2)),
              (QStringList{"Eintrag 4999", "Eintrag 4998"}));
    store.ensureSearchIndex();  // the start-up work, late
    EXPECT_EQ(builds, 1);

    // Asked while the build runs, from another thread: the searches wait for its index.
    store.setTitle(-1, std::nullopt);  // no such row: only drops the index
    store.expectSearchIndexBuild();
    std::vector<std::future<QStringList>> during;
    store.setIndexBuildHookForTesting([&] {
        if (++builds > 2) return;
        for (const char* query : {"quittungsbeleg", "nirgends", "eintrag 4999"})
            during.push_back(std::async(std::launch::async, [this, query] {
                return texts(store.searchClips(QString::fromUtf8(query), 3));
            }));
    });
    store.ensureSearchIndex();
    ASSERT_EQ(during.size(), 3u);
    EXPECT_EQ(during[0].get(), QStringList{"Eintrag 2 Quittungsbeleg"});
    EXPECT_EQ(during[1].get(), QStringList{});
    EXPECT_EQ(during[2].get(), QStringList{"Eintrag 4999"});
    EXPECT_EQ(builds, 2);
}

// A search asked before the index is there reads the newest clips itself: it must find what
// the index then finds, in the same order, whatever part of a clip holds the query.
TEST_F(ClipStoreSearchTest, SearchBeforeTheIndexFindsWhatTheIndexFinds) {
    add(QStringLiteral("Rechnung Mai"), 0, QStringLiteral("Mail"));
    add(QStringLiteral("rechnung juni"), 10);
    store.togglePin(add(QStringLiteral("RECHNUNG Juli"), 5));
    store.insert(receiptPhoto(30));
    add(QStringLiteral("Cafe\u0301 \u00c4rger \u0130stanbul"), 40);  // decomposed é
    add(QString(49995, QLatin1Char('x')) + QStringLiteral("vorne hinten"), 50);
    const qint64 titled = add(QStringLiteral("ohne Titel"), 60);
    store.setTitle(titled, QStringLiteral("Steuer 2024"));
    // A title that does not open: the clip is left out wherever it matches.
    const qint64 damaged = add(QStringLiteral("rechnung kaputt"), 70);
    store.setTitle(damaged, QStringLiteral("Titel"));
    database.dbQueue().write([&](DatabaseConnection& db) {
        db.execute(QStringLiteral("UPDATE clipItem SET encTitle = randomblob(40) WHERE id = ?"),
                   {damaged});
    });
    for (int i = 0; i < 20; ++i) add(QStringLiteral("Zeile %1 rechnung").arg(i), 100 + i);

    struct Case {
        const char* query;
        int limit;
    };
    const Case cases[] = {{"rechnung", 3},  {"rechnung", 40},  {"mail", 5},
                          {"quittung nr. 7", 5}, {"café", 5},  {"\u00e4rger", 5},
                          {"i\u0307stanbul", 5}, {"vorne", 5}, {"hinten", 5},
                          {"steuer", 5},    {"titel", 5},     {"zeile 1", 4},
                          {"nirgends", 5}};
    std::vector<QStringList> before;
    {
        ClipStore fresh(database, cipher);
        fresh.expectSearchIndexBuild();
        for (const Case& c : cases)
            before.push_back(texts(fresh.searchClips(QString::fromUtf8(c.query), c.limit)));
        ASSERT_FALSE(fresh.searchIndexSizeForTesting().has_value());
    }
    ClipStore fresh(database, cipher);
    fresh.ensureSearchIndex();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].query);
        EXPECT_EQ(before[i],
                  texts(fresh.searchClips(QString::fromUtf8(cases[i].query), cases[i].limit)));
    }
    EXPECT_EQ(before[0], (QStringList{"RECHNUNG Juli", "Zeile 19 rechnung", "Zeile 18 rechnung"}));
    EXPECT_EQ(before[1].size(), 23);
    EXPECT_EQ(before[9], QStringList{"ohne Titel"});
}

TEST_F(ClipStoreSearchTest, ManyMatchesPastTheHostParameterLimit) {
    constexpr int kCount = 40000;  // more than SQLite's 32,766 host parameters
    database.dbQueue().write([&](DatabaseConnection& db) {
        for (int i = 0; i < kCount; ++i) {
            ClipItem item = text(QStringLiteral("gemeinsam %1").arg(i), i);
            item.contentHash = store.contentHash(item);
            RecordCodec::insert(db, store.makeRecord(item));
        }
    });
    const QList<ClipItem> all = store.searchClips(QStringLiteral("gemeinsam"), kCount);
    ASSERT_EQ(all.size(), kCount);
    EXPECT_EQ(all.first().plainText, QStringLiteral("gemeinsam %1").arg(kCount - 1));
    EXPECT_EQ(all.last().plainText, QStringLiteral("gemeinsam 0"));
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("gemeinsam 3999"), 3)),
              QStringList({QStringLiteral("gemeinsam 39999"), QStringLiteral("gemeinsam 39998"),
                           QStringLiteral("gemeinsam 39997")}));
}

TEST_F(ClipStoreSearchTest, IndexBuiltPageByPageHoldsEveryRowInListOrder) {
    // More rows than two read pages of the build; most share one time (pages then end
    // inside a run of equal times), every 50th was copied again lately (an old id with a new
    // time), a few are pinned.
    constexpr int kCount = 5000;
    struct Expected {
        qint64 id;
        bool isPinned;
        qint64 seconds;
        QString text;
    };
    std::vector<Expected> rows;
    database.dbQueue().write([&](DatabaseConnection& db) {
        for (int i = 0; i < kCount; ++i) {
            const qint64 seconds = i % 50 == 0 ? 100000 + i : (i % 3 == 0 ? i : 500);
            ClipItem item = text(QStringLiteral("zeile %1 gemeinsam").arg(i), seconds);
            item.isPinned = i % 997 == 1;
            item.contentHash = store.contentHash(item);
            rows.push_back({RecordCodec::insert(db, store.makeRecord(item)), item.isPinned, seconds,
                            *item.plainText});
        }
    });
    std::sort(rows.begin(), rows.end(), [](const Expected& a, const Expected& b) {
        if (a.isPinned != b.isPinned) return a.isPinned;
        if (a.seconds != b.seconds) return a.seconds > b.seconds;
        return a.id > b.id;
    });
    auto expected = [&](const QString& query, int limit) {
        QStringList result;
        for (const Expected& row : rows)
            if (row.text.contains(query) && result.size() < limit) result.append(row.text);
        return result;
    };
    for (const auto& [query, limit] : std::vector<std::pair<QString, int>>{
             {QStringLiteral("gemeinsam"), kCount},
             {QStringLiteral("gemeinsam"), 200},
             {QStringLiteral("zeile 12"), 500},
             {QStringLiteral("e 4"), 30},
             {QStringLiteral("9 g"), 100}}) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(texts(store.searchClips(query, limit)), expected(query, limit));
    }
}

namespace {

// Fills `database` (empty) with clips of every kind of search text, builds the index and
// compares it with one filled clip by clip: every text, and searches in list order.
void expectBuiltIndexEqualsOneFilledClipByClip(AppDatabase& database, ClipStore& store) {
    // Enough text for several pages of the build and several chunks of the index, read and
    // signed while the next pages are read. Each clip holds a mark of its own, so a search finds
    // exactly it; some have a title, recognised text, a source app, text that takes the slow
    // folding road, every ASCII character, or a title that does not open (left out of the
    // text, as when it was added).
    constexpr int kCount = 3000;
    const QString filler = QStringLiteral("wort ").repeated(900);
    QString allAscii;
    for (char16_t c = 1; c < 0x80; ++c) allAscii += QChar(c);
    struct Expected {
        qint64 id;
        bool isPinned;
        qint64 seconds;
        QByteArray folded;
    };
    std::vector<Expected> rows;
    std::vector<qint64> damagedTitles;
    database.dbQueue().write([&](DatabaseConnection& db) {
        for (int i = 0; i < kCount; ++i) {
            const QString mark = QStringLiteral("Marke%1x").arg(i, 5, 10, QLatin1Char('0'));
            const qint64 seconds = i % 40 == 0 ? 500000 + i : i / 3;
            ClipItem item = text(i % 2 ? mark + QLatin1Char(' ') + filler : filler + mark, seconds);
            if (i % 7 == 0) item.customTitle = QStringLiteral("Titel %1").arg(i);
            if (i % 11 == 0) item.ocrText = QStringLiteral("Erkannt İSTANBUL %1").arg(i);
            if (i % 5 == 0) item.sourceAppName = QStringLiteral("Textverarbeitung");
            if (i % 13 == 0) *item.plainText += QStringLiteral(" Café 日本");
            // Every ASCII character, at each offset into the eight bytes folded at a time.
            if (i % 17 == 0) *item.plainText += QString(i % 8, QLatin1Char('x')) + allAscii;
            item.isPinned = i % 997 == 3;
            item.contentHash = store.contentHash(item);
            const qint64 id = RecordCodec::insert(db, store.makeRecord(item));
            if (i % 7 == 0 && i % 3 == 0) {
                item.customTitle.reset();
                damagedTitles.push_back(id);
            }
            rows.push_back({id, item.isPinned, seconds,
                            ClipSearchIndex::foldText(ClipStore::searchText(item))});
        }
        for (qint64 id : damagedTitles)
            db.execute(QStringLiteral("UPDATE clipItem SET encTitle = randomblob(40) WHERE id = ?"),
                       {id});
    });

    store.ensureSearchIndex();
    ASSERT_EQ(store.searchIndexSizeForTesting(), qsizetype(kCount));
    ASSERT_GT(store.searchIndexMemoryBytesForTesting(), size_t(3) * 4 * 1024 * 1024);
    for (const Expected& row : rows) {
        ASSERT_EQ(store.searchIndexTextForTesting(row.id), row.folded) << "clip " << row.id;
    }

    std::sort(rows.begin(), rows.end(), [](const Expected& a, const Expected& b) {
        if (a.isPinned != b.isPinned) return a.isPinned;
        if (a.seconds != b.seconds) return a.seconds > b.seconds;
        return a.id > b.id;
    });
    auto ids = [](const QList<ClipItem>& items) {
        std::vector<qint64> result;
        for (const ClipItem& item : items) result.push_back(*item.id);
        return result;
    };
    // A clip that does not open is left out of the lists (and reported once).
    auto expected = [&](const QString& query, int limit) {
        const QByteArray needle = ClipSearchIndex::foldQuery(query);
        std::vector<qint64> result;
        for (const Expected& row : rows)
            if (row.folded.contains(needle) && int(result.size()) < limit &&
                std::find(damagedTitles.begin(), damagedTitles.end(), row.id) ==
                    damagedTitles.end())
                result.push_back(row.id);
        return result;
    };
    std::vector<std::pair<QString, int>> queries = {
        {QStringLiteral("titel 2"), 50},        {QStringLiteral("istanbul"), kCount},
        {QStringLiteral("café 日"), 20}, {QStringLiteral("textverarbeitung"), 100},
        {QStringLiteral("wort wort"), 30},      {QStringLiteral("marke0"), kCount},
    };
    for (int i = 0; i < kCount; i += 97)
        queries.emplace_back(QStringLiteral("marke%1x").arg(i, 5, 10, QLatin1Char('0')), 5);
    for (const auto& [query, limit] : queries) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(ids(store.searchClips(query, limit)), expected(query, limit));
    }
}

}  // namespace

TEST_F(ClipStoreSearchTest, IndexBuiltOverManyPagesAndChunksEqualsOneFilledClipByClip) {
    expectBuiltIndexEqualsOneFilledClipByClip(database, store);
}

// A history in a file is read by several threads over connections of their own, each a range
// of ids at a time, while the database queue stays free: the index is the same.
TEST(ClipStoreSearchIndexBuild, IndexReadByRangesFromTheFileEqualsOneFilledClipByClip) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    AppDatabase database = AppDatabase::openFile(folder.filePath(AppDatabase::kDatabaseFileName));
    const ContentCipher cipher = ContentCipher::ephemeral();
    ClipStore store(database, cipher);
    expectBuiltIndexEqualsOneFilledClipByClip(database, store);
}

// The build's own connections open the file by its name. With the file removed from its folder
// while the program holds it open, they open nothing (and make no new file there): the
// program's connection reads the history instead.
TEST(ClipStoreSearchIndexBuild, HistoryWhoseFileWasRemovedIsReadByTheProgramsConnection) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(AppDatabase::kDatabaseFileName);
    AppDatabase database = AppDatabase::openFile(path);
    const ContentCipher cipher = ContentCipher::ephemeral();
    ClipStore store(database, cipher);
    database.dbQueue().write([&](DatabaseConnection& db) {
        for (int i = 0; i < 1500; ++i)
            RecordCodec::insert(db, store.makeRecord(text(QStringLiteral("Zeile %1").arg(i), i)));
    });
    ASSERT_TRUE(QFile::remove(path));

    store.ensureSearchIndex();

    EXPECT_EQ(store.searchIndexSizeForTesting(), 1500);
    EXPECT_EQ(texts(store.searchClips(QStringLiteral("zeile 1499"), 5)),
              QStringList{QStringLiteral("Zeile 1499")});
    EXPECT_FALSE(QFile::exists(path));
}

// --- The index on its own ------------------------------------------------------------------

TEST(ClipSearchIndexTest, KeepsEntriesApartAndSurvivesReplacementAndCompaction) {
    ClipSearchIndex index;
    auto key = [](qint64 t) { return ClipSearchIndex::OrderKey{false, t}; };
    index.set(1, "abc", key(1));
    index.set(2, "def", key(2));
    EXPECT_TRUE(index.search("cd", 10).empty());  // no match across two entries
    EXPECT_EQ(index.search("c", 10), std::vector<qint64>({1}));
    EXPECT_EQ(index.search("", 10), std::vector<qint64>({2, 1}));

    // Replace one entry many times: the dead copies are compacted away.
    const QByteArray big(300000, 'z');
    for (int i = 0; i < 50; ++i) index.set(3, big + QByteArray::number(i), key(3));
    EXPECT_EQ(index.size(), 3);
    EXPECT_EQ(index.search("z49", 10), std::vector<qint64>({3}));
    EXPECT_TRUE(index.search("z48", 10).empty());
    EXPECT_EQ(index.search("abc", 10), std::vector<qint64>({1}));
    EXPECT_LT(index.memoryBytes(), size_t(16) << 20);

    index.remove(1);
    EXPECT_TRUE(index.search("abc", 10).empty());
    EXPECT_TRUE(index.setPinned(2, true));
    EXPECT_EQ(index.search("", 10), std::vector<qint64>({2, 3}));
}

TEST(ClipSearchIndexTest, FindsNeedlesAtEveryPositionAndLength) {
    // Entry lengths around the vector widths, needles at the start, middle and end.
    ClipSearchIndex index;
    qint64 id = 0;
    QByteArray hay;
    for (int length = 1; length < 80; ++length) {
        hay = QByteArray(length, 'a');
        hay[length - 1] = 'q';
        ++id;
        index.set(id, hay, {false, id});
    }
    const QList<QByteArray> needles = {"q", "aq", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaq",
                                       QByteArray(78, 'a') + "q"};
    for (const QByteArray& needle : needles) {
        SCOPED_TRACE(needle.toStdString());
        EXPECT_EQ(index.search(needle, 1000).size(), size_t(80 - needle.size()));
    }
}

TEST(ClipSearchIndexTest, FastFoldingEqualsTheFullFoldingOrDeclines) {
    // Every scalar below U+0300 next to ASCII, then texts the fast road must decline.
    for (char32_t scalar = 1; scalar < 0x300; ++scalar) {
        const QString text =
            QStringLiteral("A") + QString::fromUcs4(&scalar, 1) + QStringLiteral("z");
        QByteArray fast("prefix");
        ASSERT_TRUE(ClipSearchIndex::appendFoldedUtf8(fast, text.toUtf8()) || scalar == 0x130)
            << unsigned(scalar);
        if (scalar != 0x130) {
            EXPECT_EQ(fast, "prefix" + ClipSearchIndex::foldText(text)) << unsigned(scalar);
        }
    }
    QString mixed;  // long ASCII runs (taken eight bytes at a time) around Latin letters
    for (int round = 0; round < 3; ++round) {
        for (char16_t c = 1; c < 0x80; ++c) mixed.append(QChar(c));
        mixed.append(QStringLiteral("\u00c4\u00d6\u0178"));
    }
    QByteArray fast;
    ASSERT_TRUE(ClipSearchIndex::appendFoldedUtf8(fast, mixed.toUtf8()));
    EXPECT_EQ(fast, ClipSearchIndex::foldText(mixed));

    const QByteArray declined[] = {"e\xcc\x81", "\xe2\x82\xac", "\xc4\xb0", "\xc3", "\x80x",
                                   "\xc0\xaf"};
    for (const QByteArray& bytes : declined) {
        QByteArray out("keep");
        EXPECT_FALSE(ClipSearchIndex::appendFoldedUtf8(out, bytes)) << bytes.toHex().toStdString();
        EXPECT_EQ(out, "keep");
    }
}

TEST(ClipSearchIndexTest, TextOfFewDistinctBytesIsFoundAcrossBlockEndsAndAfterCompaction) {
    // Long texts of digits, whose 4 KB blocks are signed by their five-byte strings, with a
    // text of letters between them; needles of 3 to 40 bytes that start just before the end of
    // a block and run into the next, in an index filled clip by clip and in one loaded in bulk.
    // Removing the first digits compacts the rest to the front: the letters then lie in blocks
    // that held digits before.
    std::mt19937 random(11);
    auto textOver = [&](QByteArrayView alphabet, int length) {
        QByteArray text;
        for (int i = 0; i < length; ++i)
            text.append(alphabet[qsizetype(random() % size_t(alphabet.size()))]);
        return text;
    };
    const QByteArray digits = textOver("0123456789", 40000);
    const QByteArray letters = textOver("abcdefghijklmnopqrstuvwxyz ", 20000);
    const QByteArray moreDigits = textOver("0123456789", 10000);
    constexpr qsizetype kBlock = 4096;
    auto expectFoundAroundBlockEnds = [&](const ClipSearchIndex& index, qint64 id,
                                          const QByteArray& text, qsizetype arenaOffset) {
        for (qsizetype blockEnd = kBlock; blockEnd < arenaOffset + text.size();
             blockEnd += kBlock) {
            for (const qsizetype before : {1, 2, 3, 4, 5, 16, 17, 40}) {
                for (const qsizetype length : {3, 4, 5, 6, 12, 40}) {
                    const qsizetype start = blockEnd - before - arenaOffset;
                    if (start < 0 || start + length > text.size()) continue;
                    const QByteArray needle = text.mid(start, length);
                    const std::vector<qint64> found = index.search(needle, 3);
                    EXPECT_NE(std::find(found.begin(), found.end(), id), found.end())
                        << "id " << id << ", " << length << " bytes at " << start;
                }
            }
        }
    };
    ClipSearchIndex byClip;
    byClip.set(1, digits, {false, 1});
    byClip.set(2, letters, {false, 2});
    byClip.set(3, moreDigits, {false, 3});
    ClipSearchIndex loaded;
    loaded.appendUnsigned(1, digits, {false, 1});
    loaded.appendUnsigned(2, letters, {false, 2});
    loaded.appendUnsigned(3, moreDigits, {false, 3});
    loaded.signAppended(1);
    for (ClipSearchIndex* index : {&byClip, &loaded}) {
        SCOPED_TRACE(index == &byClip ? "clip by clip" : "loaded");
        expectFoundAroundBlockEnds(*index, 1, digits, 0);
        expectFoundAroundBlockEnds(*index, 2, letters, digits.size() + 1);
        expectFoundAroundBlockEnds(*index, 3, moreDigits, digits.size() + letters.size() + 2);
        index->remove(1);
        expectFoundAroundBlockEnds(*index, 2, letters, 0);
        expectFoundAroundBlockEnds(*index, 3, moreDigits, letters.size() + 1);
        EXPECT_TRUE(index->search(digits.left(12), 3).empty());
    }
}

TEST(ClipSearchIndexTest, TextsLoadedInBulkStayFoundWhileClipsAreAddedAfterThem) {
    // A history loaded in bulk ends somewhere inside a group of blocks; the clips copied after
    // the load are added one by one behind it. After each of them, every text, loaded or
    // added, must still be found by the one mark it holds.
    std::mt19937 random(5);
    const char* const words[] = {"kopie", "zwischenablage", "fenster", "notiz", "und",
                                 "der",   "liste",          "suche",   "text",  "bild"};
    auto entryText = [&](qint64 id) {
        QByteArray text = QByteArray("#") + QByteArray::number(id) + "# ";
        const int length = int(100 + random() % 9000);
        while (text.size() < length) text.append(words[random() % 10]).append(' ');
        return text;
    };
    ClipSearchIndex index;
    qint64 id = 1;
    for (size_t loadedBytes = 0; loadedBytes < 300000; ++id) {
        const QByteArray text = entryText(id);
        loadedBytes += size_t(text.size()) + 1;
        index.appendUnsigned(id, text, {false, id});
    }
    index.signAppended(1);
    for (const qint64 lastLoaded = id - 1; id <= lastLoaded + 40; ++id) {
        index.set(id, entryText(id), {false, id});
        for (qint64 each = 1; each <= id; ++each) {
            const QByteArray mark = QByteArray("#") + QByteArray::number(each) + "#";
            EXPECT_EQ(index.search(mark, 2), std::vector<qint64>{each})
                << "after adding " << id << ": " << mark.toStdString();
        }
    }
}

TEST(ClipSearchIndexTest, LoadedTextsSignedAPieceAtATimeAreFoundBeforeAndAfterEachPiece) {
    // The store installs a loaded index before its text is signed and signs it a piece at a
    // time, with clips added and deleted in between. At every step each live text must be
    // found by its mark, and a search over several chunks must give what one by set() gives.
    struct Case {
        const char* name;
        size_t bytes;
        unsigned threads;
    };
    const Case cases[] = {
        {"one entry a piece", 1, 1},
        {"a group of blocks a piece", 256 * 1024, 1},
        {"pieces of several chunks at once", 100000, 3},
        {"whole chunks", size_t(64) << 20, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(11);
        const char* const words[] = {"kopie", "fenster", "notiz", "und", "liste", "suche"};
        auto entryText = [&](qint64 id) {
            QByteArray text = QByteArray("#") + QByteArray::number(id) + "# ";
            const int length = int(50 + random() % 30000);
            while (text.size() < length) text.append(words[random() % 6]).append(' ');
            return text;
        };
        ClipSearchIndex loaded;
        ClipSearchIndex byClip;
        std::vector<qint64> live;
        qint64 id = 1;
        for (size_t bytes = 0; bytes < size_t(9) << 20; ++id) {
            const QByteArray text = entryText(id);
            bytes += size_t(text.size()) + 1;
            loaded.appendUnsigned(id, text, {id % 50 == 3, id / 4});
            byClip.set(id, text, {id % 50 == 3, id / 4});
            live.push_back(id);
        }
        auto expectSame = [&](const char* moment) {
            SCOPED_TRACE(moment);
            for (size_t i = 0; i < live.size(); i += 41) {
                const QByteArray mark = QByteArray("#") + QByteArray::number(live[i]) + "#";
                ASSERT_EQ(loaded.search(mark, 2), std::vector<qint64>{live[i]}) << mark.data();
            }
            for (const char* query : {"notiz und", "e k", "liste"})
                ASSERT_EQ(loaded.search(query, 300), byClip.search(query, 300)) << query;
        };
        expectSame("before any signing");
        int pieces = 0;
        for (bool more = true; more; ++pieces) {
            more = loaded.signSomeAppended(c.bytes, c.threads);
            if (pieces % 5 == 0) {
                const QByteArray text = entryText(id);
                loaded.set(id, text, {false, id});
                byClip.set(id, text, {false, id});
                live.push_back(id++);
                const size_t gone = random() % live.size();
                loaded.remove(live[gone]);
                byClip.remove(live[gone]);
                live.erase(live.begin() + qsizetype(gone));
            }
            if (pieces % 10 == 0 || !more) expectSame("between pieces");
        }
        EXPECT_GE(pieces, c.bytes < 1024 * 1024 ? 10 : 1);
        EXPECT_FALSE(loaded.signSomeAppended(c.bytes, c.threads));
    }
}

TEST(ClipSearchIndexTest, AgreesWithAPlainSubstringSearchInListOrder) {
    // Texts over a small alphabet so that byte triples repeat and candidate blocks are many;
    // entries from a few bytes to several signature blocks and chunks, replaced, removed,
    // pinned and unpinned on the way; creation times with ties. One index is kept by set(),
    // one is loaded in bulk; both must give the plain search's ids in list order, also for
    // needles that run from one signature block far into the next, and both must give back
    // every text as it was added.
    std::mt19937 random(1234);
    const char alphabet[] = "abcde \n";
    auto randomText = [&](int length) {
        QByteArray text;
        for (int i = 0; i < length; ++i) text.append(alphabet[random() % 7]);
        if (length > 20 && random() % 50 == 0) text[length / 2] = '\0';
        return text;
    };
    struct Entry {
        QByteArray text;
        ClipSearchIndex::OrderKey key;
    };
    ClipSearchIndex index;
    ClipSearchIndex loaded;
    std::map<qint64, Entry> reference;
    for (int step = 0; step < 30000; ++step) {
        const qint64 id = qint64(random() % 3000);
        const unsigned action = random() % 100;
        if (action < 5) {
            index.remove(id);
            reference.erase(id);
            continue;
        }
        if (action == 5) {
            const bool pin = random() % 2;
            EXPECT_EQ(index.setPinned(id, pin), reference.count(id) == 1);
            if (reference.count(id)) reference[id].key.isPinned = pin;
            continue;
        }
        const int length = (random() % 3 == 0) ? int(random() % 16000) : int(random() % 60);
        const Entry entry{randomText(length),
                          {random() % 40 == 0, qint64(step / 8 + (random() % 3) * 1000)}};
        index.set(id, entry.text, entry.key);
        reference[id] = entry;
    }
    for (const auto& [id, entry] : reference) loaded.appendUnsigned(id, entry.text, entry.key);
    loaded.signAppended(3);
    ASSERT_EQ(index.size(), qsizetype(reference.size()));
    ASSERT_EQ(loaded.size(), qsizetype(reference.size()));

    std::vector<QByteArray> needles = {"",    "a",          "ab",       "abc",
                                       "e\nd", "abcdeabcde", QByteArray("a\0b", 3),
                                       randomText(140)};
    // Pieces of `tries` random texts of at least `shortest` bytes, `least` + [0, spread) long.
    auto takePieces = [&](int tries, qsizetype shortest, int least, int spread) {
        for (int i = 0; i < tries; ++i) {
            const QByteArray& source =
                std::next(reference.begin(), random() % reference.size())->second.text;
            if (source.size() < shortest) continue;
            const int length = least + int(random() % spread);
            needles.push_back(source.mid(random() % (source.size() - length), length));
        }
    };
    takePieces(60, 40, 2, 30);
    takePieces(40, 9000, 60, 5000);
    for (const auto& [id, entry] : reference) {
        ASSERT_EQ(index.text(id), entry.text) << id;
        ASSERT_EQ(loaded.text(id), entry.text) << id;
    }
    auto listOrderBefore = [&](qint64 a, qint64 b) {
        const auto& ka = reference.at(a).key;
        const auto& kb = reference.at(b).key;
        if (ka.isPinned != kb.isPinned) return ka.isPinned;
        if (ka.createdAt != kb.createdAt) return ka.createdAt > kb.createdAt;
        return a > b;
    };
    for (const QByteArray& needle : needles) {
        std::vector<qint64> expected;
        for (const auto& [id, entry] : reference)
            if (entry.text.contains(needle)) expected.push_back(id);
        std::sort(expected.begin(), expected.end(), listOrderBefore);
        for (const qsizetype limit : {qsizetype(1), qsizetype(7), qsizetype(200), qsizetype(100000)}) {
            SCOPED_TRACE(needle.toStdString() + " limit " + std::to_string(limit));
            const std::vector<qint64> first(
                expected.begin(), expected.begin() + std::min<qsizetype>(limit, expected.size()));
            qsizetype matches = -1;
            EXPECT_EQ(index.search(needle, limit, &matches), first);
            EXPECT_EQ(matches, qsizetype(expected.size()));
            EXPECT_EQ(index.search(needle, limit), first);
            EXPECT_EQ(loaded.search(needle, limit), first);
        }
    }
}

// A history of about 3 MB of text read whole by the build: SQLite's cache (at most about 2 MB)
// would keep what it last read.
TEST(ClipStoreSearchIndexBuild, LeavesTheDatabaseCacheEmptyOnceBuilt) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    AppDatabase database = AppDatabase::openFile(folder.filePath(AppDatabase::kDatabaseFileName));
    const ContentCipher cipher = ContentCipher::ephemeral();
    ClipStore store(database, cipher);
    database.dbQueue().write([&](DatabaseConnection& db) {
        for (int i = 0; i < 3000; ++i) {
            const ClipItem item =
                text(QStringLiteral("Zeile %1 ").arg(i).repeated(100), qint64(i) * 60);
            RecordCodec::insert(db, store.makeRecord(item));
        }
    });
    const auto cacheBytes = [&] {
        return database.dbQueue().read(
            [](DatabaseConnection& db) { return db.pageCacheBytes(); });
    };
    ASSERT_GT(cacheBytes(), 1'000'000);

    store.ensureSearchIndex();

    EXPECT_LT(cacheBytes(), 200'000);
    EXPECT_EQ(store.searchClips(QStringLiteral("zeile 2999"), 5).size(), 1);
}

namespace {

// A select-all of `count` files in one folder, as a file clip.
ClipItem fileList(int count, const QString& stem, qint64 secondsAfterT0) {
    ClipItem item;
    item.kind = ClipItemKind::file;
    for (int i = 0; i < count; ++i)
        item.fileURLs.append(QStringLiteral("/home/anna/Projekt/%1-%2.pdf").arg(stem).arg(i));
    item.plainText = item.fileURLs.join(QLatin1Char('\n'));
    item.byteSize = item.plainText->toUtf8().size();
    item.createdAt = kT0.addSecs(secondsAfterT0);
    return item;
}

}  // namespace

// The panel's search lists the history again on every keystroke: a clip of megabytes must
// not be read and opened again each time, while the small clips around it are.
TEST_F(ClipStoreSearchTest, ListsReadAgainDoNotOpenALargeClipAgain) {
    add(QStringLiteral("Datei klein"), 0);
    const ClipItem big = store.insert(fileList(20000, QStringLiteral("Datei"), 10));
    const ClipItem listed = store.recent(200, ContentForm::listed).first();
    const qint64 openedBefore = store.listOpenedContentBytesForTesting();

    const QList<QString> keystrokes = {QStringLiteral("d"), QStringLiteral("da"),
                                       QStringLiteral("dat"), QStringLiteral("datei")};
    for (const QString& query : keystrokes) {
        const QList<ClipItem> found = store.searchClips(query, 200, ContentForm::listed);
        ASSERT_EQ(found.size(), 2) << query.toStdString();
        EXPECT_EQ(found.first(), listed);
    }
    EXPECT_EQ(store.recent(200, ContentForm::listed).first(), listed);
    EXPECT_LT(store.listOpenedContentBytesForTesting() - openedBefore, 1000);
    EXPECT_EQ(store.recent(200).first().fileURLs, big.fileURLs) << "whole again";
}

// A select-all of thousands of files, as each read gives it: lists read as listed keep its
// first paths and its count, and neither they nor what the store keeps for the next list
// hold the whole list; whole reads and wholeClip give all of it.
TEST_F(ClipStoreSearchTest, ListedReadsCutALongFileListToItsFirstPaths) {
    const ClipItem big = store.insert(fileList(20000, QStringLiteral("Datei"), 10));
    const ClipItem small = store.insert(fileList(3, QStringLiteral("Klein"), 20));
    const QStringList head = big.fileURLs.mid(0, ClipItem::kListedFileCount);
    struct Case {
        const char* name;
        std::function<QList<ClipItem>()> read;
        bool cut;
    };
    const std::vector<Case> cases = {
        {"recent, listed", [&] { return store.recent(10, ContentForm::listed); }, true},
        {"search, listed",
         [&] { return store.searchClips(QStringLiteral("pdf"), 10, ContentForm::listed); }, true},
        {"recent, listed again", [&] { return store.recent(10, ContentForm::listed); }, true},
        {"recent, whole", [&] { return store.recent(10); }, false},
        {"search, whole", [&] { return store.searchClips(QStringLiteral("pdf"), 10); }, false},
        {"recent, listed after whole", [&] { return store.recent(10, ContentForm::listed); },
         true},
    };
    for (const Case& c : cases) {
        const QList<ClipItem> items = c.read();
        ASSERT_EQ(items.size(), 2) << c.name;
        EXPECT_EQ(items[0].fileURLs, small.fileURLs) << c.name;
        EXPECT_FALSE(items[0].wholeFileCount) << c.name;
        const ClipItem& read = items[1];
        EXPECT_EQ(read.fileURLs, c.cut ? head : big.fileURLs) << c.name;
        EXPECT_EQ(read.plainText, c.cut ? head.join(QLatin1Char('\n')) : big.plainText) << c.name;
        EXPECT_EQ(read.wholeFileCount, c.cut ? std::optional<qsizetype>(20000) : std::nullopt)
            << c.name;
        EXPECT_EQ(read.displayTitle(), big.displayTitle()) << c.name;
        EXPECT_LE(store.largestOpenedFileListForTesting(), ClipItem::kListedFileCount) << c.name;
    }
    const std::optional<ClipItem> whole = store.wholeClip(*big.id);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->fileURLs, big.fileURLs);
    EXPECT_EQ(whole->plainText, big.plainText);
    EXPECT_FALSE(store.wholeClip(*big.id + 100));
    // What a paste of the cut row reads: the whole list as the store keeps it.
    const std::optional<StoredFileList> list = store.wholeFileList(*big.id);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->paths(), big.fileURLs);
    EXPECT_FALSE(store.wholeFileList(*big.id + 100));
    EXPECT_FALSE(store.wholeFileList(*store.insert(ClipItem::fromText(QStringLiteral("x"))).id));
}

// A large clip deleted and another stored under its id: lists give the new content.
TEST_F(ClipStoreSearchTest, ListsGiveTheContentOfARowStoredUnderTheIdOfADeletedOne) {
    const ClipItem first = store.insert(fileList(20000, QStringLiteral("Alt"), 0));
    ASSERT_EQ(store.recent(10).first().fileURLs, first.fileURLs);
    ASSERT_EQ(store.recent(10, ContentForm::listed).first().fileURLs.first(),
              first.fileURLs.first());
    store.remove(*first.id);
    ClipItem second = fileList(20000, QStringLiteral("Neu"), 10);
    second.id = first.id;
    ASSERT_EQ(store.insert(second).id, first.id);

    EXPECT_EQ(store.recent(10).first().fileURLs, second.fileURLs);
    EXPECT_EQ(store.searchClips(QStringLiteral("neu"), 10).first().plainText, second.plainText);
    EXPECT_EQ(store.recent(10, ContentForm::listed).first().fileURLs.first(),
              second.fileURLs.first());
}
