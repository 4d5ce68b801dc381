/*
 * Implements the typed reads on top of the virtual value(), and keeps the process-wide backend
 * pointer. Each read looks at the type the variant actually holds before converting, so a mismatch
 * yields the fallback, not Qt's loose conversion. Installing a backend also connects the language
 * lookup to it.
 */
#include "SettingsBackend.h"

#include "AppLanguage.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace {
// Null until setStandard() is called.
std::atomic<SettingsBackend*> g_standard{nullptr};
}

SettingsBackend::~SettingsBackend() = default;

bool SettingsBackend::boolValue(const QString& key, bool fallback) const {
    const QVariant v = value(key);
    // The string "true" gives the fallback here, although QVariant could convert it to a bool.
    return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}

qint64 SettingsBackend::integerValue(const QString& key, qint64 fallback) const {
    const QVariant v = value(key);
    constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        return v.toLongLong();
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Values above the signed maximum would turn negative in the cast, so they are capped.
        return u > static_cast<qulonglong>(kLargest) ? kLargest : static_cast<qint64>(u);
    }
    case QMetaType::Double: {
        // Outside the integer range the conversion would be undefined: it saturates instead.
        const double d = v.toDouble();
        if (std::isnan(d)) return fallback;
        // 2^63 is one more than the largest qint64, hence `>=`; -2^63 is itself a valid qint64,
        // hence `<` below. So -2.7 passes both tests and becomes -2.
        if (d >= 0x1p63) return kLargest;
        if (d < -0x1p63) return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    default:
        return fallback;
    }
}

double SettingsBackend::doubleValue(const QString& key, double fallback) const {
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toDouble();
    default:
        return fallback;
    }
}

QString SettingsBackend::stringValue(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : fallback;
}

QStringList SettingsBackend::stringListValue(const QString& key) const {
    const QVariant v = value(key);
    QStringList result;
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList) return result;
    // Elements that are not strings are skipped: ["a", 5, "b"] gives ["a", "b"].
    for (const QVariant& element : v.toList()) {
        if (element.typeId() == QMetaType::QString) result.append(element.toString());
    }
    return result;
}

SettingsBackend* SettingsBackend::standard() {
    return g_standard.load(std::memory_order_acquire);
}

void SettingsBackend::setStandard(SettingsBackend* backend) {
    // The release pairs with the acquire in standard(), so a thread that sees the pointer also
    // sees the backend's construction.
    g_standard.store(backend, std::memory_order_release);
    if (!backend) {
        AppLanguages::setSettingReader(nullptr);
        return;
    }
    AppLanguages::setSettingReader(
        [backend] { return backend->stringValue(AppLanguages::kSettingsKey); });
}
