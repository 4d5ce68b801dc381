/*
 * Pairs each failure code of the board store with a German message passed through localized, and
 * hands that text to the TavrinError base while the code stays readable for callers.
 */
#include "BoardStoreError.h"

#include "AppLanguage.h"

namespace {
QString describe(BoardStoreError::Code code) {
    switch (code) {
    case BoardStoreError::Code::boardNotFound:
        return localized(QStringLiteral("Das Board existiert nicht mehr."));
    case BoardStoreError::Code::groupNotFound:
        return localized(QStringLiteral("Die Gruppe existiert nicht mehr."));
    case BoardStoreError::Code::undoBoardGone:
        return localized(QStringLiteral(
            "Rückgängig nicht möglich: Das Board des Eintrags existiert nicht mehr."));
    case BoardStoreError::Code::undoItemGone:
        return localized(
            QStringLiteral("Rückgängig nicht möglich: Der Eintrag existiert nicht mehr."));
    }
    // Reached only by a value outside the enum, which gets an empty message.
    return {};
}
}  // namespace

BoardStoreError::BoardStoreError(Code code) : TavrinError(describe(code)), m_code(code) {}
