#pragma once

#include "SalutationGender.h"
#include "SalutationLanguage.h"

#include <QString>
#include <optional>

// A recipient detected in a copied message. Every part may be unknown.
struct RecipientGuess {
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<SalutationGender> gender;
    std::optional<SalutationLanguage> language;

    bool operator==(const RecipientGuess&) const = default;
};
