/*
 * Maps each target language to a fixed key, a title and a translation instruction, and a key back
 * to its language. Keys do not depend on the interface language; the other texts do. A new
 * language needs a case in each switch and an entry in kAllTranslationLanguages, which
 * fromRawValue() searches.
 */
#include "TranslationLanguage.h"

#include <AppLanguage.h>

QString TranslationLanguages::rawValue(TranslationLanguage language) {
    switch (language) {
    case TranslationLanguage::german: return QStringLiteral("german");
    case TranslationLanguage::english: return QStringLiteral("english");
    case TranslationLanguage::french: return QStringLiteral("french");
    case TranslationLanguage::italian: return QStringLiteral("italian");
    case TranslationLanguage::spanish: return QStringLiteral("spanish");
    }
    return QString();
}

std::optional<TranslationLanguage> TranslationLanguages::fromRawValue(QStringView raw) {
    for (TranslationLanguage language : kAllTranslationLanguages) {
        // Uses rawValue() as the single source of the keys, so a renamed key is recognised here
        // without a further change.
        if (raw == rawValue(language)) {
            return language;
        }
    }
    return std::nullopt;
}

QString TranslationLanguages::title(TranslationLanguage language) {
    switch (language) {
    case TranslationLanguage::german: return localized(QStringLiteral("Deutsch"));
    case TranslationLanguage::english: return localized(QStringLiteral("Englisch"));
    case TranslationLanguage::french: return localized(QStringLiteral("Französisch"));
    case TranslationLanguage::italian: return localized(QStringLiteral("Italienisch"));
    case TranslationLanguage::spanish: return localized(QStringLiteral("Spanisch"));
    }
    return QString();
}

QString TranslationLanguages::instruction(TranslationLanguage language) {
    // Format and name in one language, read once, so a switch in between cannot mix them.
    const AppLanguage interface = AppLanguages::current();
    const QString format = localized(
        QStringLiteral("Übersetze den folgenden Text nach %1. Gib nur die Übersetzung aus."),
        interface);
    // Stays empty for a value outside the enumeration, and the instruction then names no language.
    QString name;
    switch (language) {
    // The same source texts as in title(), but looked up for the language read above; a changed
    // name has to be changed in both places.
    case TranslationLanguage::german: name = localized(QStringLiteral("Deutsch"), interface); break;
    case TranslationLanguage::english: name = localized(QStringLiteral("Englisch"), interface); break;
    case TranslationLanguage::french: name = localized(QStringLiteral("Französisch"), interface); break;
    case TranslationLanguage::italian: name = localized(QStringLiteral("Italienisch"), interface); break;
    case TranslationLanguage::spanish: name = localized(QStringLiteral("Spanisch"), interface); break;
    }
    // Every translation of the format has to keep %1, or the name is lost. With the German texts,
    // french gives "Übersetze den folgenden Text nach Französisch." and the closing sentence.
    return format.arg(name);
}
