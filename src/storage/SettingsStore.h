#pragma once

#include "AppLanguage.h"
#include "SalutationForms.h"
#include "SettingsBackend.h"
#include "SmartCollection.h"

#include <QLatin1StringView>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The owner of the program's settings keys: each key is declared here once with its type and
// default. Creating a store registers the twelve plain defaults in the backend's registration
// domain (never written to disk). Every read goes to the backend afresh, so a value written
// elsewhere through the same backend is seen at once.
//
// Reads never fail: an absent value, or one of the wrong type, gives the registered default
// (unregistered flags false, counters 0) or the fallback of the structured accessor.
// The backend is thread-safe; the read-modify-write operations (recordPaletteUse, the counter
// increments) are not atomic and are meant for the main thread only.
class SettingsStore {
public:
    // Registered plain settings.
    static constexpr QLatin1StringView kRetentionDays{"retentionDays"};
    static constexpr QLatin1StringView kMaxItems{"maxItems"};
    static constexpr QLatin1StringView kOtpAutoDelete{"otpAutoDelete"};
    static constexpr QLatin1StringView kPasswordAutoDelete{"passwordAutoDelete"};
    static constexpr QLatin1StringView kFinanceAutoDelete{"financeAutoDelete"};
    static constexpr QLatin1StringView kExcludedBundleIDs{"excludedBundleIDs"};
    static constexpr QLatin1StringView kRestoreClipboard{"restoreClipboard"};
    static constexpr QLatin1StringView kCaptureMode{"captureMode"};
    static constexpr QLatin1StringView kForgetInterval{"forgetInterval"};
    static constexpr QLatin1StringView kDisplayFontSize{"displayFontSize"};
    static constexpr QLatin1StringView kDictationUsesFnShift{"dictationUsesFnShift"};
    static constexpr QLatin1StringView kAppLanguage = AppLanguages::kSettingsKey;
    // The backend's reset mark; here it also stands for a retention value of the wrong type.
    static constexpr QLatin1StringView kSettingsWereReset = SettingsBackend::kResetMarkKey;

    // Structured settings (not registered).
    static constexpr QLatin1StringView kSalutationForms{"salutationForms"};
    static constexpr QLatin1StringView kSmartCollections{"smartCollections"};
    static constexpr QLatin1StringView kCustomPlaceholders{"customPlaceholders"};
    static constexpr QLatin1StringView kPaletteUsage{"paletteUsage"};
    static constexpr QLatin1StringView kDisabledActionIDs{"disabledActionIDs"};
    static constexpr QLatin1StringView kActiveContextGroupID{"activeContextGroupID"};
    // Raw value of the join paste's separator (not registered; absent reads as the default).
    static constexpr QLatin1StringView kJoinSeparator{"joinSeparator"};
    static constexpr QLatin1StringView kDefaultJoinSeparator{"newline"};
    // Raw value of the language the command palette translated into last (not registered).
    static constexpr QLatin1StringView kLastTranslationLanguage{"lastTranslationLanguage"};

    // Counters and flags (not registered: absent reads false or 0).
    static constexpr QLatin1StringView kExpiringSecretsCount{"expiringSecretsCount"};
    static constexpr QLatin1StringView kBlockedSensitiveCount{"blockedSensitiveCount"};
    static constexpr QLatin1StringView kBlockedExcludedAppCount{"blockedExcludedAppCount"};
    static constexpr QLatin1StringView kDeleteAfterPaste{"deleteAfterPaste"};
    static constexpr QLatin1StringView kDidOpenPanel{"didOpenPanel"};
    static constexpr QLatin1StringView kDidTryPaste{"didTryPaste"};
    static constexpr QLatin1StringView kDidShowOnboarding{"didShowOnboarding"};
    // Lets the panel fill a recognised recipient into a template without asking.
    static constexpr QLatin1StringView kSalutationAutoInsert{"salutationAutoInsert"};

    // Registered values.
    static constexpr qint64 kDefaultRetentionDays = 30;
    static constexpr qint64 kDefaultMaxItems = 1000;
    static constexpr QLatin1StringView kDefaultCaptureMode{"ein"};
    static constexpr double kDefaultForgetInterval = 3600.0;  // seconds
    static constexpr double kDefaultDisplayFontSize = 14.0;   // points
    // The ranges durations are read into, so that a capture time plus the forget interval and
    // the current time minus the retention stay times the history can store and read back.
    static constexpr double kMaxForgetInterval = 3650.0 * 86400.0;  // ten years, in seconds
    static constexpr qint64 kMaxRetentionDays = 36525;              // a hundred years
    static constexpr QLatin1StringView kDefaultAppLanguage{"de"};

    // The twelve registered defaults.
    static QVariantMap registeredDefaults();

    // Registers the defaults in `defaults` (again, harmlessly, when another store did before).
    // Not owned; must outlive the store.
    explicit SettingsStore(SettingsBackend& defaults);

    SettingsBackend& defaults() const { return m_defaults; }

    // Plain settings. Items of 0 or less mean no limit.
    // Days from 0 (no limit; a stored negative value reads as 0) to kMaxRetentionDays.
    qint64 retentionDays() const;
    // Setting either retention value is the user choosing the retention: it also lifts the
    // retention hold.
    void setRetentionDays(qint64 days);
    qint64 maxItems() const;
    void setMaxItems(qint64 count);

    // The retention hold: while it stands, "retentionDays" and "maxItems" may not be what the
    // user chose (the settings were found damaged and reset, or one of them had the wrong type
    // and reads as its default), so nothing may be deleted by age or count. Stored with the
    // settings, so it outlives a restart; lifted only by setting a retention value.
    bool isRetentionOnHold() const;
    void holdRetention();
    // True when a stored "retentionDays" or "maxItems" is not a number, so it reads as its
    // default.
    bool hasMistypedRetention() const;
    bool otpAutoDelete() const;
    void setOtpAutoDelete(bool on);
    bool passwordAutoDelete() const;
    void setPasswordAutoDelete(bool on);
    bool financeAutoDelete() const;
    void setFinanceAutoDelete(bool on);
    bool restoreClipboard() const;
    void setRestoreClipboard(bool on);
    // Raw value of the capture mode ("ein", "vergesslich", "aus").
    QString captureModeRaw() const;
    void setCaptureModeRaw(const QString& raw);
    // Lifetime in seconds of a clip captured in forgetful mode, from 0 to kMaxForgetInterval;
    // a stored value that is not a finite number reads as the default.
    double forgetInterval() const;
    void setForgetInterval(double seconds);
    double displayFontSize() const;
    void setDisplayFontSize(double points);
    bool dictationUsesFnShift() const;
    void setDictationUsesFnShift(bool on);
    // "de" or "en" as stored; AppLanguages::current() interprets it.
    QString appLanguageRaw() const;
    void setAppLanguageRaw(const QString& raw);

    bool deleteAfterPaste() const;
    void setDeleteAfterPaste(bool on);
    bool didOpenPanel() const;
    void setDidOpenPanel(bool done);
    bool didTryPaste() const;
    void setDidTryPaste(bool done);
    bool didShowOnboarding() const;
    void setDidShowOnboarding(bool done);
    bool salutationAutoInsert() const;
    void setSalutationAutoInsert(bool on);

    qint64 expiringSecretsCount() const;
    void incrementExpiringSecretsCount();
    qint64 blockedSensitiveCount() const;
    void incrementBlockedSensitiveCount();
    qint64 blockedExcludedAppCount() const;
    void incrementBlockedExcludedAppCount();

    // Sorted arrays of texts: stored in ascending Unicode scalar order of the canonically
    // composed texts; an empty set stores an empty array.
    QStringList excludedBundleIDs() const;
    void setExcludedBundleIDs(const QSet<QString>& bundleIDs);
    QStringList disabledActionIDs() const;
    void setDisabledActionIDs(const QSet<QString>& actionIDs);

    // The stored table, or the built-in defaults when absent or undecodable (the stored bytes
    // are left as they are).
    SalutationForms salutationForms() const;
    // False when the table could not be encoded; the stored value is then left unchanged.
    bool setSalutationForms(const SalutationForms& forms);

    // The stored collections, or none when absent or undecodable.
    QList<SmartCollection> smartCollections() const;
    // False when the list could not be encoded; the stored value is then left unchanged.
    bool setSmartCollections(const QList<SmartCollection>& collections);

    // Placeholder name to replacement; empty when absent, not a dictionary, or when any value is
    // not a text.
    QMap<QString, QString> customPlaceholders() const;
    void setCustomPlaceholders(const QMap<QString, QString>& placeholders);

    // Palette action id to use count; empty when absent or when any value is not an integer.
    QMap<QString, qint64> paletteUsage() const;
    // Adds 1 to the count of `actionID` and writes the whole map back; a malformed stored map is
    // replaced by one holding only this action.
    void recordPaletteUse(const QString& actionID);

    // The board-group id of the active work context; none when absent or not a number.
    std::optional<qint64> activeContextGroupID() const;
    // None removes the key.
    void setActiveContextGroupID(std::optional<qint64> groupID);

    // The stored raw value as it stands, kDefaultJoinSeparator when absent or not a text. A
    // value that names no separator is returned unchanged (the reader falls back to newline;
    // nothing rewrites it until the user picks a separator).
    QString joinSeparatorRaw() const;
    void setJoinSeparatorRaw(const QString& raw);

    // The stored raw value of the last translation language; none when absent or not a text
    // (the reader decides whether it names a language).
    std::optional<QString> lastTranslationLanguageRaw() const;
    void setLastTranslationLanguageRaw(const QString& raw);

private:
    SettingsBackend& m_defaults;
};
