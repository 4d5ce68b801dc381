/*
 * Exercises the SQLite layer against real databases: most tests work on an in-memory database
 * built anew for each test, others on a file that a second reader holds or that is read-only, and
 * the last ones turn times into text and back. Work goes through a DatabaseQueue, whose read and
 * write hand a DatabaseConnection to a callback and give back its result. Values come back as
 * SqlValue or Row copies, or are looked at in place through a RowView while a statement runs. An
 * exception thrown in a callback leaves the queue call, so callers can check its type and code.
 * Rollback and commit are judged afterwards, by a separate queue call that reads the table again.
 */
#include "DatabaseError.h"
#include "DatabaseQueue.h"
#include "DateTimeText.h"
#include "QueryBuilder.h"
#include "TableBuilder.h"

#include <SqliteFaults.h>

#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

class DatabaseLayer : public ::testing::Test {
protected:
    // GoogleTest creates a new fixture object for each test, so each one starts with an empty note
    // table and ids left by other tests cannot matter.
    void SetUp() override {
        queue = DatabaseQueue::inMemory();
        queue->write([](DatabaseConnection& db) {
            TableBuilder t(db, QStringLiteral("note"));
            t.autoIncrementedPrimaryKey(QStringLiteral("id"));
            // The apostrophe is deliberate: put into the SQL unescaped, it would end the literal
            // and break CREATE TABLE. The defaults on the NOT NULL columns also let tests insert
            // only the column they care about.
            t.column(QStringLiteral("title"), ColumnType::text).notNull().defaults("it's");
            t.column(QStringLiteral("rank"), ColumnType::integer).notNull().defaults(0);
            // Nullable and without a default, so a row inserted without a payload reads as NULL.
            t.column(QStringLiteral("payload"), ColumnType::blob);
            t.createTable();
        });
    }
    // Makes a queue call of its own, so it must run outside the callbacks; from within one it
    // would be a re-entry, which the queue refuses with SQLITE_MISUSE.
    qint64 count() {
        return queue->read([](DatabaseConnection& db) {
            return QueryBuilder(QStringLiteral("note")).fetchCount(db);
        });
    }
    std::unique_ptr<DatabaseQueue> queue;
};

// The expected storage class is written out by hand next to the value. Taking it from value.type()
// would hide a SqlValue constructor that picks the wrong class.
struct ValueCase {
    const char* name;
    SqlValue value;
    SqlValue::Type type;
};

}  // namespace

// Every storage class survives a write and a read unchanged; empty text and empty blobs stay
// distinct from NULL.
TEST_F(DatabaseLayer, ValuesRoundTripWithTheirStorageClass) {
    // Each case sits on an edge: the int64 limits do not survive a detour through 32 bits or
    // double, an embedded NUL cuts text that is treated as a C string, and a bool has to come back
    // as an integer because SQLite has no boolean class.
    const std::vector<ValueCase> cases = {
        {"null", SqlValue(), SqlValue::Type::null},
        {"int64 max", SqlValue(std::numeric_limits<qint64>::max()), SqlValue::Type::integer},
        {"int64 min", SqlValue(std::numeric_limits<qint64>::min()), SqlValue::Type::integer},
        {"bool true", SqlValue(true), SqlValue::Type::integer},
        {"double", SqlValue(0.1), SqlValue::Type::real},
        {"text with umlaut and emoji", SqlValue(QStringLiteral("Grüße 👋🏽")), SqlValue::Type::text},
        {"text with NUL", SqlValue(QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))),
         SqlValue::Type::text},
        {"empty text", SqlValue(QString("")), SqlValue::Type::text},
        {"blob with zero bytes", SqlValue(QByteArray("\0\1\0", 3)), SqlValue::Type::blob},
        {"empty blob", SqlValue(QByteArray("")), SqlValue::Type::blob},
        {"empty optional", SqlValue(std::optional<QByteArray>()), SqlValue::Type::null},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SqlValue back = queue->write([&](DatabaseConnection& db) {
            // Column v has no declared type and so no affinity, which means SQLite keeps the class
            // that was bound; a TEXT column would turn the integers into text. The table outlives
            // each write on this connection, hence IF NOT EXISTS for the later rounds.
            db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS anyValue (v)"));
            // Leaves only the row inserted next, so the SELECT without WHERE can return no value
            // of an earlier case.
            db.execute(QStringLiteral("DELETE FROM anyValue"));
            db.execute(QStringLiteral("INSERT INTO anyValue (v) VALUES (?)"), {c.value});
            return db.queryValue(QStringLiteral("SELECT v FROM anyValue"));
        });
        EXPECT_EQ(back.type(), c.type);
        EXPECT_EQ(back, c.value) << back.debugText().toStdString();
    }
}

TEST_F(DatabaseLayer, TypedReadsRefuseOtherStorageClasses) {
    // The result is dereferenced unchecked because a SELECT of constants without FROM yields
    // exactly one row. Row is a copy, so it can be examined after the read has ended.
    const Row row = *queue->read([](DatabaseConnection& db) {
        return db.queryOne(QStringLiteral("SELECT 'abc' AS t, NULL AS n, 7 AS i"));
    });
    EXPECT_EQ(row.text(QStringLiteral("t")), QStringLiteral("abc"));
    EXPECT_EQ(row.int64(QStringLiteral("i")), 7);
    // The same NULL is an empty optional here and an error for text() below: the caller chooses by
    // method whether NULL is allowed.
    EXPECT_EQ(row.optionalText(QStringLiteral("n")), std::nullopt);
    EXPECT_THROW(row.int64(QStringLiteral("t")), DatabaseError);
    EXPECT_THROW(row.text(QStringLiteral("n")), DatabaseError);      // NULL where text is required
    EXPECT_THROW(row.blob(QStringLiteral("t")), DatabaseError);
    EXPECT_THROW(row.dateTime(QStringLiteral("t")), DatabaseError);  // text that is no time
    try {
        row.value(QStringLiteral("missing"));
        FAIL() << "a missing column must throw";
    } catch (const DatabaseError& error) {
        // An unknown column shares its code with a wrong storage class, so the message has to name
        // the column to tell the two apart.
        EXPECT_EQ(error.code(), SQLITE_MISMATCH);
        EXPECT_TRUE(error.message().contains(QStringLiteral("missing")));
    }
}

// A streamed row shows each value in place as the copying reads would return it: the same
// storage class, the same value, text as its UTF-8 bytes and blobs as their bytes.
TEST_F(DatabaseLayer, StreamedRowsShowTheValuesOfCopiedRows) {
    // The long blob is larger than SQLite's biggest page of 65536 bytes, so its bytes cannot lie
    // together on one page of the database.
    const std::vector<ValueCase> cases = {
        {"null", SqlValue(), SqlValue::Type::null},
        {"int64 min", SqlValue(std::numeric_limits<qint64>::min()), SqlValue::Type::integer},
        {"double", SqlValue(0.1), SqlValue::Type::real},
        {"text with umlaut and emoji", SqlValue(QStringLiteral("Grüße 👋🏽")), SqlValue::Type::text},
        {"text with NUL", SqlValue(QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))),
         SqlValue::Type::text},
        {"empty text", SqlValue(QString("")), SqlValue::Type::text},
        {"blob with zero bytes", SqlValue(QByteArray("\0\1\0", 3)), SqlValue::Type::blob},
        {"empty blob", SqlValue(QByteArray("")), SqlValue::Type::blob},
        {"long blob", SqlValue(QByteArray(100000, 'x')), SqlValue::Type::blob},
    };
    // n holds the index of the case, so a streamed row leads to its own expectation. ORDER BY n
    // also puts the copied row of case i at position i, which the comparison with rows.at(i)
    // relies on.
    const QString select = QStringLiteral("SELECT n, v FROM anyValue WHERE n >= ? ORDER BY n");
    const auto [copied, visited] = queue->write([&](DatabaseConnection& db) {
        db.execute(QStringLiteral("CREATE TEMP TABLE anyValue (n INTEGER, v)"));
        for (size_t i = 0; i < cases.size(); ++i)
            db.execute(QStringLiteral("INSERT INTO anyValue (n, v) VALUES (?, ?)"),
                       {qint64(i), cases[i].value});
        QList<Row> rows = db.query(select, {0});
        qsizetype count = db.forEachRow(select, {0}, [&](const DatabaseConnection::RowView& row) {
            // A failed ASSERT returns from this visitor only, not from the test. It still protects
            // the lines after it, which would otherwise use a column or index that does not exist.
            ASSERT_EQ(row.columnCount(), 2);
            const size_t i = size_t(row.int64(0));
            // A negative n would become a huge size_t in the cast and is stopped here as well,
            // before cases[i] is touched.
            ASSERT_LT(i, cases.size());
            const ValueCase& c = cases[i];
            SCOPED_TRACE(c.name);
            EXPECT_EQ(row.type(1), c.type);
            EXPECT_EQ(row.isNull(1), c.type == SqlValue::Type::null);
            EXPECT_EQ(row.value(1), rows.at(qsizetype(i)).value(1));
            EXPECT_EQ(row.value(1), c.value);
            // Asked only of text rows, since text() throws for every other class in this list; the
            // blob check below is guarded for the same reason.
            if (c.type == SqlValue::Type::text) {
                EXPECT_EQ(row.text(1).toByteArray(), c.value.toText().toUtf8());
            }
            if (c.type == SqlValue::Type::blob) {
                EXPECT_EQ(row.blob(1).toByteArray(), c.value.toBlob());
            }
        });
        return std::pair(rows.size(), count);
    });
    // Both counts are needed: a visitor that was never called would fail no expectation of its
    // own.
    EXPECT_EQ(copied, qsizetype(cases.size()));
    EXPECT_EQ(visited, qsizetype(cases.size()));
}

// The streamed reads are as strict as SqlValue's: another storage class or a column the row does
// not have throws SQLITE_MISMATCH instead of a silent conversion.
TEST_F(DatabaseLayer, StreamedReadsRefuseOtherStorageClasses) {
    struct ReadCase {
        const char* name;
        std::function<void(const DatabaseConnection::RowView&)> read;
    };
    // The column numbers refer to the SELECT below: 0 is text, 1 NULL, 2 an integer, 3 a blob. So
    // 4 is the first index past the end.
    const std::vector<ReadCase> cases = {
        {"integer from text", [](const auto& row) { row.int64(0); }},
        {"boolean from text", [](const auto& row) { row.boolean(0); }},
        {"blob from text", [](const auto& row) { row.blob(0); }},
        {"text from NULL", [](const auto& row) { row.text(1); }},
        {"text from integer", [](const auto& row) { row.text(2); }},
        {"text from blob", [](const auto& row) { row.text(3); }},
        {"blob from NULL", [](const auto& row) { row.blob(1); }},
        {"column past the end", [](const auto& row) { row.value(4); }},
        {"negative column", [](const auto& row) { row.type(-1); }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        queue->read([&](DatabaseConnection& db) {
            db.forEachRow(QStringLiteral("SELECT 'abc', NULL, 7, x'00'"), {},
                          [&](const DatabaseConnection::RowView& row) {
                              // Reads that must succeed come first, so a later throw is due to the
                              // kind of read and not to an unusable row. The integer 7 counts as
                              // true because it is not zero.
                              EXPECT_EQ(row.text(0), QByteArrayView("abc"));
                              EXPECT_TRUE(row.boolean(2));
                              // Caught inside the visitor so that the error does not end the
                              // statement; the stream runs to its normal end.
                              try {
                                  c.read(row);
                                  ADD_FAILURE() << "read accepted";
                              } catch (const DatabaseError& error) {
                                  EXPECT_EQ(error.code(), SQLITE_MISMATCH);
                              }
                          });
        });
    }
}

// A visitor that throws ends the statement: the exception reaches the caller, no further row
// is visited and the connection goes on working (a write is rolled back as a whole). Misuse is
// refused before any row is visited.
TEST_F(DatabaseLayer, StreamingStopsAtAThrowingVisitorAndRefusesMisuse) {
    queue->write([](DatabaseConnection& db) {
        for (int rank = 0; rank < 5; ++rank)
            db.execute(QStringLiteral("INSERT INTO note (rank) VALUES (?)"), {rank});
    });
    // Unrelated to DatabaseError, so EXPECT_THROW passes only if the visitor's own exception
    // arrives, not one the layer put in its place.
    struct Stop : std::runtime_error {
        Stop() : std::runtime_error("stop") {}
    };
    int visited = 0;
    EXPECT_THROW(queue->write([&](DatabaseConnection& db) {
        // Gives the rollback something to undo: four rows remain inside the callback, and count()
        // must find five again afterwards.
        db.execute(QStringLiteral("DELETE FROM note WHERE rank = 4"));
        db.forEachRow(QStringLiteral("SELECT rank FROM note ORDER BY rank"), {},
                      [&](const DatabaseConnection::RowView& row) {
                          ++visited;
                          // Rows arrive as rank 0, 1, 2 and so on, so the throw comes at the
                          // second row and visited stops at 2.
                          if (row.int64(0) == 1) throw Stop();
                      });
    }),
                 Stop);
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(count(), 5);

    queue->read([&](DatabaseConnection& db) {
        // Adds to the same counter as above, so a visited count still at 2 at the end proves that
        // none of the calls below reached a row.
        const auto never = [&](const DatabaseConnection::RowView&) { ++visited; };
        try {
            // SQLite itself would treat the unbound placeholder as NULL and simply find nothing.
            // The error keeps a forgotten argument from looking like an empty result.
            db.forEachRow(QStringLiteral("SELECT rank FROM note WHERE rank > ?"), {}, never);
            ADD_FAILURE() << "missing argument accepted";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.code(), SQLITE_RANGE);
        }
        // Even the first statement must not run: SELECT 1 alone would yield a row and raise the
        // counter.
        EXPECT_THROW(db.forEachRow(QStringLiteral("SELECT 1; SELECT rank FROM note"), {}, never),
                     DatabaseError);
        // A correct call that matches nothing, as the ranks end at 4: it returns 0 instead of
        // throwing, and it shows that the connection still works after the refusals.
        EXPECT_EQ(db.forEachRow(QStringLiteral("SELECT rank FROM note WHERE rank > ?"), {9}, never),
                  0);
    });
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(count(), 5);
}

// A statement that fails after some rows (here an integer overflow in the third row) throws
// the database's error from the streaming call: the caller sees a failure, never a short
// result passed off as the whole. The rows before it were visited; the connection goes on.
TEST_F(DatabaseLayer, StreamingReportsAFailureAfterSomeRowsAsAnError) {
    queue->write([](DatabaseConnection& db) {
        for (int rank = 0; rank < 5; ++rank)
            db.execute(QStringLiteral("INSERT INTO note (rank) VALUES (?)"), {rank});
    });
    std::vector<qint64> visited;
    // Stays empty unless forEachRow returns normally, which separates a thrown error from a short
    // count.
    std::optional<qsizetype> returned;
    try {
        queue->read([&](DatabaseConnection& db) {
            // The smallest int64 has no positive counterpart, so abs() overflows. CASE feeds it in
            // only for rank 2, the third row by id; the first two rows give abs(0) = 0 and abs(1)
            // = 1 before the failure.
            returned = db.forEachRow(
                QStringLiteral("SELECT rank, abs(CASE WHEN rank = 2 THEN ? ELSE rank END) "
                               "FROM note ORDER BY id"),
                {std::numeric_limits<qint64>::min()},
                [&](const DatabaseConnection::RowView& row) { visited.push_back(row.int64(1)); });
        });
        ADD_FAILURE() << "a failed statement was reported as " << *returned << " rows";
    } catch (const DatabaseError& error) {
        // SQLite's extended result codes carry the primary code in the low byte, so the mask
        // accepts either form.
        EXPECT_EQ(error.code() & 0xff, SQLITE_ERROR);
        EXPECT_TRUE(error.sql().contains(QStringLiteral("abs("))) << error.sql().toStdString();
    }
    EXPECT_FALSE(returned.has_value());
    EXPECT_EQ(visited, (std::vector<qint64>{0, 1}));
    EXPECT_EQ(count(), 5);
}

TEST_F(DatabaseLayer, MisusedStatementsAreRefusedBeforeRunning) {
    queue->write([](DatabaseConnection& db) {
        // The refusals are caught inside the callback, so the transaction goes on and commits. The
        // final count of 1 is the row 'b'; had 'a' been stored and stayed, it would be 2.
        try {
            db.execute(QStringLiteral("INSERT INTO note (title) VALUES (?)"), {});
            FAIL() << "missing argument accepted";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.code(), SQLITE_RANGE);
        }
        // A second statement after the first is never run.
        EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO note (title) VALUES ('a'); "
                                               "DELETE FROM note")),
                     DatabaseError);
        // Text after the semicolon is no second statement if it is only a comment, so a check for
        // leftover characters alone would be too strict.
        db.execute(QStringLiteral("INSERT INTO note (title) VALUES ('b'); -- trailing comment"));
        EXPECT_THROW(db.execute(QStringLiteral("INSERT INTO nowhere VALUES (1)")), DatabaseError);
    });
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseLayer, TableBuilderWritesDefaultsAndRejectsBadNames) {
    const Row row = *queue->write([](DatabaseConnection& db) {
        // Names no column, so each value comes from the table definition, including the default
        // with the apostrophe.
        db.execute(QStringLiteral("INSERT INTO note DEFAULT VALUES"));
        return db.queryOne(QStringLiteral("SELECT title, rank, payload FROM note"));
    });
    EXPECT_EQ(row.text(QStringLiteral("title")), QStringLiteral("it's"));
    EXPECT_EQ(row.int64(QStringLiteral("rank")), 0);
    EXPECT_TRUE(row.value(QStringLiteral("payload")).isNull());

    queue->write([](DatabaseConnection& db) {
        // The quote in the name would close the quoted identifier and let the rest run as SQL.
        // Only createTable() may throw here: an exception from the constructor or column() would
        // leave the callback and fail the test.
        TableBuilder bad(db, QStringLiteral("x\"; DROP TABLE note; --"));
        bad.column(QStringLiteral("a"), ColumnType::text);
        EXPECT_THROW(bad.createTable(), std::invalid_argument);
    });
    // Also shows that note still exists, since counting a dropped table would throw.
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseLayer, WriteCommitsOrRollsBackAsAWhole) {
    queue->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO note (title) VALUES (?)"), {QStringLiteral("kept")});
    });
    struct Boom : std::runtime_error {
        Boom() : std::runtime_error("boom") {}
    };
    // One row goes in and one goes out, so the count would be 1 with or without a rollback. That
    // is why the titles are read below: only 'kept' proves that both changes were undone.
    EXPECT_THROW(queue->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO note (title) VALUES ('lost')"));
        db.execute(QStringLiteral("DELETE FROM note WHERE title = 'kept'"));
        throw Boom();
    }),
                 Boom);
    const auto titles = queue->read([](DatabaseConnection& db) {
        return db.query(QStringLiteral("SELECT title FROM note"));
    });
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles[0].text(QStringLiteral("title")), QStringLiteral("kept"));
    // The connection is usable and outside any transaction afterwards.
    EXPECT_FALSE(queue->writeWithoutTransaction(
        [](DatabaseConnection& db) { return db.isInTransaction(); }));
}

TEST_F(DatabaseLayer, ReadRefusesToWrite) {
    // The error leaves read() as an exception, so the connection has to become writable again on
    // that path too; otherwise the write further down would fail.
    EXPECT_THROW(queue->read([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO note (title) VALUES ('x')"));
    }),
                 DatabaseError);
    EXPECT_EQ(count(), 0);
    queue->write([](DatabaseConnection& db) {  // query-only was reset
        db.execute(QStringLiteral("INSERT INTO note (title) VALUES ('x')"));
    });
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseLayer, ReenteringTheQueueThrowsInsteadOfDeadlocking) {
    try {
        // The outer write holds the queue until its callback returns, so a nested call that waited
        // for its turn would wait forever. The error passes through both calls to the catch below.
        queue->write([this](DatabaseConnection&) {
            queue->read([](DatabaseConnection&) {});
        });
        FAIL() << "re-entry accepted";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), SQLITE_MISUSE);
    }
    // The refused nesting must not leave the queue occupied, or this call could not get through.
    EXPECT_EQ(count(), 0);
}

TEST_F(DatabaseLayer, ConcurrentWritersAreSerialised) {
    constexpr int kThreads = 4;
    constexpr int kWrites = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([this, t] {
            for (int i = 0; i < kWrites; ++i) {
                // Each insert is a transaction of its own, so the threads get many chances to come
                // between one another.
                queue->write([&](DatabaseConnection& db) {
                    db.execute(QStringLiteral("INSERT INTO note (title, rank) VALUES (?, ?)"),
                               {QStringLiteral("t%1").arg(t), i});
                    // The id we just made is ours: nobody else ran in between.
                    EXPECT_EQ(db.changes(), 1);
                    // The last row id belongs to the connection, which the threads share. An
                    // insert by another thread in between would lead this query to a foreign row.
                    EXPECT_EQ(db.queryValue(QStringLiteral("SELECT rank FROM note WHERE id = ?"),
                                            {db.lastInsertRowId()})
                                  .toInt64(),
                              i);
                });
            }
        });
    }
    // Joining comes first because the count is final only then, and because destroying a joinable
    // std::thread ends the program. Expected are 4 * 50 = 200 rows.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(count(), kThreads * kWrites);
}

// A caller that comes while a background thread runs one transaction after another gets its
// turn when the running one ends, not when the whole series is done.
TEST_F(DatabaseLayer, WaitingCallerGoesBeforeTheNextTransactionOfABusyThread) {
    constexpr int kBatches = 50;
    std::atomic<int> completed{0};
    std::atomic<bool> firstStarted{false};
    std::thread background([&] {
        for (int batch = 0; batch < kBatches; ++batch) {
            queue->write([&](DatabaseConnection& db) {
                if (batch == 0) {
                    // Set inside the transaction, so when the main thread sees the flag the queue
                    // is already taken and its read has to wait.
                    firstStarted = true;
                    // Holds the first transaction until the other caller waits for its turn.
                    while (queue->waitingCallersForTesting() == 0) std::this_thread::yield();
                }
                for (int i = 0; i < 20; ++i)
                    db.execute(QStringLiteral("INSERT INTO note (rank) VALUES (?)"), {batch});
                // Counted inside the transaction, so a caller admitted afterwards finds the
                // finished batch included.
                ++completed;
            });
        }
    });
    while (!firstStarted) std::this_thread::yield();
    // The background thread asks for batch 1 right after batch 0. If it could overtake the waiting
    // read, more than one batch would be complete by now.
    const int completedBefore =
        queue->read([&](DatabaseConnection&) { return completed.load(); });
    background.join();
    EXPECT_EQ(completedBefore, 1);
    EXPECT_EQ(count(), kBatches * 20);
}

// --- Other programs on the same file ------------------------------------------------------

class DatabaseFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("file.sqlite"));
        // The queue is a temporary that lives only for this statement, so each test opens the
        // prepared file with a queue of its own.
        DatabaseQueue(path).write([](DatabaseConnection& db) {
            db.execute(QStringLiteral("CREATE TABLE note (title TEXT)"));
        });
    }
    static void insert(DatabaseQueue& queue, const QString& title) {
        queue.write([&](DatabaseConnection& db) {
            db.execute(QStringLiteral("INSERT INTO note (title) VALUES (?)"), {title});
        });
    }
    static qint64 count(DatabaseQueue& queue) {
        return queue.read([](DatabaseConnection& db) {
            return db.queryValue(QStringLiteral("SELECT count(*) FROM note")).toInt64();
        });
    }
    // Only DatabaseError is turned into a code; any other exception passes through and fails the
    // test. SQLITE_OK means that the call returned normally.
    int errorCode(const std::function<void()>& write) {
        try {
            write();
        } catch (const DatabaseError& error) {
            return error.code();
        }
        return SQLITE_OK;
    }

    // QTemporaryDir deletes the folder when the fixture is destroyed, which is after the queues
    // local to a test body are gone.
    QTemporaryDir folder;
    QString path;
};

// A program that reads the file for a moment (a backup tool, sqlite3) holds the write back;
// the write waits for it instead of failing with "database is locked".
TEST_F(DatabaseFile, WriteWaitsForAShortForeignRead) {
    DatabaseQueue queue(path);
    ForeignReader reader(path);
    reader.begin();
    // The read has to end on another thread because the insert blocks this one. It began before
    // the thread was started, so the insert cannot slip in ahead of it.
    std::thread ender([&reader] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reader.end();
    });
    EXPECT_EQ(errorCode([&] { insert(queue, QStringLiteral("a")); }), SQLITE_OK);
    // The thread uses reader by reference and must finish before reader goes out of scope.
    ender.join();
    EXPECT_EQ(count(queue), 1);
}

// The wait is bounded: a read held on fails the write as busy, rolled back whole, and the next
// write after the read succeeds.
TEST_F(DatabaseFile, WriteUnderALongForeignReadFailsAsBusyAndLeavesNothing) {
    DatabaseQueue queue(path);
    ForeignReader reader(path);
    reader.begin();
    // Nothing ends the read while this thread waits, so the write uses up its whole waiting time
    // before it fails.
    EXPECT_EQ(errorCode([&] { insert(queue, QStringLiteral("a")); }), SQLITE_BUSY);
    reader.end();
    insert(queue, QStringLiteral("b"));
    // The one row is "b"; a leftover of the failed write would make it two.
    EXPECT_EQ(count(queue), 1);
}

// A file that could only be opened read-only is opened again for the next write once it is
// writable, without restarting the program.
TEST_F(DatabaseFile, ReadOnlyFileIsWrittenOnceWritableAgain) {
    ReadOnlyFileSwitch files;
    // Must come before the queue is created, so that its first opening already finds the file
    // read-only.
    files.setReadOnly(true);
    DatabaseQueue queue(path);
    EXPECT_EQ(errorCode([&] { insert(queue, QStringLiteral("a")); }), SQLITE_READONLY);
    EXPECT_EQ(count(queue), 0);  // reading still works
    // A second attempt while nothing has changed must fail in the same way, so trying again does
    // not by itself count as success.
    EXPECT_EQ(errorCode([&] { insert(queue, QStringLiteral("b")); }), SQLITE_READONLY);

    files.setReadOnly(false);
    // The same queue object as before: it has to notice the change by itself. The count of 1 then
    // stands for "c" alone.
    EXPECT_EQ(errorCode([&] { insert(queue, QStringLiteral("c")); }), SQLITE_OK);
    EXPECT_EQ(count(queue), 1);
}

TEST_F(DatabaseLayer, QueryBuilderBindsValuesAndOrders) {
    queue->write([](DatabaseConnection& db) {
        // Inserted out of order, so a correct result below cannot come from the insertion order.
        for (int rank : {3, 1, 2, 5})
            db.execute(QStringLiteral("INSERT INTO note (title, rank) VALUES (?, ?)"),
                       {QStringLiteral("n%1").arg(rank), rank});
    });
    queue->read([](DatabaseConnection& db) {
        // Both conditions must hold, which leaves 3 and 2 of the ranks 3, 1, 2, 5. The arguments
        // have to stay in the order of the where() calls: swapped, they would ask for rank >= 5
        // and rank < 2 and find nothing.
        const auto rows = QueryBuilder(QStringLiteral("note"))
                              .select({QStringLiteral("title")})
                              .where(QStringLiteral("rank >= ?"), {2})
                              .where(QStringLiteral("rank < ?"), {5})
                              .orderBy(QStringLiteral("rank"), QueryBuilder::Order::descending)
                              .limit(5)
                              .fetchAll(db);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].text(QStringLiteral("title")), QStringLiteral("n3"));
        EXPECT_EQ(rows[1].text(QStringLiteral("title")), QStringLiteral("n2"));
        // rank takes part in filtering and sorting but was not selected, so it is no column of the
        // result.
        EXPECT_FALSE(rows[0].hasColumn(QStringLiteral("rank")));

        // Sorted, the ranks are 1, 2, 3, 5; skipping one row and taking one gives 2.
        const auto second = QueryBuilder(QStringLiteral("note"))
                                .orderBy(QStringLiteral("rank"))
                                .limit(1, 1)
                                .fetchOne(db);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->int64(QStringLiteral("rank")), 2);

        // A hostile value is only ever a value.
        EXPECT_EQ(QueryBuilder(QStringLiteral("note"))
                      .where(QStringLiteral("title = ?"), {QStringLiteral("x' OR '1'='1")})
                      .fetchCount(db),
                  0);
        // SQL cannot bind a column name as a parameter, so an unfit name has to be refused instead
        // of passed along as a value.
        EXPECT_THROW(QueryBuilder(QStringLiteral("note")).orderBy(QStringLiteral("rank; DROP")),
                     std::invalid_argument);
    });
    // The filter must apply to deleteAll() too: ranks 3 and 5 go and are reported as 2, while 1
    // and 2 stay.
    EXPECT_EQ(queue->write([](DatabaseConnection& db) {
        return QueryBuilder(QStringLiteral("note")).where(QStringLiteral("rank > 2")).deleteAll(db);
    }),
              2);
    EXPECT_EQ(count(), 2);
}

struct TimeCase {
    const char* name;
    QDateTime time;
    const char* text;
};

TEST(DateTimeText, WritesUtcWithMillisecondsAndReadsItBack) {
    const QTimeZone zurich("Europe/Zurich");
    // Zurich is one hour ahead of UTC in winter, so 08:00 becomes 07:00. In summer it is two hours
    // ahead, so 00:30 on 1 July becomes 22:30 on 30 June and even the month changes. Five
    // milliseconds are padded to .005.
    const std::vector<TimeCase> cases = {
        {"UTC", QDateTime(QDate(2025, 3, 1), QTime(17, 4, 9, 120), Qt::UTC),
         "2025-03-01 17:04:09.120"},
        {"winter time in Zurich", QDateTime(QDate(2025, 1, 15), QTime(8, 0, 0, 5), zurich),
         "2025-01-15 07:00:00.005"},
        {"summer time in Zurich", QDateTime(QDate(2025, 7, 1), QTime(0, 30, 0, 999), zurich),
         "2025-06-30 22:30:00.999"},
        // 02:30 UTC exists; 02:30 local on this day does not (DST gap in Zurich).
        {"local DST gap hour", QDateTime(QDate(2025, 3, 30), QTime(2, 30), Qt::UTC),
         "2025-03-30 02:30:00.000"},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DateTimeText::toText(c.time), QString::fromLatin1(c.text));
        const auto back = DateTimeText::fromText(QString::fromLatin1(c.text));
        ASSERT_TRUE(back);
        // QDateTime compares instants, not zones, so a Zurich time equals its UTC form. The zone
        // of the result therefore needs the separate check below.
        EXPECT_EQ(*back, c.time);
        EXPECT_EQ(back->timeSpec(), Qt::UTC);
        EXPECT_EQ(SqlValue(c.time).toDateTime(), c.time);
    }
    // Reading is more lenient than writing: a T as separator and a missing fraction are accepted,
    // although toText() writes a space and three digits.
    EXPECT_EQ(DateTimeText::fromText(u"2025-03-01T17:04:09"),
              QDateTime(QDate(2025, 3, 1), QTime(17, 4, 9), Qt::UTC));
    // The list holds near misses: 30 February has the right shape but is no date, a fraction of
    // two digits is refused although none at all is fine, and hour 24 does not roll over to the
    // next day.
    for (const char* bad : {"", "garbage", "2025-02-30 10:00:00.000", "2025-03-01 17:04:09.12",
                            "2025-03-01 24:00:00.000", "2025/03/01 17:04:09.120"})
        EXPECT_EQ(DateTimeText::fromText(QString::fromLatin1(bad)), std::nullopt) << bad;
    // An invalid time means no time and becomes NULL. A valid time outside the storable years is
    // an error instead, as the next test shows.
    EXPECT_TRUE(SqlValue(QDateTime()).isNull());
}

// A time whose text the reader cannot parse again is never written: binding it fails instead.
TEST(DateTimeText, OnlyYearsOneToNineThousandNineHundredNinetyNineAreStored) {
    // The outermost storable instants, each of which must survive the trip through text and
    // through SqlValue.
    const QDateTime first(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    for (const QDateTime& time : {first, last}) {
        SCOPED_TRACE(time.toString(Qt::ISODateWithMs).toStdString());
        EXPECT_TRUE(DateTimeText::isStorable(time));
        EXPECT_EQ(DateTimeText::fromText(DateTimeText::toText(time)), time);
        EXPECT_EQ(SqlValue(time).toDateTime(), time);
    }
    // The first two miss the range by a single millisecond: last + 1 ms is the start of year
    // 10000, and first - 1 ms falls before year 1. The last one lies about 3.2 million years
    // before 1970.
    const QDateTime beyond[] = {
        last.addMSecs(1),
        first.addMSecs(-1),
        QDateTime::fromMSecsSinceEpoch(qint64(3e14), Qt::UTC),  // year 11476
        QDateTime::fromMSecsSinceEpoch(-qint64(1e17), Qt::UTC),
    };
    for (const QDateTime& time : beyond) {
        SCOPED_TRACE(time.toString(Qt::ISODateWithMs).toStdString());
        // An invalid time would become NULL without an error, so the checks below would no longer
        // test the year limit.
        ASSERT_TRUE(time.isValid());
        EXPECT_FALSE(DateTimeText::isStorable(time));
        // toText() signals the refusal with an empty text, while SqlValue throws, so an empty
        // string is never bound in place of a time.
        EXPECT_EQ(DateTimeText::toText(time), QString());
        try {
            SqlValue value(time);
            ADD_FAILURE() << "bound as " << value.debugText().toStdString();
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.code(), SQLITE_RANGE);
        }
    }
}
