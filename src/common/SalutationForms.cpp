/*
 * Holds the built-in greeting templates and resolves which text applies to a language, style and
 * gender. presets() is the source of the built-in texts; defaults() takes the first row for each
 * language and style and files it under the names made by key(). templateFor() looks in the user's
 * stored templates first and in defaults() second, using the same key for both. encode() and
 * decode() carry only the stored templates to and from JSON, so defaults never enter the saved
 * data unless they were put into `templates`.
 */
#include "SalutationForms.h"

#include "AppLanguage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

using Style = SalutationForms::Style;
using L = SalutationLanguage;
using G = SalutationGender;

// Shared by encode() and decode(), so that the written and the expected member name cannot drift
// apart.
const QLatin1StringView kTemplatesMember{"templates"};

// The texts are read as UTF-8 because some hold characters outside ASCII, such as "…" and "Chère".
// Each preset gets an entry for all three genders, which defaults() relies on when it copies the
// first row.
SalutationForms::Preset preset(const char* label, const char* male, const char* female,
                               const char* neutral) {
    return {QString::fromUtf8(label),
            {{G::male, QString::fromUtf8(male)},
             {G::female, QString::fromUtf8(female)},
             {G::neutral, QString::fromUtf8(neutral)}}};
}

}  // namespace

QString SalutationForms::styleRawValue(Style style) {
    return style == Style::casual ? QStringLiteral("casual") : QStringLiteral("formal");
}

// Compares against styleRawValue() instead of repeating the texts, so each spelling has one home
// and both directions agree.
std::optional<Style> SalutationForms::styleFromRawValue(QStringView raw) {
    for (Style style : kAllStyles) {
        if (raw == styleRawValue(style)) return style;
    }
    return std::nullopt;
}

QString SalutationForms::styleTitleKey(Style style) {
    return style == Style::casual ? QStringLiteral("Locker") : QStringLiteral("Formell");
}

QString SalutationForms::styleTitle(Style style) {
    return localized(styleTitleKey(style));
}

// These names are also the keys of the saved JSON. If a raw value changed, templates stored under
// the old key would no longer be found and templateFor() would return the default instead.
QString SalutationForms::key(SalutationLanguage language, Style style, SalutationGender gender) {
    return SalutationLanguages::rawValue(language) + QLatin1Char('.') + styleRawValue(style)
           + QLatin1Char('.') + SalutationGenders::rawValue(gender);
}

QString SalutationForms::templateFor(SalutationLanguage language, Style style,
                                     SalutationGender gender, const SalutationForms& forms) {
    const QString k = key(language, style, gender);
    // Searching for the key, rather than testing the text, tells a missing template from one the
    // user left empty: the empty one is returned as it is.
    if (auto it = forms.templates.constFind(k); it != forms.templates.constEnd()) return *it;
    return defaults().value(k);
}

// The table has 4 languages * 2 styles * 3 genders = 24 entries. It is a function-local static, so
// the returned reference outlives the call.
const QMap<QString, QString>& SalutationForms::defaults() {
    static const QMap<QString, QString> table = [] {
        QMap<QString, QString> t;
        // Every language's formal and casual defaults are the first row of its presets.
        for (SalutationLanguage language : kAllSalutationLanguages) {
            for (Style style : kAllStyles) {
                // constFirst() needs a non-empty list, so presets() must give at least one row for
                // every language and style.
                const Preset first = presets(language, style).constFirst();
                for (SalutationGender gender : kAllSalutationGenders) {
                    t.insert(key(language, style, gender), first.templates.value(gender));
                }
            }
        }
        return t;
    }();
    return table;
}

// Row order matters beyond the menu: moving another row to the front changes the greeting of every
// user who has no stored template for that key. In formal rows the male and female texts pair a
// form of address with {nachname}, while the neutral text has no such title and uses both names.
// Casual rows use {vorname} alone, with the same text for all genders.
QList<SalutationForms::Preset> SalutationForms::presets(SalutationLanguage language, Style style) {
    const bool formal = style == Style::formal;
    switch (language) {
    case L::german:
        if (formal) {
            return {preset("Sehr geehrte/r …", "Sehr geehrter Herr {nachname}",
                           "Sehr geehrte Frau {nachname}", "Guten Tag {vorname} {nachname}"),
                    preset("Guten Tag …", "Guten Tag Herr {nachname}", "Guten Tag Frau {nachname}",
                           "Guten Tag {vorname} {nachname}"),
                    preset("Liebe/r …", "Lieber Herr {nachname}", "Liebe Frau {nachname}",
                           "Guten Tag {vorname} {nachname}")};
        }
        return {preset("Hallo …", "Hallo {vorname}", "Hallo {vorname}", "Hallo {vorname}"),
                preset("Hi …", "Hi {vorname}", "Hi {vorname}", "Hi {vorname}"),
                preset("Servus …", "Servus {vorname}", "Servus {vorname}", "Servus {vorname}")};
    case L::english:
        if (formal) {
            return {preset("Dear Mr./Ms. …", "Dear Mr. {nachname}", "Dear Ms. {nachname}",
                           "Dear {vorname} {nachname}"),
                    preset("Hello Mr./Ms. …", "Hello Mr. {nachname}", "Hello Ms. {nachname}",
                           "Hello {vorname} {nachname}")};
        }
        return {preset("Hi …", "Hi {vorname}", "Hi {vorname}", "Hi {vorname}"),
                preset("Hello …", "Hello {vorname}", "Hello {vorname}", "Hello {vorname}")};
    case L::italian:
        if (formal) {
            return {preset("Gentile Sig./Sig.ra …", "Gentile Sig. {nachname}",
                           "Gentile Sig.ra {nachname}", "Buongiorno {vorname} {nachname}"),
                    preset("Buongiorno Sig./Sig.ra …", "Buongiorno Sig. {nachname}",
                           "Buongiorno Sig.ra {nachname}", "Buongiorno {vorname} {nachname}"),
                    preset("Egregio/Gentile …", "Egregio Sig. {nachname}",
                           "Gentile Sig.ra {nachname}", "Buongiorno {vorname} {nachname}")};
        }
        return {preset("Ciao …", "Ciao {vorname}", "Ciao {vorname}", "Ciao {vorname}"),
                preset("Salve …", "Salve {vorname}", "Salve {vorname}", "Salve {vorname}")};
    case L::french:
        if (formal) {
            return {preset("Bonjour Monsieur/Madame …", "Bonjour Monsieur {nachname}",
                           "Bonjour Madame {nachname}", "Bonjour {vorname} {nachname}"),
                    preset("Monsieur/Madame …", "Monsieur {nachname}", "Madame {nachname}",
                           "Bonjour {vorname} {nachname}"),
                    preset("Cher/Chère …", "Cher Monsieur {nachname}", "Chère Madame {nachname}",
                           "Bonjour {vorname} {nachname}")};
        }
        return {preset("Salut …", "Salut {vorname}", "Salut {vorname}", "Salut {vorname}"),
                preset("Bonjour …", "Bonjour {vorname}", "Bonjour {vorname}", "Bonjour {vorname}")};
    }
    // Reached only by a value outside the enum; every named language returns from its case.
    return {};
}

// With no templates stored this gives {"templates":{}}, which decode() accepts and turns back into
// an object that uses the defaults throughout.
std::optional<QByteArray> SalutationForms::encode() const {
    QJsonObject map;
    for (auto it = templates.constBegin(); it != templates.constEnd(); ++it) {
        map.insert(it.key(), it.value());
    }
    QJsonObject root;
    root.insert(kTemplatesMember, map);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<SalutationForms> SalutationForms::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    // A missing member comes back as an undefined value, which fails the isObject() test below.
    // Other members of the root object are ignored.
    const QJsonValue member = document.object().value(kTemplatesMember);
    if (!member.isObject()) return std::nullopt;
    const QJsonObject map = member.toObject();
    SalutationForms forms;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // One value that is not a text rejects the whole data, so
        // {"templates":{"german.formal.male":5}} gives none rather than a partly filled object.
        if (!it.value().isString()) return std::nullopt;
        forms.templates.insert(it.key(), it.value().toString());
    }
    return forms;
}
