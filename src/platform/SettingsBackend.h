#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The settings key space ("user defaults"): stored values plus a registration domain of
// defaults that answer reads of keys without a stored value. Registered values are never
// written to disk.
//
// Value types: bool, qint64 (integers), double, QString, QByteArray (data), QVariantList
// (arrays) and QVariantMap (dictionaries), nested freely. A read returns the type that was
// written; the file backend reads every integer back as qint64 and a QStringList back as a
// QVariantList of QString, so callers read through the typed helpers below.
// Setting an invalid (empty) QVariant removes the key.
//
// Implementations are thread-safe.
class SettingsBackend {
public:
    virtual ~SettingsBackend();

    // Stored value, else registered default, else an invalid QVariant.
    virtual QVariant value(const QString& key) const = 0;
    // True when a value is stored for `key` (registered defaults do not count).
    virtual bool hasStoredValue(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    // Removes every stored value; registered defaults stay.
    virtual void removeAll() = 0;
    // Adds to (or replaces in) the registration domain.
    virtual void registerDefaults(const QVariantMap& defaults) = 0;

    // The reset mark: a backend that finds its stored values damaged goes on with what it
    // could still read and stores true under this key. Only removing the key (or all values)
    // clears it, so it says "settings were reset and nobody has confirmed them since" across
    // restarts; what counts as confirming is the reader's business.
    static constexpr QLatin1StringView kResetMarkKey{"settingsWereReset"};
    // True when this backend, on reading its store, found it damaged and set the reset mark.
    virtual bool wasResetOnLoad() const { return false; }

    // Typed reads with the usual fallbacks: an absent or non-matching value gives the fallback.
    // integerValue also takes a double, cut towards zero and saturated at the integer range
    // (NaN gives the fallback).
    bool boolValue(const QString& key, bool fallback = false) const;
    qint64 integerValue(const QString& key, qint64 fallback = 0) const;
    double doubleValue(const QString& key, double fallback = 0.0) const;
    QString stringValue(const QString& key, const QString& fallback = QString()) const;
    QStringList stringListValue(const QString& key) const;

    // The process-wide backend behind the standard settings. Setting it also hands its
    // "appLanguage" value to the text lookup in common (AppLanguages::setSettingReader), which
    // runs below every store; null removes both. Set once at start; tests set a fake. Not
    // owned; must stay alive until replaced. Thread-safe.
    static SettingsBackend* standard();
    static void setStandard(SettingsBackend* backend);
};
