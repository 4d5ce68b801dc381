#pragma once

#include <FakeSettingsBackend.h>

#include <QStringList>

// Settings in memory that remember which keys were written or removed, in order: a tab that
// only shows its settings must leave this list empty.
class RecordingSettingsBackend : public FakeSettingsBackend {
public:
    void setValue(const QString& key, const QVariant& value) override {
        writes.append(key);
        FakeSettingsBackend::setValue(key, value);
    }
    void remove(const QString& key) override {
        writes.append(key);
        FakeSettingsBackend::remove(key);
    }
    // How often `key` was written.
    qsizetype writesOf(const QString& key) const { return writes.count(key); }

    QStringList writes;
};
