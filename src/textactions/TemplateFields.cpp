/*
 * Fills two kinds of placeholder: "{name}" in short texts and salutation forms, and "{{name}}" in
 * templates, where "{{g:...|...}}" also picks a wording by gender. Rendering settles the gender
 * switches first and then replaces the fields in one pass, asking the given values, the recipient
 * and the built-in date, time and clipboard in that order. templateFieldNames and
 * templateFieldKind are the common base of the functions that sort a template's fields or tell in
 * advance whether a guessed recipient is enough. Inserted values are not searched for further
 * fields, so their content can't trigger another replacement.
 */
#include "TemplateFields.h"

#include "AppLanguage.h"
#include "LocaleDateFormatter.h"
#include "TextHelpers.h"

#include <QSet>
#include <QTextBoundaryFinder>
#include <QtGlobal>

#include <algorithm>

namespace {

// The built-in names are stored in lower case. renderTemplate lowers a field's name before it
// compares; expandSimplePlaceholders compares exactly, so "{Datum}" is not built in there.
const QString kDatum = QStringLiteral("datum");
const QString kZeit = QStringLiteral("zeit");
const QString kZwischenablage = QStringLiteral("zwischenablage");

// An invalid pattern ends the program on first use. optimize() does the compiling at once instead
// of leaving it to a later match.
QRegularExpression compiled(const QString& pattern) {
    QRegularExpression expression(pattern, QRegularExpression::UseUnicodePropertiesOption);
    if (!expression.isValid()) {
        qFatal("TemplateFields: invalid pattern %s: %s", qPrintable(pattern),
               qPrintable(expression.errorString()));
    }
    expression.optimize();
    return expression;
}

// In the interface language, as the placeholder tab shows its examples; the desktop's locale
// (often C or English on a German desktop) would give "Dec 16, 2026" and "8:04 AM".
QString formattedDate(const QDateTime& now) {
    return LocaleDateFormatter::format(now, LocaleDateFormatter::Style::medium,
                                       LocaleDateFormatter::Style::none,
                                       AppLanguages::locale(AppLanguages::current()));
}

QString formattedTime(const QDateTime& now) {
    return LocaleDateFormatter::format(now, LocaleDateFormatter::Style::none,
                                       LocaleDateFormatter::Style::shortStyle,
                                       AppLanguages::locale(AppLanguages::current()));
}

// Replaces each "{name}" of `text` for which `lookup` gives a value, in one pass from left to
// right; inserted values are not scanned again. Only names of at most `longestName` UTF-16
// units are looked up, which keeps the pass linear.
template <typename Lookup>
QString replacingBraceTokens(const QString& text, qsizetype longestName, Lookup&& lookup) {
    QString out;
    qsizetype copied = 0;
    qsizetype open = text.indexOf(u'{');
    while (open >= 0) {
        // The furthest place a closing brace may have, plus one. With longestName 8 and the brace
        // at 0 the limit is 10, so the "}" of "{nachname}" at index 9 is still seen.
        const qsizetype limit = std::min(text.size(), open + 2 + longestName);
        qsizetype close = -1;
        for (qsizetype j = open + 1; j < limit; ++j) {
            if (text[j] == u'}') {
                close = j;
                break;
            }
            // A second "{" gives up this start, and the outer loop tries the inner one. In
            // "{a{vorname}" the "{a" stays and the token after it is replaced.
            if (text[j] == u'{') break;
        }
        if (close >= 0) {
            if (std::optional<QString> value = lookup(QStringView(text).mid(open + 1, close - open - 1))) {
                if (out.isEmpty()) out.reserve(text.size());
                out.append(QStringView(text).mid(copied, open - copied));
                out.append(*value);
                // `copied` is the end of the source text already dealt with; everything from there
                // to the next replaced token is appended in one piece.
                copied = close + 1;
                open = text.indexOf(u'{', copied);
                continue;
            }
        }
        // An unknown token leaves `copied` where it is, so its text goes out unchanged with the
        // next piece.
        open = text.indexOf(u'{', open + 1);
    }
    // Any replacement moves `copied` past 0, even one with an empty value, so this means that
    // nothing was replaced. Testing `out` for emptiness would confuse the two cases.
    if (copied == 0) return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

// The salutation template with the names filled in, double spaces (left by an empty name)
// halved once from left to right, trimmed of spaces and tabs.
QString filledSalutation(const QString& salutationTemplate, const QString& firstName,
                         const QString& lastName) {
    // The limit 8 is the length of "nachname", the longer of the two names; raise it if a longer
    // name is added to the lookup.
    QString line = replacingBraceTokens(
        salutationTemplate, 8, [&](QStringView name) -> std::optional<QString> {
            if (name == u"vorname") return firstName;
            if (name == u"nachname") return lastName;
            return std::nullopt;
        });
    // With an empty first name, "Hallo {vorname} {nachname}" has two blanks in the middle, which
    // become one. replace() does not look at its own output again, so four blanks become two.
    line.replace(QStringLiteral("  "), QStringLiteral(" "));
    // An empty name at the end of the form leaves a trailing blank, removed here.
    return TextHelpers::trimmingSpacesAndTabs(line);
}

SalutationForms::Style styleOf(const TemplateFieldKind& kind) {
    return kind.casual ? SalutationForms::Style::casual : SalutationForms::Style::formal;
}

}  // namespace

namespace TemplateFields {

// These names always get a value when a template is rendered, so they are refused as names of the
// user's own placeholders and left out of the custom fields.
const QStringList& reservedPlaceholderNames() {
    static const QStringList names{kDatum, kZeit, kZwischenablage};
    return names;
}

// Group 1 is the name as written; the callers lower its case. Since ":" and "|" are not name
// characters, a gender switch never matches as a field.
const QRegularExpression& fieldPattern() {
    // A name is made of word characters (letters, marks, decimal digits, connector
    // punctuation, the joiners), "·" and "-"; 1 to 40 scalars.
    static const QRegularExpression pattern = compiled(QStringLiteral(
        "\\{\\{\\s*([\\p{L}\\p{Nl}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}·-]{1,40})\\s*\\}\\}"));
    return pattern;
}

// Groups 1 and 2 are required, group 3 is optional, and none may be empty. The groups take in
// blanks next to the bars, which resolveGenderSwitches trims. The "g" must be lower case.
const QRegularExpression& genderSwitchPattern() {
    static const QRegularExpression pattern = compiled(QStringLiteral(
        "\\{\\{\\s*g:([^|{}\\n]+)\\|([^|{}\\n]+)(?:\\|([^|{}\\n]+))?\\s*\\}\\}"));
    return pattern;
}

QString expandSimplePlaceholders(const QString& text, const QDateTime& now,
                                 const std::optional<QString>& clipboard,
                                 const QMap<QString, QString>& placeholders) {
    if (!text.contains(u'{')) return text;
    // Starts with the longest built-in name, 14 units, and grows with the caller's keys. A key
    // longer than this limit would never be looked up.
    qsizetype longestName = kZwischenablage.size();
    for (auto it = placeholders.cbegin(); it != placeholders.cend(); ++it)
        longestName = std::max(longestName, it.key().size());
    // Filled on first use and then reused, so a text without "{datum}" formats no date and one
    // with several formats it once.
    std::optional<QString> date;
    std::optional<QString> time;
    return replacingBraceTokens(text, longestName, [&](QStringView name) -> std::optional<QString> {
        // The built-in names are tested before the map, so an entry called "datum" in
        // `placeholders` has no effect.
        if (name == kDatum) {
            if (!date) date = formattedDate(now);
            return date;
        }
        if (name == kZeit) {
            if (!time) time = formattedTime(now);
            return time;
        }
        // Without a clipboard text the token is replaced by nothing; it does not stay in the text
        // as an unknown one does.
        if (name == kZwischenablage) return clipboard.value_or(QString());
        const auto it = placeholders.constFind(name.toString());
        if (it == placeholders.cend()) return std::nullopt;
        return *it;
    });
}

bool isValidPlaceholderName(const QString& name) {
    if (name.isEmpty() || reservedPlaceholderNames().contains(name)) return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    qsizetype start = 0;
    int count = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        // Counts grapheme clusters, so a letter with combining marks counts as one of the 30.
        if (++count > 30) return false;
        const QStringView character = QStringView(name).mid(start, end - start);
        start = end;
        if (character == u"-" || character == u"_") continue;
        // Only the first scalar of a cluster must be a letter or number; this lets an "e" followed
        // by a combining accent through. Blanks and braces are refused, so a valid name can always
        // stand between braces.
        const char32_t first = character.toUcs4().value(0);
        if (!QChar::isLetterOrNumber(first)) return false;
    }
    return true;
}

QStringList templateFieldNames(const QString& text) {
    QStringList names;
    if (!text.contains(QStringLiteral("{{"))) return names;
    QSet<QString> seen;
    QRegularExpressionMatchIterator matches = fieldPattern().globalMatch(text);
    while (matches.hasNext()) {
        // Lowered before the comparison, so "{{Datum}}" and "{{datum}}" are one name. The list
        // keeps the order of first occurrence, which the set alone would lose.
        QString name = matches.next().captured(1).toLower();
        if (seen.contains(name)) continue;
        seen.insert(name);
        names.append(std::move(name));
    }
    return names;
}

TemplateFieldKind templateFieldKind(const QString& name) {
    const QString lowered = name.toLower();
    if (lowered == u"vorname") return TemplateFieldKind::firstName();
    if (lowered == u"nachname") return TemplateFieldKind::lastName();
    if (lowered != u"anrede" && !lowered.startsWith(QStringLiteral("anrede-")))
        return TemplateFieldKind::custom();
    // mid(6) cuts off "anrede": "anrede-locker-en" leaves "-locker-en" and the pieces "locker" and
    // "en", that is, casual and English. Empty pieces are skipped, so "anrede-" is the same as
    // "anrede".
    QStringList pieces = lowered.mid(6).split(u'-', Qt::SkipEmptyParts);
    bool casual = false;
    // "locker" counts only as the first piece. "anrede-en-locker" keeps two pieces and ends up as
    // a custom field.
    if (!pieces.isEmpty() && pieces.first() == u"locker") {
        casual = true;
        pieces.removeFirst();
    }
    if (pieces.isEmpty()) return TemplateFieldKind::salutation(std::nullopt, casual);
    // Exactly one piece may remain, and it must be a known code; "anrede-xx" is therefore custom
    // as well, not a salutation with a default language.
    if (pieces.size() == 1) {
        if (const auto language = salutationLanguageForCode(pieces.first()))
            return TemplateFieldKind::salutation(language, casual);
    }
    return TemplateFieldKind::custom();
}

QStringList customTemplateFieldNames(const QString& text) {
    QStringList names;
    for (const QString& name : templateFieldNames(text)) {
        // templateFieldKind calls the reserved names custom too, so they have to be excluded
        // separately. Each name in a template is thus either reserved, tied to the recipient or
        // custom.
        if (!reservedPlaceholderNames().contains(name) &&
            templateFieldKind(name).kind == TemplateFieldKind::Case::custom)
            names.append(name);
    }
    return names;
}

QStringList recipientTemplateFieldNames(const QString& text) {
    QStringList names;
    for (const QString& name : templateFieldNames(text)) {
        if (templateFieldKind(name).kind != TemplateFieldKind::Case::custom) names.append(name);
    }
    return names;
}

bool needsSalutationLanguage(const QString& text) {
    const QStringList names = templateFieldNames(text);
    return std::any_of(names.cbegin(), names.cend(), [](const QString& name) {
        const TemplateFieldKind kind = templateFieldKind(name);
        // A salutation with its own code, such as "anrede-en", is settled; one without it takes
        // the language from the recipient, which must then be known.
        return kind.kind == TemplateFieldKind::Case::salutation && !kind.language;
    });
}

// Compares exactly, so the code must be in lower case; templateFieldKind passes a piece of the
// lowered name.
std::optional<SalutationLanguage> salutationLanguageForCode(QStringView code) {
    if (code == u"de") return SalutationLanguage::german;
    if (code == u"en") return SalutationLanguage::english;
    if (code == u"it") return SalutationLanguage::italian;
    if (code == u"fr") return SalutationLanguage::french;
    return std::nullopt;
}

QString resolveGenderSwitches(const QString& text, SalutationGender gender) {
    if (!text.contains(QStringLiteral("{{"))) return text;
    QRegularExpressionMatchIterator matches = genderSwitchPattern().globalMatch(text);
    if (!matches.hasNext()) return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out.append(QStringView(text).mid(copied, match.capturedStart() - copied));
        // The first form is the default, also for a neutral recipient when the switch has only
        // two: "{{g:Lieber|Liebe}}" then gives "Lieber", while a third form would be taken
        // instead.
        int group = 1;
        if (gender == SalutationGender::female) group = 2;
        if (gender == SalutationGender::neutral && match.hasCaptured(3)) group = 3;
        // Removes the blanks around the bars, so "{{g:Lieber | Liebe}}" inserts no extra space.
        out.append(TextHelpers::trimmingSpacesAndTabs(match.captured(group)));
        copied = match.capturedEnd();
    }
    out.append(QStringView(text).mid(copied));
    return out;
}

std::optional<QString> salutationFieldValue(const QString& name, const TemplateRecipient& recipient) {
    const TemplateFieldKind kind = templateFieldKind(name);
    // A missing name gives an empty string, not none: for renderTemplate that is a value, and the
    // field disappears from the text. None is returned for custom fields only.
    const QString firstName = TextHelpers::trimmingSpacesAndTabs(recipient.firstName);
    const QString lastName = TextHelpers::trimmingSpacesAndTabs(recipient.lastName);
    switch (kind.kind) {
    case TemplateFieldKind::Case::firstName: return firstName;
    case TemplateFieldKind::Case::lastName: return lastName;
    case TemplateFieldKind::Case::custom: return std::nullopt;
    case TemplateFieldKind::Case::salutation: break;
    }
    // The language in the field's name wins over the recipient's, so "anrede-en" stays English for
    // a German recipient. The gender and the forms always come from the recipient.
    const QString salutationTemplate = SalutationForms::templateFor(
        kind.language.value_or(recipient.language), styleOf(kind), recipient.gender, recipient.forms);
    return filledSalutation(salutationTemplate, firstName, lastName);
}

QString renderTemplate(const QString& text, const QMap<QString, QString>& values,
                       const std::optional<TemplateRecipient>& recipient, const QDateTime& now,
                       const std::optional<QString>& clipboard) {
    if (!text.contains(QStringLiteral("{{"))) return text;
    // The switches come before the fields, and so before any value is inserted; a value that
    // happens to contain "{{g:a|b}}" stays as typed. Without a recipient the neutral form is used.
    const QString resolved =
        resolveGenderSwitches(text, recipient ? recipient->gender : SalutationGender::neutral);

    std::optional<QString> date;
    std::optional<QString> time;
    // Same built-in values as in expandSimplePlaceholders, but asked last, so here an entry for
    // "datum" in `values` replaces the date.
    const auto builtIn = [&](const QString& name) -> std::optional<QString> {
        if (name == kDatum) {
            if (!date) date = formattedDate(now);
            return date;
        }
        if (name == kZeit) {
            if (!time) time = formattedTime(now);
            return time;
        }
        if (name == kZwischenablage) return clipboard.value_or(QString());
        return std::nullopt;
    };

    QString out;
    out.reserve(resolved.size());
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = fieldPattern().globalMatch(resolved);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString name = match.captured(1).toLower();
        std::optional<QString> value;
        // The keys of `values` must be in lower case, as `name` is. An empty entry counts as not
        // filled in and lets the recipient or the built-in value step in.
        if (const auto it = values.constFind(name); it != values.cend() && !it->isEmpty())
            value = *it;
        // Without a recipient, a name or salutation field that has no entry in `values` stays in
        // the text.
        if (!value && recipient) value = salutationFieldValue(name, *recipient);
        if (!value) value = builtIn(name);
        if (!value) continue;  // stays as written; copied with the text after it
        out.append(QStringView(resolved).mid(copied, match.capturedStart() - copied));
        out.append(*value);
        // Moves only after a replacement, so a skipped field remains part of the next piece
        // copied.
        copied = match.capturedEnd();
    }
    out.append(QStringView(resolved).mid(copied));
    return out;
}

// Tells whether the guess is enough to fill every part that depends on the recipient. It looks up
// the same salutation forms as rendering does, to learn which names they really need.
bool canAutoFillRecipientFields(const QString& text, const RecipientGuess& guess,
                                const SalutationForms& forms) {
    if (!text.contains(QStringLiteral("{{"))) return true;
    const bool hasSwitch = genderSwitchPattern().match(text).hasMatch();
    const QStringList names = templateFieldNames(text);
    bool hasSalutation = false;
    bool allCustom = true;
    for (const QString& name : names) {
        const TemplateFieldKind kind = templateFieldKind(name);
        if (kind.kind != TemplateFieldKind::Case::custom) allCustom = false;
        if (kind.kind == TemplateFieldKind::Case::salutation) hasSalutation = true;
    }
    // Nothing here depends on the recipient, so an empty guess will do; a template whose only
    // fields are the date or custom ones ends here.
    if (!hasSwitch && allCustom) return true;
    // Switches and salutations choose their wording by gender, so a missing guess rules them out.
    // Plain name fields do not need it.
    if ((hasSwitch || hasSalutation) && !guess.gender) return false;

    bool needsFirstName = false;
    bool needsLastName = false;
    for (const QString& name : names) {
        const TemplateFieldKind kind = templateFieldKind(name);
        switch (kind.kind) {
        case TemplateFieldKind::Case::firstName: needsFirstName = true; break;
        case TemplateFieldKind::Case::lastName: needsLastName = true; break;
        case TemplateFieldKind::Case::custom: break;
        case TemplateFieldKind::Case::salutation: {
            // Past the test above the gender is known whenever there is a salutation. An unknown
            // language does not prevent filling: the German form is consulted for the names it
            // needs.
            const QString salutationTemplate = SalutationForms::templateFor(
                kind.language.value_or(guess.language.value_or(SalutationLanguage::german)),
                styleOf(kind), guess.gender.value_or(SalutationGender::neutral), forms);
            // A form need not contain both names. If it holds only "{nachname}", a guess without a
            // first name is still enough, unless a separate "vorname" field asks for it.
            if (salutationTemplate.contains(QStringLiteral("{vorname}"))) needsFirstName = true;
            if (salutationTemplate.contains(QStringLiteral("{nachname}"))) needsLastName = true;
            break;
        }
        }
    }
    // An empty string counts as missing, as it would leave a gap in the text.
    const auto present = [](const std::optional<QString>& name) { return name && !name->isEmpty(); };
    return (!needsFirstName || present(guess.firstName)) && (!needsLastName || present(guess.lastName));
}

}  // namespace TemplateFields
