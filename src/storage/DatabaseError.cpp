/*
 * Turns an SQLite result code into a user-facing description and into the questions callers branch
 * on. The full extended code is stored, and the broader answers are derived from its low byte.
 */
#include "DatabaseError.h"

#include "AppLanguage.h"

#include <sqlite3.h>

// The base class is initialised first, so it reads `message` before the member takes it over by
// move.
DatabaseError::DatabaseError(int extendedCode, QString message, QString sql)
    : TavrinError(localized(QStringLiteral("Datenbankfehler: %1")).arg(message)),
      m_extendedCode(extendedCode),
      m_message(std::move(message)),
      m_sql(std::move(sql)) {}

bool DatabaseError::isForeignKeyViolation() const noexcept {
    return m_extendedCode == SQLITE_CONSTRAINT_FOREIGNKEY;
}

bool DatabaseError::isConstraintViolation() const noexcept {
    // The foreign-key code 787 masks to 19, SQLITE_CONSTRAINT, so such a failure satisfies both
    // predicates.
    return code() == SQLITE_CONSTRAINT;
}

DatabaseError::Cause DatabaseError::cause() const noexcept {
    switch (code()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Cause::busy;
    case SQLITE_READONLY:
        return Cause::readOnly;
    case SQLITE_FULL:
        return Cause::full;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_PROTOCOL:
    case SQLITE_NOLFS:
        return Cause::inaccessible;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Cause::corrupt;
    default:
        return Cause::statement;
    }
}
