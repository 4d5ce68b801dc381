#pragma once

#include "PIICategory.h"

#include <QString>

// One piece of personal data found in a text. `original` is the text as found, trimmed of white
// space and line breaks at both ends and at least two characters long.
struct PIIMatch {
    QString original;
    PIICategory category = PIICategory::custom;

    friend bool operator==(const PIIMatch&, const PIIMatch&) = default;
};
