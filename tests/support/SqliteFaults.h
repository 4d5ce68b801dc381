#pragma once

// Faults of the SQLite file layer for tests of the database's users, injected below the
// program's own code:
// - ReadOnlyFileSwitch: while switched on, database files opened from then on open read-only,
//   exactly as SQLite opens a file it may not write (mode 0444, a read-only mount). Works for
//   root, whom file modes do not stop.
// - ForeignReader: a second connection, as another program (a backup or sync tool, sqlite3)
//   would hold it, that keeps a read transaction open.
// Link SQLite (any target linking tavrin_storage does).

#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>

// Makes itself SQLite's default file system for its lifetime, forwarding everything to the
// one it replaced; the previous default comes back when it goes. Connections opened meanwhile
// may outlive it: the file system stays registered (no longer the default), so they keep
// working and closing.
class ReadOnlyFileSwitch {
public:
    ReadOnlyFileSwitch() {
        if (s_real == nullptr) {
            s_real = sqlite3_vfs_find(nullptr);
            s_vfs = *s_real;
            s_vfs.zName = "tavrin-read-only-switch";
            s_vfs.pNext = nullptr;
            s_vfs.xOpen = &open;
        }
        s_readOnly = false;
        EXPECT_EQ(sqlite3_vfs_register(&s_vfs, 1), SQLITE_OK);
    }
    ~ReadOnlyFileSwitch() {
        sqlite3_vfs_register(s_real, 1);
        s_readOnly = false;
    }
    ReadOnlyFileSwitch(const ReadOnlyFileSwitch&) = delete;
    ReadOnlyFileSwitch& operator=(const ReadOnlyFileSwitch&) = delete;

    // Applies to database files opened after the call; an open connection keeps its mode.
    void setReadOnly(bool readOnly) { s_readOnly = readOnly; }

private:
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        if (s_readOnly && (flags & SQLITE_OPEN_MAIN_DB)) {
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) |
                    SQLITE_OPEN_READONLY;
        }
        return s_real->xOpen(s_real, name, file, flags, outFlags);
    }

    static inline sqlite3_vfs* s_real = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline std::atomic<bool> s_readOnly = false;
};

// Another program's connection to `path`. begin() opens a read transaction and reads, so the
// file stays share-locked until end().
class ForeignReader {
public:
    explicit ForeignReader(const QString& path) {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY,
                                  nullptr),
                  SQLITE_OK);
    }
    ~ForeignReader() { sqlite3_close_v2(m_db); }
    ForeignReader(const ForeignReader&) = delete;
    ForeignReader& operator=(const ForeignReader&) = delete;

    void begin() {
        EXPECT_EQ(sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
    }
    void end() { EXPECT_EQ(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); }

    // One short read transaction over every row of every table, as a tool polling or copying
    // the file runs it. A failure (the file is being written) is what such a tool sees too.
    void readOnce() {
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* tables = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1,
                           &tables, nullptr);
        while (tables && sqlite3_step(tables) == SQLITE_ROW) {
            const QByteArray sql =
                QByteArray("SELECT * FROM \"") +
                reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)) + '"';
            sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(tables);
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* m_db = nullptr;
};
