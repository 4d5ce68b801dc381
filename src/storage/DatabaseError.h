#pragma once

#include "TavrinError.h"

#include <QString>

// A failure of the database layer. Carries SQLite's primary and extended result codes
// (SQLITE_CONSTRAINT / SQLITE_CONSTRAINT_FOREIGNKEY, ...) and its English message; the
// description is the German user-facing text with that message appended.
//
// Errors that do not come from SQLite itself use the nearest code: SQLITE_MISMATCH for a
// column of the wrong type or a missing column when a row is decoded, SQLITE_RANGE for a
// wrong number of arguments or a time the stored form cannot hold, SQLITE_MISUSE for misuse of the layer (re-entering the queue,
// several statements in one call), SQLITE_CONSTRAINT_FOREIGNKEY for a failed foreign-key
// check at the end of a migration.
class DatabaseError : public TavrinError {
public:
    // What a failure says about the database file as a whole. Every cause but `statement` is a
    // state of the file or of other programs using it: the same write may succeed later.
    enum class Cause {
        busy,          // another program holds a lock on the file (SQLITE_BUSY, SQLITE_LOCKED)
        readOnly,      // the file may not be written (SQLITE_READONLY)
        full,          // the disk is full (SQLITE_FULL)
        inaccessible,  // the file cannot be opened or read or written (I/O, permission)
        corrupt,       // the file is damaged or no database (SQLITE_CORRUPT, SQLITE_NOTADB)
        statement,     // the statement or its values failed (a constraint, a type, misuse)
    };

    DatabaseError(int extendedCode, QString message, QString sql = QString());

    int code() const noexcept { return m_extendedCode & 0xff; }
    int extendedCode() const noexcept { return m_extendedCode; }
    const QString& message() const noexcept { return m_message; }
    // The statement that failed, when there was one.
    const QString& sql() const noexcept { return m_sql; }

    bool isForeignKeyViolation() const noexcept;
    bool isConstraintViolation() const noexcept;
    Cause cause() const noexcept;

private:
    int m_extendedCode;
    QString m_message;
    QString m_sql;
};
