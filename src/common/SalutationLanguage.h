#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The language of a salutation. Stored and encoded as its raw value, which equals the case
// name.
enum class SalutationLanguage { german, english, italian, french };

inline constexpr std::array<SalutationLanguage, 4> kAllSalutationLanguages = {
    SalutationLanguage::german, SalutationLanguage::english, SalutationLanguage::italian,
    SalutationLanguage::french};

namespace SalutationLanguages {

QString rawValue(SalutationLanguage language);
// Exact, case-sensitive match on the raw values; none for any other text.
std::optional<SalutationLanguage> fromRawValue(QStringView raw);
// German source text of the display name ("Deutsch", "Englisch", "Italienisch", "Französisch").
QString displayNameKey(SalutationLanguage language);
// The display name in the current interface language.
QString displayName(SalutationLanguage language);

}  // namespace SalutationLanguages
