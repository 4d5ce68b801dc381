/*
 * Translates typed settings to and from the variants of a shared backend, holding no copy of its
 * own. Setters store what they are given; ranges and type checks are applied on reading, so an odd
 * stored value stays in the backend until it is overwritten. Retention has a second piece of
 * state, the hold mark, which both retention setters clear. Structured settings are stored as
 * encoded bytes or variant maps and are accepted whole or not at all. Counters and palette usage
 * are read, raised by one and written back.
 */
#include "SettingsStore.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Both callers pass a fixed sentence, so no setting's contents reach stderr.
void diagnostic(const char* line) {
    std::fprintf(stderr, "Tavrin: %s\n", line);
}

// Tests the stored type, not convertibility: QVariant would also turn a bool, a double or the text
// "5" into a number, and those must count as malformed here.
bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Ascending by the Unicode scalars of the canonically composed texts; the raw UTF-16 text
// breaks ties so the order never depends on set iteration.
QVariantList sortedTexts(const QSet<QString>& texts) {
    // Holds the composed scalars beside the original, so normalization runs once per text instead
    // of in every comparison, and the text is stored as it was given.
    struct Entry {
        std::u32string order;
        QString text;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(texts.size()));
    for (const QString& text : texts) {
        // Scalars and UTF-16 units sort differently: U+1F600 starts with the unit D83D and would
        // come before U+FF5E, while by scalar it comes after.
        const QList<uint> scalars = text.normalized(QString::NormalizationForm_C).toUcs4();
        entries.push_back({std::u32string(scalars.cbegin(), scalars.cend()), text});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Equal keys do occur: U+00E9 and "e" followed by U+0301 are two members of the set but
        // compose to the same scalars. The raw text then puts the decomposed one first, as 0065 is
        // less than 00E9.
        if (a.order != b.order) return a.order < b.order;
        return a.text < b.text;
    });
    QVariantList result;
    result.reserve(static_cast<qsizetype>(entries.size()));
    for (const Entry& entry : entries) result.append(entry.text);
    return result;
}

}  // namespace

// The flags registered as true repeat that value as the fallback in their getters, so both places
// must change together. The numbers and texts share a constant with theirs.
QVariantMap SettingsStore::registeredDefaults() {
    return {
        {kRetentionDays, QVariant::fromValue<qint64>(kDefaultRetentionDays)},
        {kMaxItems, QVariant::fromValue<qint64>(kDefaultMaxItems)},
        {kOtpAutoDelete, true},
        {kPasswordAutoDelete, true},
        {kFinanceAutoDelete, true},
        {kExcludedBundleIDs, QVariantList()},
        {kRestoreClipboard, true},
        {kCaptureMode, QString(kDefaultCaptureMode)},
        {kForgetInterval, kDefaultForgetInterval},
        {kDisplayFontSize, kDefaultDisplayFontSize},
        {kDictationUsesFnShift, true},
        {kAppLanguage, QString(kDefaultAppLanguage)},
    };
}

SettingsStore::SettingsStore(SettingsBackend& defaults) : m_defaults(defaults) {
    m_defaults.registerDefaults(registeredDefaults());
}

qint64 SettingsStore::retentionDays() const {
    // The upper bound works like the lower one: a stored 40000 reads as 36525. The backend keeps
    // the 40000.
    return std::clamp<qint64>(m_defaults.integerValue(kRetentionDays, kDefaultRetentionDays), 0,
                              kMaxRetentionDays);
}
void SettingsStore::setRetentionDays(qint64 days) {
    // The value goes in before the mark is removed, so a reader between the two steps still sees
    // the hold and not a lifted hold with the old value.
    m_defaults.setValue(kRetentionDays, QVariant::fromValue(days));
    m_defaults.remove(kSettingsWereReset);
}
qint64 SettingsStore::maxItems() const {
    // Unlike the days, the count is not clamped: zero and negative values reach the caller, who
    // must treat them as no limit.
    return m_defaults.integerValue(kMaxItems, kDefaultMaxItems);
}
void SettingsStore::setMaxItems(qint64 count) {
    m_defaults.setValue(kMaxItems, QVariant::fromValue(count));
    m_defaults.remove(kSettingsWereReset);
}
bool SettingsStore::isRetentionOnHold() const { return m_defaults.boolValue(kSettingsWereReset); }
// Writes the same key the backend uses as its reset mark, so a single flag covers both reasons for
// the hold and one removal lifts it.
void SettingsStore::holdRetention() { m_defaults.setValue(kSettingsWereReset, true); }
// Only reports; placing the hold takes a separate holdRetention call. A double counts as a number
// unless it is NaN, while a bool or the text "30" counts as mistyped.
bool SettingsStore::hasMistypedRetention() const {
    for (const QLatin1StringView key : {kRetentionDays, kMaxItems}) {
        // A key that was never stored is unset, not mistyped, and its default is then the proper
        // value.
        if (!m_defaults.hasStoredValue(key)) continue;
        const QVariant stored = m_defaults.value(key);
        const bool number = isInteger(stored) || (stored.typeId() == QMetaType::Double &&
                                                  !std::isnan(stored.toDouble()));
        if (!number) return true;
    }
    return false;
}
bool SettingsStore::otpAutoDelete() const { return m_defaults.boolValue(kOtpAutoDelete, true); }
void SettingsStore::setOtpAutoDelete(bool on) { m_defaults.setValue(kOtpAutoDelete, on); }
bool SettingsStore::passwordAutoDelete() const {
    return m_defaults.boolValue(kPasswordAutoDelete, true);
}
void SettingsStore::setPasswordAutoDelete(bool on) { m_defaults.setValue(kPasswordAutoDelete, on); }
bool SettingsStore::financeAutoDelete() const {
    return m_defaults.boolValue(kFinanceAutoDelete, true);
}
void SettingsStore::setFinanceAutoDelete(bool on) { m_defaults.setValue(kFinanceAutoDelete, on); }
bool SettingsStore::restoreClipboard() const { return m_defaults.boolValue(kRestoreClipboard, true); }
void SettingsStore::setRestoreClipboard(bool on) { m_defaults.setValue(kRestoreClipboard, on); }
QString SettingsStore::captureModeRaw() const {
    // Any stored text is returned, even one that names no mode, so the reader has to handle
    // unknown values.
    return m_defaults.stringValue(kCaptureMode, kDefaultCaptureMode);
}
void SettingsStore::setCaptureModeRaw(const QString& raw) { m_defaults.setValue(kCaptureMode, raw); }
double SettingsStore::forgetInterval() const {
    const double seconds = m_defaults.doubleValue(kForgetInterval, kDefaultForgetInterval);
    // This must come before the clamp: std::clamp hands NaN through unchanged and would turn
    // infinity into the ten-year maximum instead of the default. Finite values are limited, so -1
    // reads as 0 and 4e8 as 315360000.
    if (!std::isfinite(seconds)) return kDefaultForgetInterval;
    return std::clamp(seconds, 0.0, kMaxForgetInterval);
}
void SettingsStore::setForgetInterval(double seconds) {
    m_defaults.setValue(kForgetInterval, seconds);
}
double SettingsStore::displayFontSize() const {
    return m_defaults.doubleValue(kDisplayFontSize, kDefaultDisplayFontSize);
}
void SettingsStore::setDisplayFontSize(double points) {
    m_defaults.setValue(kDisplayFontSize, points);
}
bool SettingsStore::dictationUsesFnShift() const {
    return m_defaults.boolValue(kDictationUsesFnShift, true);
}
void SettingsStore::setDictationUsesFnShift(bool on) {
    m_defaults.setValue(kDictationUsesFnShift, on);
}
QString SettingsStore::appLanguageRaw() const {
    return m_defaults.stringValue(kAppLanguage, kDefaultAppLanguage);
}
void SettingsStore::setAppLanguageRaw(const QString& raw) { m_defaults.setValue(kAppLanguage, raw); }

// No fallback is passed for this flag and the others below, as their keys are not registered and
// absent means false.
bool SettingsStore::deleteAfterPaste() const { return m_defaults.boolValue(kDeleteAfterPaste); }
void SettingsStore::setDeleteAfterPaste(bool on) { m_defaults.setValue(kDeleteAfterPaste, on); }
bool SettingsStore::salutationAutoInsert() const {
    return m_defaults.boolValue(kSalutationAutoInsert);
}
void SettingsStore::setSalutationAutoInsert(bool on) {
    m_defaults.setValue(kSalutationAutoInsert, on);
}
bool SettingsStore::didOpenPanel() const { return m_defaults.boolValue(kDidOpenPanel); }
void SettingsStore::setDidOpenPanel(bool done) { m_defaults.setValue(kDidOpenPanel, done); }
bool SettingsStore::didTryPaste() const { return m_defaults.boolValue(kDidTryPaste); }
void SettingsStore::setDidTryPaste(bool done) { m_defaults.setValue(kDidTryPaste, done); }
bool SettingsStore::didShowOnboarding() const { return m_defaults.boolValue(kDidShowOnboarding); }
void SettingsStore::setDidShowOnboarding(bool done) {
    m_defaults.setValue(kDidShowOnboarding, done);
}

qint64 SettingsStore::expiringSecretsCount() const {
    return m_defaults.integerValue(kExpiringSecretsCount);
}
void SettingsStore::incrementExpiringSecretsCount() {
    // An absent counter reads as 0, so the first call stores 1. The other two increments work the
    // same way.
    m_defaults.setValue(kExpiringSecretsCount, QVariant::fromValue(expiringSecretsCount() + 1));
}
qint64 SettingsStore::blockedSensitiveCount() const {
    return m_defaults.integerValue(kBlockedSensitiveCount);
}
void SettingsStore::incrementBlockedSensitiveCount() {
    m_defaults.setValue(kBlockedSensitiveCount, QVariant::fromValue(blockedSensitiveCount() + 1));
}
qint64 SettingsStore::blockedExcludedAppCount() const {
    return m_defaults.integerValue(kBlockedExcludedAppCount);
}
void SettingsStore::incrementBlockedExcludedAppCount() {
    m_defaults.setValue(kBlockedExcludedAppCount,
                        QVariant::fromValue(blockedExcludedAppCount() + 1));
}

QStringList SettingsStore::excludedBundleIDs() const {
    return m_defaults.stringListValue(kExcludedBundleIDs);
}
void SettingsStore::setExcludedBundleIDs(const QSet<QString>& bundleIDs) {
    // Sorting makes equal sets store equal arrays, whatever order the set iterates in.
    m_defaults.setValue(kExcludedBundleIDs, sortedTexts(bundleIDs));
}
QStringList SettingsStore::disabledActionIDs() const {
    return m_defaults.stringListValue(kDisabledActionIDs);
}
void SettingsStore::setDisabledActionIDs(const QSet<QString>& actionIDs) {
    m_defaults.setValue(kDisabledActionIDs, sortedTexts(actionIDs));
}

SalutationForms SettingsStore::salutationForms() const {
    const QVariant stored = m_defaults.value(kSalutationForms);
    // The type is checked first because toByteArray would also convert a text or a number, and
    // those bytes were never written by encode.
    if (stored.typeId() == QMetaType::QByteArray) {
        if (auto forms = SalutationForms::decode(stored.toByteArray())) return *forms;
    }
    return SalutationForms(SalutationForms::defaults());
}

bool SettingsStore::setSalutationForms(const SalutationForms& forms) {
    // Encoding is finished before the backend is touched, which is what keeps the old table when
    // it fails.
    const auto data = forms.encode();
    if (!data) {
        diagnostic("Anredeformen konnten nicht kodiert werden; gespeicherte Anredeformen bleiben");
        return false;
    }
    m_defaults.setValue(kSalutationForms, *data);
    return true;
}

QList<SmartCollection> SettingsStore::smartCollections() const {
    const QVariant stored = m_defaults.value(kSmartCollections);
    if (stored.typeId() == QMetaType::QByteArray) {
        // An undecodable list looks to the caller like an empty one, and saving a new list then
        // replaces the stored bytes.
        if (auto list = SmartCollection::decodeList(stored.toByteArray())) return *list;
    }
    return {};
}

bool SettingsStore::setSmartCollections(const QList<SmartCollection>& collections) {
    const auto data = SmartCollection::encodeList(collections);
    if (!data) {
        diagnostic("Sammlungen konnten nicht kodiert werden; gespeicherte Sammlungen bleiben");
        return false;
    }
    m_defaults.setValue(kSmartCollections, *data);
    return true;
}

QMap<QString, QString> SettingsStore::customPlaceholders() const {
    const QVariant stored = m_defaults.value(kCustomPlaceholders);
    if (stored.typeId() != QMetaType::QVariantMap) return {};
    QMap<QString, QString> result;
    // The map needs a name of its own: toMap returns a temporary, and begin and end taken from two
    // calls would belong to different maps.
    const QVariantMap map = stored.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // One wrong value discards the entries already collected: {"a": "x", "b": 5} gives an
        // empty map, not just "a".
        if (it.value().typeId() != QMetaType::QString) return {};
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

void SettingsStore::setCustomPlaceholders(const QMap<QString, QString>& placeholders) {
    // The map is rebuilt with variant values because the getter accepts only a QVariantMap; a QMap
    // of texts wrapped directly would have another type and read back as empty.
    QVariantMap map;
    for (auto it = placeholders.constBegin(); it != placeholders.constEnd(); ++it) {
        map.insert(it.key(), it.value());
    }
    m_defaults.setValue(kCustomPlaceholders, map);
}

QMap<QString, qint64> SettingsStore::paletteUsage() const {
    const QVariant stored = m_defaults.value(kPaletteUsage);
    if (stored.typeId() != QMetaType::QVariantMap) return {};
    QMap<QString, qint64> result;
    const QVariantMap map = stored.toMap();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Strict about the type: a count stored as the double 3.0 makes the whole map read as
        // empty.
        if (!isInteger(it.value())) return {};
        result.insert(it.key(), it.value().toLongLong());
    }
    return result;
}

void SettingsStore::recordPaletteUse(const QString& actionID) {
    QMap<QString, qint64> usage = paletteUsage();
    // The index operator inserts 0 for a new action, so its first use is stored as 1; an action at
    // 2 goes to 3.
    usage[actionID] += 1;
    QVariantMap map;
    for (auto it = usage.constBegin(); it != usage.constEnd(); ++it) {
        map.insert(it.key(), QVariant::fromValue(it.value()));
    }
    m_defaults.setValue(kPaletteUsage, map);
}

QString SettingsStore::joinSeparatorRaw() const {
    const QVariant stored = m_defaults.value(kJoinSeparator);
    // Only a missing or non-text value gives the default; an empty stored text is returned as it
    // is.
    if (stored.typeId() != QMetaType::QString) return QString(kDefaultJoinSeparator);
    return stored.toString();
}
void SettingsStore::setJoinSeparatorRaw(const QString& raw) { m_defaults.setValue(kJoinSeparator, raw); }

std::optional<QString> SettingsStore::lastTranslationLanguageRaw() const {
    const QVariant stored = m_defaults.value(kLastTranslationLanguage);
    if (stored.typeId() != QMetaType::QString) return std::nullopt;
    return stored.toString();
}
void SettingsStore::setLastTranslationLanguageRaw(const QString& raw) {
    m_defaults.setValue(kLastTranslationLanguage, raw);
}

// Integers are returned exactly. A double is cut toward zero, so 7.9 gives 7, and a bool or a text
// is no id.
std::optional<qint64> SettingsStore::activeContextGroupID() const {
    const QVariant stored = m_defaults.value(kActiveContextGroupID);
    if (isInteger(stored)) return stored.toLongLong();
    if (stored.typeId() == QMetaType::Double) {
        const double d = stored.toDouble();
        // Outside this range (or NaN) the conversion is undefined; such a value is no group id.
        if (d > -9.2e18 && d < 9.2e18) return static_cast<qint64>(d);
    }
    return std::nullopt;
}

void SettingsStore::setActiveContextGroupID(std::optional<qint64> groupID) {
    if (!groupID) {
        // Absence is stored as a missing key rather than a special number, so 0 and negative ids
        // remain usable values.
        m_defaults.remove(kActiveContextGroupID);
        return;
    }
    m_defaults.setValue(kActiveContextGroupID, QVariant::fromValue(*groupID));
}
