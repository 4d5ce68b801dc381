/*
 * Gives each salutation language two texts: a raw value for storage, which SalutationForms::key()
 * also builds on, and a German source text that displayName() passes to localized(). Raw values
 * must stay stable, while display texts may change with the interface.
 */
#include "SalutationLanguage.h"

#include "AppLanguage.h"

namespace SalutationLanguages {

QString rawValue(SalutationLanguage language) {
    switch (language) {
    case SalutationLanguage::german: return QStringLiteral("german");
    case SalutationLanguage::english: return QStringLiteral("english");
    case SalutationLanguage::italian: return QStringLiteral("italian");
    case SalutationLanguage::french: return QStringLiteral("french");
    }
    // Serves only values outside the enum.
    return QStringLiteral("german");
}

std::optional<SalutationLanguage> fromRawValue(QStringView raw) {
    // Only languages listed in kAllSalutationLanguages can be read back, so a new case must be
    // added there too.
    for (SalutationLanguage language : kAllSalutationLanguages) {
        if (raw == rawValue(language)) return language;
    }
    return std::nullopt;
}

QString displayNameKey(SalutationLanguage language) {
    switch (language) {
    case SalutationLanguage::german: return QStringLiteral("Deutsch");
    case SalutationLanguage::english: return QStringLiteral("Englisch");
    case SalutationLanguage::italian: return QStringLiteral("Italienisch");
    case SalutationLanguage::french: return QStringLiteral("Französisch");
    }
    return QStringLiteral("Deutsch");
}

QString displayName(SalutationLanguage language) {
    return localized(displayNameKey(language));
}

}  // namespace SalutationLanguages
