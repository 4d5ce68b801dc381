#pragma once

#include "SettingsBackend.h"

#include <QMutex>

// Settings in memory, with the same registration semantics as the file backend.
class FakeSettingsBackend : public SettingsBackend {
public:
    QVariant value(const QString& key) const override;
    bool hasStoredValue(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    void removeAll() override;
    void registerDefaults(const QVariantMap& defaults) override;

private:
    mutable QMutex m_mutex;
    QVariantMap m_values;
    QVariantMap m_defaults;
};
