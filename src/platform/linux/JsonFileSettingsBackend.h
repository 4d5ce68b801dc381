#pragma once

#include "SettingsBackend.h"

#include <QMutex>
#include <QProcessEnvironment>

// The settings as a typed JSON file:
//   {"version": 1, "values": {"retentionDays": {"type": "int", "value": 30}, ...}}
// Types are "bool", "int" (signed 64-bit), "double", "string", "data" (base64), "array" and
// "dict" (members typed the same way), so every value reads back with the type it was
// written with (integers as qint64, string lists as QVariantList of QString).
//
// Values are kept in memory; every change rewrites the whole file atomically (temporary file
// plus rename), file mode 0600 in a folder of mode 0700, since saved searches and placeholder
// values may be personal. Registered defaults live in memory only and are never written.
//
// A file that cannot be read, does not parse whole, has another format or holds a value that
// does not decode is damaged. It is moved aside as "<file>.corrupt-<UTC timestamp>" (bytes
// unchanged) and the backend goes on with the values that still read with their type (those
// of a file cut short before the break, the good ones beside a bad one) plus the reset mark
// (kResetMarkKey true), and writes them as the new file at once, so the mark outlives a
// program that ends before it saves anything. When the file cannot be moved aside the backend
// never writes, so the user's file is not overwritten. A file larger than kMaxFileBytes, far
// beyond what the program ever writes, is set aside the same way without being read, and the
// backend goes on with the reset mark alone. Such events and failed writes print one
// "Tavrin: " line on stderr. Values of an unsupported type (dates, URLs, non-finite doubles…)
// are refused with such a line and not stored.
//
// Thread-safe: one mutex guards the values and the file.
class JsonFileSettingsBackend : public SettingsBackend {
public:
    // The largest settings file that is read; the program's own are a few kilobytes.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // `filePath` must be absolute (std::invalid_argument otherwise). Reads the file now.
    explicit JsonFileSettingsBackend(QString filePath);

    // $XDG_CONFIG_HOME/Tavrin/settings.json when XDG_CONFIG_HOME is absolute, else
    // $HOME/.config/Tavrin/settings.json.
    static QString defaultFilePath(
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    QString filePath() const { return m_filePath; }

    QVariant value(const QString& key) const override;
    bool hasStoredValue(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    void removeAll() override;
    void registerDefaults(const QVariantMap& defaults) override;
    bool wasResetOnLoad() const override;

private:
    void load();
    // Sets the damaged file aside and goes on with `readable` and the reset mark.
    void recover(const QString& reason, QVariantMap readable);
    // Writes m_values; caller holds m_mutex.
    void writeLocked();

    const QString m_filePath;
    mutable QMutex m_mutex;
    QVariantMap m_values;
    QVariantMap m_defaults;
    bool m_writable = true;
    bool m_resetOnLoad = false;
};
