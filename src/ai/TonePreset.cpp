/*
 * Maps each tone to a fixed key, a title and a prompt line, and a key back to its tone. Keys are
 * the same in every interface language, while titles and prompt lines pass through localized().
 * The switches have no default, so a compiler can warn about a tone they lack; kAllTonePresets has
 * to list it too, or fromRawValue() will not find it.
 */
#include "TonePreset.h"

#include <AppLanguage.h>

QString TonePresets::rawValue(TonePreset tone) {
    switch (tone) {
    case TonePreset::friendly: return QStringLiteral("friendly");
    case TonePreset::brief: return QStringLiteral("brief");
    case TonePreset::professional: return QStringLiteral("professional");
    case TonePreset::apologetic: return QStringLiteral("apologetic");
    case TonePreset::swissGerman: return QStringLiteral("swissGerman");
    case TonePreset::businessEnglish: return QStringLiteral("businessEnglish");
    }
    // Reached only by a value outside the enumeration, such as one cast from a number.
    return QString();
}

std::optional<TonePreset> TonePresets::fromRawValue(QStringView raw) {
    for (TonePreset tone : kAllTonePresets) {
        // Compared with rawValue() itself, so the two directions cannot drift apart and no second
        // table needs care.
        if (raw == rawValue(tone)) {
            return tone;
        }
    }
    return std::nullopt;
}

QString TonePresets::title(TonePreset tone) {
    switch (tone) {
    case TonePreset::friendly: return localized(QStringLiteral("Freundlich"));
    case TonePreset::brief: return localized(QStringLiteral("Kurz"));
    case TonePreset::professional: return localized(QStringLiteral("Professionell"));
    case TonePreset::apologetic: return localized(QStringLiteral("Entschuldigend"));
    case TonePreset::swissGerman: return localized(QStringLiteral("Schweizer Hochdeutsch"));
    case TonePreset::businessEnglish: return localized(QStringLiteral("Business English"));
    }
    return QString();
}

QString TonePresets::instruction(TonePreset tone) {
    switch (tone) {
    case TonePreset::friendly: return localized(QStringLiteral("Antworte warm und freundlich."));
    case TonePreset::brief:
        return localized(QStringLiteral("Fasse dich sehr kurz – maximal wenige Sätze."));
    case TonePreset::professional:
        return localized(QStringLiteral("Formuliere sachlich und professionell."));
    case TonePreset::apologetic:
        return localized(QStringLiteral("Zeige Verständnis und entschuldige dich angemessen."));
    case TonePreset::swissGerman:
        return localized(QStringLiteral("Schreibe in Schweizer Hochdeutsch: kein ß, stattdessen ss."));
    case TonePreset::businessEnglish:
        // The source text is English here, unlike its German neighbours, but is looked up the same
        // way.
        return localized(QStringLiteral("Reply in polished business English."));
    }
    return QString();
}
