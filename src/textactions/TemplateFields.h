#pragma once

#include "RecipientGuess.h"
#include "SalutationForms.h"
#include "SalutationGender.h"
#include "SalutationLanguage.h"
#include "TemplateFieldKind.h"
#include "TemplateRecipient.h"

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The two placeholder syntaxes of user texts. Pure functions, safe on any thread; none fails.
//
// Simple placeholders, expanded when a text is pasted: "{datum}", "{zeit}", "{zwischenablage}"
// and "{name}" for every user placeholder (case-sensitive, exact).
//
// Template fields of board snippets: "{{name}}" (name of 1 to 40 letters, digits, "_", "·" or
// "-", spaces allowed inside the braces; compared lower-cased) and gender switches
// "{{g:male|female}}" or "{{g:male|female|neutral}}".
//
// Both kinds of substitution run once from left to right: an inserted value is never scanned
// again, so a clipboard text or a user value that itself holds "{datum}" or "{{vorname}}" is
// pasted as it stands. Dates are written in the interface language (AppLanguages::current(),
// read at every call) and the local time zone: date style medium, time style short.
namespace TemplateFields {

// "datum", "zeit", "zwischenablage": the built-in values of both syntaxes; never a user
// placeholder name.
const QStringList& reservedPlaceholderNames();

// The compiled field and gender-switch patterns, built once on first use. Group 1 of the
// field pattern is the name; groups 1 to 3 of the switch are the male, female and optional
// neutral forms.
const QRegularExpression& fieldPattern();
const QRegularExpression& genderSwitchPattern();

// Expands the simple placeholders of `text` in one pass: the date and time of `now`, the
// clipboard text (empty when none) and the values of `placeholders` (name -> value).
// A text without "{" is returned unchanged at once. Linear in the length of `text`.
QString expandSimplePlaceholders(const QString& text, const QDateTime& now,
                                 const std::optional<QString>& clipboard,
                                 const QMap<QString, QString>& placeholders);

// 1 to 30 characters (grapheme clusters), each a letter, a number, "-" or "_", and not a
// reserved name (exact comparison; callers trim and lower-case first).
bool isValidPlaceholderName(const QString& name);

// The lower-cased names of the template fields of `text`, each once, in the order of its first
// occurrence.
QStringList templateFieldNames(const QString& text);

// Kind of a field name (compared lower-cased): "vorname", "nachname", and "anrede" optionally
// followed by "-locker" and then by "-" and a language code ("de", "en", "it", "fr"); empty
// pieces between hyphens are ignored. Everything else is `custom`.
TemplateFieldKind templateFieldKind(const QString& name);

// The field names the user must fill in: kind `custom` and not a reserved name.
QStringList customTemplateFieldNames(const QString& text);
// The field names filled from the recipient (every kind but `custom`).
QStringList recipientTemplateFieldNames(const QString& text);
// Whether some salutation field of `text` names no language.
bool needsSalutationLanguage(const QString& text);

// "de", "en", "it", "fr" (exact); none for any other text.
std::optional<SalutationLanguage> salutationLanguageForCode(QStringView code);

// Replaces every gender switch by the alternative for `gender` (neutral takes the third form,
// or the first when there is none), trimmed of spaces and tabs.
QString resolveGenderSwitches(const QString& text, SalutationGender gender);

// The recipient's value for a field: the trimmed first or last name (empty text for an empty
// name), the filled-in salutation line (empty when there is no template), none for `custom`.
std::optional<QString> salutationFieldValue(const QString& name, const TemplateRecipient& recipient);

// Fills a template: gender switches are resolved for the recipient's gender (neutral without
// a recipient); then each field takes, by its lower-cased name, the non-empty user value from
// `values`, else the recipient's value, else the built-in value, else stays as written.
QString renderTemplate(const QString& text, const QMap<QString, QString>& values,
                       const std::optional<TemplateRecipient>& recipient, const QDateTime& now,
                       const std::optional<QString>& clipboard);

// Whether the recipient fields and gender switches of `text` can be filled from `guess`
// without asking: the gender must be known when the text has a switch or a salutation, and
// every name that a field or the chosen salutation template uses must be present and not
// empty (a name of spaces counts as present).
bool canAutoFillRecipientFields(const QString& text, const RecipientGuess& guess,
                                const SalutationForms& forms);

}  // namespace TemplateFields
