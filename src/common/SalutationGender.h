#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The gender a salutation template is chosen by. Stored and encoded as its raw value, which
// equals the case name.
enum class SalutationGender { male, female, neutral };

inline constexpr std::array<SalutationGender, 3> kAllSalutationGenders = {
    SalutationGender::male, SalutationGender::female, SalutationGender::neutral};

namespace SalutationGenders {

QString rawValue(SalutationGender gender);
// Exact, case-sensitive match on the raw values; none for any other text.
std::optional<SalutationGender> fromRawValue(QStringView raw);

}  // namespace SalutationGenders
