#pragma once

#include "SecretStore.h"

#include <QMap>
#include <QMutex>
#include <QPair>

// Secrets in memory with the add-only rule of the real store. Switches make operations fail
// with a chosen status, to drive the error paths of callers.
class FakeSecretStore : public SecretStore {
public:
    SecretReadResult read(const QString& service, const QString& account) override;
    SecretStoreStatus add(const QString& service, const QString& account,
                          const QByteArray& value) override;
    SecretStoreStatus remove(const QString& service, const QString& account) override;
    SecretStoreStatus removeAll(const QString& service) override;

    // A non-zero status makes every following call of that operation fail with it; 0 clears.
    void setReadFailure(std::int32_t status);
    void setAddFailure(std::int32_t status);
    void setRemoveFailure(std::int32_t status);

    // Direct access for tests, bypassing the switches and the add-only rule.
    void put(const QString& service, const QString& account, const QByteArray& value);
    std::optional<QByteArray> stored(const QString& service, const QString& account) const;
    int itemCount() const;
    // Successful adds since construction.
    int addCount() const;

private:
    mutable QMutex m_mutex;
    QMap<QPair<QString, QString>, QByteArray> m_items;
    std::int32_t m_readFailure = SecretStatus::kSuccess;
    std::int32_t m_addFailure = SecretStatus::kSuccess;
    std::int32_t m_removeFailure = SecretStatus::kSuccess;
    int m_addCount = 0;
};
