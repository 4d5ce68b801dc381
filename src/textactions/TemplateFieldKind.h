#pragma once

#include "SalutationLanguage.h"

#include <optional>

// What a template field stands for. Only a salutation carries a language (none: the
// recipient's language applies) and a style (casual "locker", else formal).
struct TemplateFieldKind {
    enum class Case { salutation, firstName, lastName, custom };

    Case kind = Case::custom;
    std::optional<SalutationLanguage> language;
    bool casual = false;

    static TemplateFieldKind salutation(std::optional<SalutationLanguage> language, bool casual) {
        return {Case::salutation, language, casual};
    }
    static TemplateFieldKind firstName() { return {Case::firstName, std::nullopt, false}; }
    static TemplateFieldKind lastName() { return {Case::lastName, std::nullopt, false}; }
    static TemplateFieldKind custom() { return {Case::custom, std::nullopt, false}; }

    bool operator==(const TemplateFieldKind&) const = default;
};
