#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The languages a text can be translated into. Raw values equal the case names; the command
// palette stores the last one chosen.
enum class TranslationLanguage { german, english, french, italian, spanish };

inline constexpr std::array<TranslationLanguage, 5> kAllTranslationLanguages = {
    TranslationLanguage::german, TranslationLanguage::english, TranslationLanguage::french,
    TranslationLanguage::italian, TranslationLanguage::spanish};

namespace TranslationLanguages {

QString rawValue(TranslationLanguage language);
// Exact, case-sensitive; none for any other text.
std::optional<TranslationLanguage> fromRawValue(QStringView raw);
// The language's name in the interface language ("Französisch", "French").
QString title(TranslationLanguage language);
// The instruction that asks for a translation into `language`, in the interface language.
QString instruction(TranslationLanguage language);

}  // namespace TranslationLanguages
