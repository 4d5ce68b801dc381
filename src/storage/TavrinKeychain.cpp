/*
 * Empties one service in the secret store and turns a failure into an exception with a localized
 * message.
 */
#include "TavrinKeychain.h"

#include "AppLanguage.h"

namespace {
QString describe(std::int32_t status) {
    // The text is looked up with its %lld marker still in place, so the status goes in afterwards.
    return localized(QStringLiteral(
                         "Tavrin-Schlüsselbunddaten konnten nicht gelöscht werden (Status %lld)."))
        .replace(QStringLiteral("%lld"), QString::number(qint64(status)));
}
}  // namespace

TavrinKeychain::KeychainError::KeychainError(Case errorCase, std::int32_t status)
    : TavrinError(describe(status)), m_case(errorCase), m_status(status) {}

void TavrinKeychain::deleteAll(SecretStore& store, const QString& service) {
    const SecretStoreStatus status = store.removeAll(service);
    if (status.ok() || status.code == SecretStatus::kItemNotFound) return;
    throw KeychainError(KeychainError::Case::deleteFailed, status.code);
}
