/*
 * Translates categories into placeholder labels and symbol names, and labels back into categories.
 * A new category needs a case in both switches and an entry in kAllPIICategories; without the
 * entry its label could be written but not read back.
 */
#include "PIICategory.h"

QString PIICategories::rawValue(PIICategory category) {
    switch (category) {
    case PIICategory::name: return QStringLiteral("NAME");
    case PIICategory::email: return QStringLiteral("MAIL");
    case PIICategory::phone: return QStringLiteral("TEL");
    case PIICategory::iban: return QStringLiteral("IBAN");
    case PIICategory::card: return QStringLiteral("KARTE");
    case PIICategory::address: return QStringLiteral("ADRESSE");
    case PIICategory::amount: return QStringLiteral("BETRAG");
    case PIICategory::idNumber: return QStringLiteral("NUMMER");
    case PIICategory::birthdate: return QStringLiteral("DATUM");
    case PIICategory::custom: return QStringLiteral("EXTRA");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; its label
    // then reads back as custom.
    return QStringLiteral("EXTRA");
}

std::optional<PIICategory> PIICategories::fromRawValue(QStringView raw) {
    // Searching through rawValue() keeps both directions in step: "TEL" fails against "NAME" and
    // "MAIL", then returns phone. Labels must stay distinct, since the first match wins.
    for (PIICategory category : kAllPIICategories) {
        if (raw == rawValue(category)) {
            return category;
        }
    }
    return std::nullopt;
}

QString PIICategories::symbolName(PIICategory category) {
    switch (category) {
    case PIICategory::name: return QStringLiteral("person");
    case PIICategory::email: return QStringLiteral("envelope");
    case PIICategory::phone: return QStringLiteral("phone");
    case PIICategory::iban: return QStringLiteral("building.columns");
    case PIICategory::card: return QStringLiteral("creditcard");
    case PIICategory::address: return QStringLiteral("mappin.and.ellipse");
    case PIICategory::amount: return QStringLiteral("eurosign.circle");
    case PIICategory::idNumber: return QStringLiteral("number");
    case PIICategory::birthdate: return QStringLiteral("birthday.cake");
    case PIICategory::custom: return QStringLiteral("hand.raised");
    }
    return QStringLiteral("hand.raised");
}
