#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The kinds of personal data that a masking session replaces by placeholders. The raw value is
// the label inside the placeholder ("[NAME_1]"); only the ten labels below read back into a
// category. The order of kAllPIICategories is the order the review sheet lists them in.
enum class PIICategory { name, email, phone, iban, card, address, amount, idNumber, birthdate, custom };

inline constexpr std::array<PIICategory, 10> kAllPIICategories = {
    PIICategory::name,   PIICategory::email,    PIICategory::phone,     PIICategory::iban,
    PIICategory::card,   PIICategory::address,  PIICategory::amount,    PIICategory::idNumber,
    PIICategory::birthdate, PIICategory::custom};

namespace PIICategories {

// "NAME", "MAIL", "TEL", "IBAN", "KARTE", "ADRESSE", "BETRAG", "NUMMER", "DATUM", "EXTRA".
QString rawValue(PIICategory category);
// Exact, case-sensitive; none for any other text.
std::optional<PIICategory> fromRawValue(QStringView raw);
// The symbol name the review sheet shows beside a masked item; each is in the icon table.
QString symbolName(PIICategory category);

}  // namespace PIICategories

inline size_t qHash(PIICategory category, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(category), seed);
}

Q_DECLARE_METATYPE(PIICategory)
