#include "DatabaseError.h"

#include "AppLanguage.h"

#include <sqlite3.h>

DatabaseError::DatabaseError(int extendedCode, QString message, QString sql)
    : TavrinError(localized(QStringLiteral("Datenbankfehler: %1")).arg(message)),
      m_extendedCode(extendedCode),
      m_message(std::move(message)),
      m_sql(std::move(sql)) {}

bool DatabaseError::isForeignKeyViolation() const noexcept {
    return m_extendedCode == SQLITE_CONSTRAINT_FOREIGNKEY;
}

bool DatabaseError::isConstraintViolation() const noexcept {
    return code() == SQLITE_CONSTRAINT;
}
