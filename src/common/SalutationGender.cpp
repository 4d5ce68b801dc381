/*
 * Translates genders to their stored text and back; fromRawValue() compares against rawValue()
 * case by case, so a gender absent from kAllSalutationGenders could be written but not read back.
 */
#include "SalutationGender.h"

namespace SalutationGenders {

QString rawValue(SalutationGender gender) {
    switch (gender) {
    case SalutationGender::male: return QStringLiteral("male");
    case SalutationGender::female: return QStringLiteral("female");
    case SalutationGender::neutral: return QStringLiteral("neutral");
    }
    return QStringLiteral("neutral");
}

std::optional<SalutationGender> fromRawValue(QStringView raw) {
    for (SalutationGender gender : kAllSalutationGenders) {
        if (raw == rawValue(gender)) return gender;
    }
    return std::nullopt;
}

}  // namespace SalutationGenders
