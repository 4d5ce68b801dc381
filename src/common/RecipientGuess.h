#pragma once

#include "SalutationGender.h"
#include "SalutationLanguage.h"

#include <QString>
#include <optional>

// A recipient detected in a copied message. Every part may be unknown.
struct RecipientGuess {
    // Where the gender came from: a title or a gendered greeting word ("Herr", "Liebe"), the
    // first-name lexicon, or nowhere (no gender). The detector only ever finds male or female;
    // neutral is the user's choice.
    enum class GenderSource { explicitMarker, nameList, none };

    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<SalutationGender> gender;
    std::optional<SalutationLanguage> language;
    // Last, so that positional initialisers of the four values above stay valid.
    GenderSource genderSource = GenderSource::none;

    bool operator==(const RecipientGuess&) const = default;
};
