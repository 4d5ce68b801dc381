/*
 * Keeps a map from (service, account) to bytes, guarded by one mutex that each method holds for
 * its whole run, so calls from several threads do not interleave. read(), add(), remove() and
 * removeAll() check their injected failure first and leave the map untouched when it is set. The
 * two removals share one switch. put(), stored() and the counters ignore the switches.
 */
#include "FakeSecretStore.h"

#include <QMutexLocker>

namespace {
// Called only after the switch was found to differ from kSuccess, so the result is a real failure.
SecretStoreStatus injected(std::int32_t status) {
    return SecretStoreStatus::failure(status, QStringLiteral("injected failure"));
}
}  // namespace

SecretReadResult FakeSecretStore::read(const QString& service, const QString& account) {
    QMutexLocker lock(&m_mutex);
    if (m_readFailure != SecretStatus::kSuccess) {
        return {injected(m_readFailure), std::nullopt};
    }
    const auto it = m_items.constFind({service, account});
    if (it == m_items.constEnd()) {
        // A missing item is a success without a value, so callers can tell it from a failed read.
        return {SecretStoreStatus::success(), std::nullopt};
    }
    return {SecretStoreStatus::success(), *it};
}

SecretStoreStatus FakeSecretStore::add(const QString& service, const QString& account,
                                       const QByteArray& value) {
    QMutexLocker lock(&m_mutex);
    if (m_addFailure != SecretStatus::kSuccess) {
        return injected(m_addFailure);
    }
    // QMap::insert() would replace the old value, so the add-only rule depends on this check.
    if (m_items.contains({service, account})) {
        return SecretStoreStatus::failure(SecretStatus::kDuplicateItem,
                                          QStringLiteral("the item exists already"));
    }
    m_items.insert({service, account}, value);
    ++m_addCount;
    return SecretStoreStatus::success();
}

SecretStoreStatus FakeSecretStore::remove(const QString& service, const QString& account) {
    QMutexLocker lock(&m_mutex);
    if (m_removeFailure != SecretStatus::kSuccess) {
        return injected(m_removeFailure);
    }
    // Removing an item that is not there also succeeds.
    m_items.remove({service, account});
    return SecretStoreStatus::success();
}

SecretStoreStatus FakeSecretStore::removeAll(const QString& service) {
    QMutexLocker lock(&m_mutex);
    if (m_removeFailure != SecretStatus::kSuccess) {
        return injected(m_removeFailure);
    }
    for (auto it = m_items.begin(); it != m_items.end();) {
        // erase() invalidates the iterator and returns the next one, so the loop advances only
        // through this assignment. With keys (a,1), (a,2), (b,1), removing service a leaves (b,1).
        it = it.key().first == service ? m_items.erase(it) : std::next(it);
    }
    return SecretStoreStatus::success();
}

void FakeSecretStore::setReadFailure(std::int32_t status) {
    QMutexLocker lock(&m_mutex);
    m_readFailure = status;
}

void FakeSecretStore::setAddFailure(std::int32_t status) {
    QMutexLocker lock(&m_mutex);
    m_addFailure = status;
}

void FakeSecretStore::setRemoveFailure(std::int32_t status) {
    QMutexLocker lock(&m_mutex);
    m_removeFailure = status;
}

void FakeSecretStore::put(const QString& service, const QString& account,
                          const QByteArray& value) {
    QMutexLocker lock(&m_mutex);
    // Replaces an existing value and leaves m_addCount alone.
    m_items.insert({service, account}, value);
}

std::optional<QByteArray> FakeSecretStore::stored(const QString& service,
                                                  const QString& account) const {
    QMutexLocker lock(&m_mutex);
    const auto it = m_items.constFind({service, account});
    if (it == m_items.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

int FakeSecretStore::itemCount() const {
    QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_items.size());
}

int FakeSecretStore::addCount() const {
    QMutexLocker lock(&m_mutex);
    return m_addCount;
}
