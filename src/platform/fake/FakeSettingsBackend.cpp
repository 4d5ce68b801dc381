/*
 * Keeps stored values and registered defaults in two maps under one mutex; value() looks at the
 * stored ones first, so removing a key uncovers its default again.
 */
#include "FakeSettingsBackend.h"

QVariant FakeSettingsBackend::value(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    if (auto it = m_values.constFind(key); it != m_values.constEnd()) return *it;
    // A key in neither map gives an invalid QVariant.
    return m_defaults.value(key);
}

bool FakeSettingsBackend::hasStoredValue(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

void FakeSettingsBackend::setValue(const QString& key, const QVariant& value) {
    QMutexLocker lock(&m_mutex);
    if (!value.isValid()) {
        // Stored as it is, an invalid value would hide the default.
        m_values.remove(key);
        return;
    }
    m_values.insert(key, value);
}

void FakeSettingsBackend::remove(const QString& key) {
    QMutexLocker lock(&m_mutex);
    m_values.remove(key);
}

void FakeSettingsBackend::removeAll() {
    QMutexLocker lock(&m_mutex);
    m_values.clear();
}

void FakeSettingsBackend::registerDefaults(const QVariantMap& defaults) {
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        // Merges: a key registered again takes the newer default, the others stay.
        m_defaults.insert(it.key(), it.value());
    }
}
