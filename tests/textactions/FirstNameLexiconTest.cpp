/*
 * Checks the lookup from a first name to a salutation gender with one table of spellings. Results
 * are compared as optionals, so a name that must not be found is an expected value like the
 * others.
 */
#include "FirstNameLexicon.h"

#include <gtest/gtest.h>

using FirstNameLexicon::genderForFirstName;

namespace {

TEST(FirstNameLexicon, GenderOfFirstNames) {
    const struct {
        const char* name;
        // An empty optional covers more than unknown names: a hyphenated or two-word name is not
        // split although Anna alone is found, and a leading space is not trimmed.
        std::optional<SalutationGender> expected;
    } cases[] = {
        {"Jürgen", SalutationGender::male},
        {"JÜRGEN", SalutationGender::male},
        {"Björn", SalutationGender::male},
        {"aaron", SalutationGender::male},    // first of its table
        {"zachary", SalutationGender::male},  // last of its table
        {"Zoë", SalutationGender::female},
        {"Zoe\u0308", SalutationGender::female},  // decomposed
        {"ada", SalutationGender::female},
        {"Käthe", std::nullopt},               // listed as kaethe, not folded that way
        {"Kaethe", SalutationGender::female},
        {"Anna", SalutationGender::female},
        {"Anna-Lena", std::nullopt},
        {"Anna Lena", std::nullopt},
        {" anna", std::nullopt},
        {"", std::nullopt},
        {"Xyzzy", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(genderForFirstName(QString::fromUtf8(c.name)), c.expected) << c.name;
    }
}

}  // namespace
