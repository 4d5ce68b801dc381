#pragma once

#include "SalutationGender.h"

#include <QString>
#include <optional>

// A fixed lexicon of common first names (German, English and some others) with their gender,
// compiled into the program. Pure, thread-safe lookups.
namespace FirstNameLexicon {

// `male` or `female` for a known first name, else none. The name is lower-cased and its
// diacritics folded (Jürgen, JÜRGEN -> jurgen; Zoë -> zoe); nothing else is removed, so a
// double name such as "Anna-Lena" is not found. Male names are asked first.
std::optional<SalutationGender> genderForFirstName(const QString& firstName);

}  // namespace FirstNameLexicon
