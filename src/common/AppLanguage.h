#pragma once

#include <QLatin1StringView>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>

// The interface language. German wording is the key of every text; English comes from the
// translation table built from i18n/tavrin_en.ts.
enum class AppLanguage { german, english };

inline constexpr std::array<AppLanguage, 2> kAllAppLanguages = {AppLanguage::german,
                                                                AppLanguage::english};

namespace AppLanguages {

// The settings key that holds the chosen language's raw value. Declared here because this
// lookup runs below the settings store; the store refers to this constant.
inline constexpr QLatin1StringView kSettingsKey{"appLanguage"};

// "de" -> german, "en" -> english, anything else none (exact, case-sensitive).
std::optional<AppLanguage> fromRawValue(QStringView raw);
QString rawValue(AppLanguage language);
// Locale identifier of the language ("de", "en").
QString localeIdentifier(AppLanguage language);
// The locale of the language, for dates, sizes and digit grouping shown beside its texts: a
// window never mixes the interface language with the desktop's locale.
QLocale locale(AppLanguage language);

// The language the user chose: the reader's raw value of the "appLanguage" setting, asked at
// every call, so a change is seen at once. "en" gives english, anything else (or no reader)
// german.
AppLanguage current();

// Installs the function that current() asks for the raw value stored under "appLanguage"
// (empty when none is stored); the owner of the settings installs it at start and removes it
// (an empty function) before the settings go. The reader runs on whichever thread asks for the
// language and must be thread-safe. Thread-safe.
void setSettingReader(std::function<QString()> reader);

// Where English tables (tavrin_en.qm) are loaded from; an empty folder means the compiled-in
// resource folder, the default. Tests point it elsewhere. Thread-safe.
void setTranslationFolder(const QString& folder);

}  // namespace AppLanguages

// The one text lookup. German returns `key` unchanged; English returns the entry of `table`
// (the default table when empty) in the English translations, or `key` when there is none.
// Safe to call from any thread.
QString localized(const QString& key, std::optional<AppLanguage> language = std::nullopt,
                  const QString& table = QString());
