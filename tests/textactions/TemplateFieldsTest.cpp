/*
 * Checks how placeholders in text are recognized and replaced, in two notations: {name} goes
 * through expandSimplePlaceholders, {{name}} and {{g:…|…}} through renderTemplate. Further tests
 * cover the steps around rendering: finding and classifying fields, resolving gender switches,
 * building salutations, and deciding whether a guessed recipient is enough to fill a template.
 * Tests that format a date use a fixture with a fixed moment, time zone and locale. The default
 * locale and the language setting reader are shared by the whole process, so a test that changes
 * them has to put them back.
 */
#include "TemplateFields.h"

#include <AppLanguage.h>

#include <QLocale>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

using namespace TemplateFields;

namespace {

// Locale and time zone are pinned before the first date is formatted (the formatters keep
// the zone they were made in), so the test also runs outside ctest.
class TemplateFieldsTest : public ::testing::Test {
protected:
    // Runs once before the first test of each suite built on this fixture, and therefore before
    // any of its tests formats a date.
    static void SetUpTestSuite() {
        qputenv("TZ", "Europe/Zurich");
        // Makes the C library read TZ again; without it, a zone it has already loaded could stay
        // in use.
        tzset();
        QLocale::setDefault(QLocale(QStringLiteral("de_CH")));
    }

    // 12 March 2024, 10:30 in Zurich.
    const QDateTime m_now = QDateTime(QDate(2024, 3, 12), QTime(10, 30), QTimeZone("Europe/Zurich"));
};

// ---- simple placeholders ----------------------------------------------------------------

struct ExpandCase {
    const char* name;
    const char* text;
    // std::nullopt stands for no clipboard text, which is a different input from an empty string.
    std::optional<const char*> clipboard;
    const char* expected;
};

// With single braces the innermost pair counts. In "a{b{firma}}" the brace before b opens nothing,
// {firma} becomes ACME, and the rest stays, giving "a{bACME}"; {{datum}} keeps its outer braces in
// the same way. Names must match exactly, including case and without spaces. An unknown name stays
// as written, but a missing clipboard becomes empty text.
const ExpandCase kExpandCases[] = {
    {"SettingsExampleWithoutClipboard", "Stand {datum}: {zwischenablage}", std::nullopt,
     "Stand 12.03.2024: "},
    {"Time", "{zeit} Uhr", std::nullopt, "10:30 Uhr"},
    {"Clipboard", "Kopie: {zwischenablage}", "Hallo", "Kopie: Hallo"},
    {"CapitalOrSpacesAreNoPlaceholder", "{Datum} { datum } {datum }", std::nullopt,
     "{Datum} { datum } {datum }"},
    {"DoubleBracesKeepOuterBraces", "{{datum}}", std::nullopt, "{12.03.2024}"},
    {"UserPlaceholder", "Grüße von {firma}", std::nullopt, "Grüße von ACME"},
    {"UserPlaceholderWithUmlaut", "Größe: {größe}", std::nullopt, "Größe: XL"},
    {"UnknownNameStays", "{unbekannt} und {", std::nullopt, "{unbekannt} und {"},
    {"BraceBeforeToken", "a{b{firma}}", std::nullopt, "a{bACME}"},
    // Inserted values are pasted as they stand, never expanded again.
    {"ClipboardHoldingTokenNotExpanded", "{zwischenablage}", "{datum} {firma}", "{datum} {firma}"},
    {"UserValueHoldingTokenNotExpanded", "{gruss}", std::nullopt, "{datum} {zeit}"},
};

// WithParamInterface is used because TestWithParam brings a testing::Test base of its own, which
// would clash with the one from the fixture.
class Expand : public TemplateFieldsTest, public ::testing::WithParamInterface<ExpandCase> {};

TEST_P(Expand, GivesExpectedText) {
    const ExpandCase& c = GetParam();
    // The value of gruss looks like two placeholders, so a second pass over inserted text would
    // show up as a date and a time.
    const QMap<QString, QString> placeholders{
        {QStringLiteral("firma"), QStringLiteral("ACME")},
        {QString::fromUtf8("größe"), QStringLiteral("XL")},
        {QStringLiteral("gruss"), QStringLiteral("{datum} {zeit}")},
    };
    // A conditional is needed to keep a missing clipboard apart from an empty one; fromUtf8 alone
    // would always give a value.
    const std::optional<QString> clipboard =
        c.clipboard ? std::optional<QString>(QString::fromUtf8(*c.clipboard)) : std::nullopt;
    EXPECT_EQ(expandSimplePlaceholders(QString::fromUtf8(c.text), m_now, clipboard, placeholders),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(TemplateFields, Expand, ::testing::ValuesIn(kExpandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The date and time follow the interface language, not the desktop's locale (here C, which
// would give "Mar 12, 2024" and "10:30 AM" in German too).
TEST_F(TemplateFieldsTest, DateAndTimeFollowTheInterfaceLanguage) {
    struct Case {
        const char* language;
        const char* expected;
    };
    const Case cases[] = {{"de", "12.03.2024 10:30"}, {"en", "Mar 12, 2024 10:30 AM"}};
    // A default-constructed QLocale takes the current default, so this keeps it for the restore at
    // the end.
    const QLocale desktop;
    QLocale::setDefault(QLocale::c());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The lambda owns its copy of the language code, so it stays valid for as long as the
        // reader is installed.
        AppLanguages::setSettingReader([raw = QString::fromUtf8(c.language)] { return raw; });
        // Both notations are rendered, since each has its own entry point and both must follow the
        // interface language.
        const QString pasted[] = {
            expandSimplePlaceholders(QStringLiteral("{datum} {zeit}"), m_now, std::nullopt, {}),
            renderTemplate(QStringLiteral("{{datum}} {{zeit}}"), {}, std::nullopt, m_now,
                           std::nullopt)};
        for (QString text : pasted) {
            text.replace(QChar(0x202F), QLatin1Char(' '));  // ICU's space before "AM"
            // EXPECT and not ASSERT: a failed ASSERT would leave the test before the reader and
            // the locale are reset below.
            EXPECT_EQ(text, QString::fromUtf8(c.expected));
        }
    }
    AppLanguages::setSettingReader({});
    QLocale::setDefault(desktop);
}

TEST_F(TemplateFieldsTest, TextWithoutBraceIsReturnedAsItIs) {
    QMap<QString, QString> placeholders;
    // Gives p0 to p199. The text contains the bare word p1, which must not be replaced without
    // braces.
    for (int i = 0; i < 200; ++i) placeholders.insert(QStringLiteral("p%1").arg(i), QStringLiteral("x"));
    const QString text = QStringLiteral("kein Platzhalter p1 datum");
    const QString result = expandSimplePlaceholders(text, m_now, QStringLiteral("clip"), placeholders);
    EXPECT_EQ(result, text);
    // QString shares its buffer between copies, so equal pointers show that the input itself came
    // back. A text built anew with the same content would have another address.
    EXPECT_EQ(result.constData(), text.constData());  // not even copied
}

// The limit of 30 counts characters and not bytes, as 30 umlauts take 60 bytes in UTF-8. Built-in
// names are reserved in their exact spelling: zeit is refused, but Zeit is free because the
// built-in one is matched in lower case. A combining accent is judged together with its base, so
// an accented e is a letter, while an accented hyphen is neither a letter nor a hyphen.
TEST(TemplateFields, PlaceholderNameRule) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"", false},
        {"abcdefghijklmnopqrstuvwxyzabcd", true},    // 30
        {"abcdefghijklmnopqrstuvwxyzabcde", false},  // 31
        {"äöüäöüäöüäöüäöüäöüäöüäöüäöüäöü", true},    // 30 with umlauts
        {"mein_name", true},
        {"kunde-2", true},
        {"straße", true},
        {"zeit", false},
        {"zwischenablage", false},
        {"Zeit", true},
        {"mein name", false},
        {"a.b", false},
        {"e\u0301", true},  // one character: e with a combining accent
        {"-\u0301", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidPlaceholderName(QString::fromUtf8(c.name)), c.valid) << c.name;
    }
}

// ---- template fields ----------------------------------------------------------------------

TEST(TemplateFields, FieldPatternFindsNamesOfOneToFortyCharacters) {
    const QRegularExpression& pattern = fieldPattern();
    ASSERT_TRUE(pattern.isValid()) << qPrintable(pattern.errorString());
    // Spaces next to the braces are allowed but are not part of the captured name, which keeps its
    // upper and lower case.
    EXPECT_EQ(pattern.match(QString::fromUtf8("x {{ Straße·Nr_2-b }} y")).captured(1),
              QString::fromUtf8("Straße·Nr_2-b"));
    // A colon or bar cannot occur in a name, so a gender switch is never mistaken for a field.
    EXPECT_FALSE(pattern.match(QStringLiteral("{{g:a|b}}")).hasMatch());
    EXPECT_FALSE(pattern.match(QStringLiteral("{{}}")).hasMatch());
    EXPECT_FALSE(pattern.match(QStringLiteral("{{a b}}")).hasMatch());
}

TEST(TemplateFields, GenderSwitchPatternTakesTwoOrThreeForms) {
    const QRegularExpression& pattern = genderSwitchPattern();
    ASSERT_TRUE(pattern.isValid()) << qPrintable(pattern.errorString());
    // The forms are captured in the order male, female, neutral, and the space before g is
    // skipped.
    const QRegularExpressionMatch three = pattern.match(QStringLiteral("{{ g:er|sie|es}}"));
    EXPECT_EQ(three.captured(1), QStringLiteral("er"));
    EXPECT_EQ(three.captured(2), QStringLiteral("sie"));
    EXPECT_EQ(three.captured(3), QStringLiteral("es"));
    EXPECT_FALSE(pattern.match(QStringLiteral("{{g:er}}")).hasMatch());
    EXPECT_FALSE(pattern.match(QStringLiteral("{{G:er|sie}}")).hasMatch());
    // A form must not run over a line break, which keeps a forgotten closing brace from swallowing
    // the next line.
    EXPECT_FALSE(pattern.match(QStringLiteral("{{g:er|s\nie}}")).hasMatch());
}

TEST(TemplateFields, FieldNamesLowerCasedOnceInOrder) {
    EXPECT_EQ(templateFieldNames(QStringLiteral("{{Vorname}}, {{ vorname }} von {{firma}}")),
              (QStringList{QStringLiteral("vorname"), QStringLiteral("firma")}));
    // Names are lower-cased, not folded: STRASSE becomes strasse and would not meet a field
    // written as straße.
    EXPECT_EQ(templateFieldNames(QString::fromUtf8("{{STRASSE}} {{Größe}} {{größe}}")),
              (QStringList{QStringLiteral("strasse"), QString::fromUtf8("größe")}));
    // Forty characters is the longest name; at 41 the braces are ordinary text and no field is
    // listed.
    EXPECT_EQ(templateFieldNames(QStringLiteral("{{%1}}").arg(QString(41, u'a'))), QStringList());
    EXPECT_EQ(templateFieldNames(QStringLiteral("{{%1}}").arg(QString(40, u'a'))),
              QStringList{QString(40, u'a')});
    EXPECT_EQ(templateFieldNames(QStringLiteral("{{g:Lieber|Liebe}} {einfach}")), QStringList());
}

TEST(TemplateFields, FieldKinds) {
    using K = TemplateFieldKind;
    // After anrede comes an optional "locker" and then an optional language code, in that order,
    // so anrede-fr-locker is a custom field. Empty parts between hyphens are skipped, which lets
    // anrede--fr mean French. An unknown code such as es makes the field custom and does not fall
    // back to a default language. No language in the kind means that the name leaves it open.
    const struct {
        const char* name;
        TemplateFieldKind kind;
    } cases[] = {
        {"vorname", K::firstName()},
        {"NachName", K::lastName()},
        {"anrede", K::salutation(std::nullopt, false)},
        {"Anrede-DE", K::salutation(SalutationLanguage::german, false)},
        {"anrede-", K::salutation(std::nullopt, false)},
        {"anrede--fr", K::salutation(SalutationLanguage::french, false)},
        {"anrede-it", K::salutation(SalutationLanguage::italian, false)},
        {"anrede-locker", K::salutation(std::nullopt, true)},
        {"anrede-locker-en", K::salutation(SalutationLanguage::english, true)},
        {"anrede-fr-locker", K::custom()},
        {"anrede-es", K::custom()},
        {"anrede-de-en", K::custom()},
        {"anredex", K::custom()},
        {"datum", K::custom()},
        {"firma", K::custom()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(templateFieldKind(QString::fromUtf8(c.name)), c.kind) << c.name;
    }
}

TEST(TemplateFields, FieldListsByWhoFillsThem) {
    const QString text = QStringLiteral(
        "{{anrede-locker}} {{Vorname}}, {{firma}} {{datum}} {{anrede-en}} {{ort}} {{zwischenablage}}");
    // datum and zwischenablage are missing here although templateFieldKind calls datum custom: the
    // user is asked just for what the program cannot fill itself.
    EXPECT_EQ(customTemplateFieldNames(text), (QStringList{QStringLiteral("firma"), QStringLiteral("ort")}));
    EXPECT_EQ(recipientTemplateFieldNames(text),
              (QStringList{QStringLiteral("anrede-locker"), QStringLiteral("vorname"),
                           QStringLiteral("anrede-en")}));
    // True because anrede-locker names no language; anrede-en in the same text would not need one.
    EXPECT_TRUE(needsSalutationLanguage(text));
    EXPECT_FALSE(needsSalutationLanguage(QStringLiteral("{{anrede-de}} {{anrede-locker-it}}")));
    EXPECT_FALSE(needsSalutationLanguage(QStringLiteral("{anrede}")));
}

TEST(TemplateFields, LanguageCodes) {
    EXPECT_EQ(salutationLanguageForCode(u"de"), SalutationLanguage::german);
    EXPECT_EQ(salutationLanguageForCode(u"en"), SalutationLanguage::english);
    EXPECT_EQ(salutationLanguageForCode(u"it"), SalutationLanguage::italian);
    EXPECT_EQ(salutationLanguageForCode(u"fr"), SalutationLanguage::french);
    // Codes are expected in lower case. A field named Anrede-DE still works, so its case is dealt
    // with outside this function.
    EXPECT_EQ(salutationLanguageForCode(u"DE"), std::nullopt);
    EXPECT_EQ(salutationLanguageForCode(u"es"), std::nullopt);
}

TEST(TemplateFields, GenderSwitchesWithTwoAndThreeForms) {
    // With two forms a neutral recipient gets the first one, with three the third. Each form is
    // trimmed, including tabs, so "\tHallo " gives "Hallo". A switch with a capital G or a single
    // form is not recognized and stays in the text as written.
    const struct {
        const char* text;
        SalutationGender gender;
        const char* expected;
    } cases[] = {
        {"Sehr {{g:geehrter|geehrte}} Kunde", SalutationGender::male, "Sehr geehrter Kunde"},
        {"Sehr {{g:geehrter|geehrte}} Kunde", SalutationGender::female, "Sehr geehrte Kunde"},
        {"Sehr {{g:geehrter|geehrte}} Kunde", SalutationGender::neutral, "Sehr geehrter Kunde"},
        {"{{g: Lieber | Liebe |\tHallo }}!", SalutationGender::neutral, "Hallo!"},
        {"{{g: Lieber | Liebe |\tHallo }}!", SalutationGender::female, "Liebe!"},
        {"{{g:er|sie}} und {{g:sein|ihr|dessen}}", SalutationGender::neutral, "er und dessen"},
        {"{{g:Grüße|Grüße}} für Jürgen", SalutationGender::female, "Grüße für Jürgen"},
        {"{{G:er|sie}} {{g:er}}", SalutationGender::female, "{{G:er|sie}} {{g:er}}"},
        {"kein Schalter", SalutationGender::female, "kein Schalter"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveGenderSwitches(QString::fromUtf8(c.text), c.gender), QString::fromUtf8(c.expected))
            << c.text;
    }
}

// The language is fixed to German, so a plain anrede uses the German forms. Templates replace
// forms by keys like "german.formal.female"; left empty, the defaults apply. The render table
// calls this before main starts, so it must not rely on anything set up by the fixture.
TemplateRecipient recipient(SalutationGender gender, const char* firstName, const char* lastName,
                            QMap<QString, QString> templates = {}) {
    return TemplateRecipient{gender, SalutationLanguage::german, QString::fromUtf8(firstName),
                             QString::fromUtf8(lastName), SalutationForms(std::move(templates))};
}

TEST(TemplateFields, RecipientFieldValues) {
    // The first name has white space around it and the last name is empty, to show that names are
    // trimmed and what a missing one leaves behind.
    const TemplateRecipient r = recipient(
        SalutationGender::female, "  Jürgen\t", "",
        {{QStringLiteral("german.formal.female"), QStringLiteral("Hallo {vorname} {nachname} und Team")},
         {QStringLiteral("english.casual.female"), QStringLiteral("  Hi  {nachname}   {vorname} ")}});
    EXPECT_EQ(salutationFieldValue(QStringLiteral("vorname"), r), QString::fromUtf8("Jürgen"));
    // A recipient field without a value is empty text, whereas none, as for firma, says that the
    // recipient does not supply this field at all.
    EXPECT_EQ(salutationFieldValue(QStringLiteral("nachname"), r), QString());
    EXPECT_EQ(salutationFieldValue(QStringLiteral("firma"), r), std::nullopt);
    // The empty last name leaves a double space, which is halved.
    EXPECT_EQ(salutationFieldValue(QStringLiteral("anrede"), r), QString::fromUtf8("Hallo Jürgen und Team"));
    // One pass halves runs: five spaces become three.
    EXPECT_EQ(salutationFieldValue(QStringLiteral("Anrede-Locker-EN"), r), QString::fromUtf8("Hi   Jürgen"));
    // A form set to empty text stays empty and is not replaced by the default one.
    EXPECT_EQ(salutationFieldValue(QStringLiteral("anrede-it"),
                                   recipient(SalutationGender::male, "", "Rossi", {{QStringLiteral("italian.formal.male"), QString()}})),
              QString());
}

TEST(TemplateFields, SalutationNamesAreInsertedLiterally) {
    // The first name looks like a placeholder itself. Replacing {vorname} first and {nachname}
    // afterwards in the result would give "Lieber Muster Muster", so both have to be inserted in
    // one pass.
    const TemplateRecipient r = recipient(
        SalutationGender::male, "{nachname}", "Muster",
        {{QStringLiteral("german.formal.male"), QStringLiteral("Lieber {vorname} {nachname}")}});
    EXPECT_EQ(salutationFieldValue(QStringLiteral("anrede"), r), QStringLiteral("Lieber {nachname} Muster"));
}

struct RenderCase {
    const char* name;
    const char* text;
    // Keyed by the field name in lower case, as templateFieldNames returns it, so {{Straße}} finds
    // the value for straße.
    QMap<QString, QString> values;
    std::optional<TemplateRecipient> recipient;
    std::optional<const char*> clipboard;
    const char* expected;
};

// A user value that is not empty wins. Otherwise names and salutations come from the recipient,
// and date, time and clipboard from the built-ins. A field that nobody fills stays exactly as
// written, with its inner spaces, so {{ Vorname }} survives without a recipient; with one whose
// first name is empty it becomes empty text. Without a recipient, gender switches are resolved as
// neutral. Inserted values are not searched again, even if they contain fields or switches.
const RenderCase kRenderCases[] = {
    {"WithoutRecipientNeutralAndFieldStays", "{{g:Lieber|Liebe}} {{ Vorname }}", {}, std::nullopt,
     std::nullopt, "Lieber {{ Vorname }}"},
    {"EmptyFirstNameBecomesEmpty", "Hallo {{vorname}}!", {},
     recipient(SalutationGender::female, "", "Meier"), std::nullopt, "Hallo !"},
    {"RecipientGenderAndNames", "{{g:Lieber|Liebe|Hallo}} {{Vorname}} {{NACHNAME}}", {},
     recipient(SalutationGender::female, "Zoë", "Müller"), std::nullopt, "Liebe Zoë Müller"},
    {"ThreeFormsForNeutralRecipient", "{{g:Lieber|Liebe| Guten Tag }} {{vorname}}", {},
     recipient(SalutationGender::neutral, "Kim", ""), std::nullopt, "Guten Tag Kim"},
    {"SalutationFromForms", "{{anrede}},\n{{firma}}", {{QStringLiteral("firma"), QStringLiteral("ACME")}},
     recipient(SalutationGender::male, "Hans", "Muster"), std::nullopt,
     "Sehr geehrter Herr Muster,\nACME"},
    {"UmlautFieldFilledByUser", "{{Straße}} {{ größe }}",
     {{QString::fromUtf8("straße"), QString::fromUtf8("Hauptstraße 1")},
      {QString::fromUtf8("größe"), QStringLiteral("XL")}},
     std::nullopt, std::nullopt, "Hauptstraße 1 XL"},
    {"UserValueBeatsRecipient", "{{vorname}}", {{QStringLiteral("vorname"), QStringLiteral("Eva")}},
     recipient(SalutationGender::female, "Anna", ""), std::nullopt, "Eva"},
    {"EmptyUserValueLeavesRecipient", "{{vorname}}", {{QStringLiteral("vorname"), QString()}},
     recipient(SalutationGender::female, "Anna", ""), std::nullopt, "Anna"},
    {"EmptyUserValueLeavesBuiltIn", "{{datum}} {{zeit}}", {{QStringLiteral("datum"), QString()}},
     std::nullopt, std::nullopt, "12.03.2024 10:30"},
    {"EmptyUserValueLeavesMatch", "{{ firma }}", {{QStringLiteral("firma"), QString()}}, std::nullopt,
     std::nullopt, "{{ firma }}"},
    {"ClipboardBuiltIn", "[{{zwischenablage}}]", {}, std::nullopt, "Inhalt", "[Inhalt]"},
    {"MissingClipboardIsEmpty", "[{{zwischenablage}}]", {}, std::nullopt, std::nullopt, "[]"},
    {"UserValueHoldingFieldIsLiteral", "{{firma}} {{vorname}}",
     {{QStringLiteral("firma"), QStringLiteral("{{vorname}} {{g:a|b}} {datum}")}},
     recipient(SalutationGender::male, "Max", ""), std::nullopt, "{{vorname}} {{g:a|b}} {datum} Max"},
    {"FortyOneCharacterNameStays", "{{aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa}}", {}, std::nullopt,
     std::nullopt, "{{aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa}}"},
};

// Needs the fixture for m_now and its pinned zone, because some cases contain the date and time.
class Render : public TemplateFieldsTest, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(Render, GivesExpectedText) {
    const RenderCase& c = GetParam();
    const std::optional<QString> clipboard =
        c.clipboard ? std::optional<QString>(QString::fromUtf8(*c.clipboard)) : std::nullopt;
    EXPECT_EQ(renderTemplate(QString::fromUtf8(c.text), c.values, c.recipient, m_now, clipboard),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(TemplateFields, Render, ::testing::ValuesIn(kRenderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateFields, AutoFillNeedsWhatTheFieldsUse) {
    const RecipientGuess none;
    // The first two values are first and last name, the third is the gender.
    const RecipientGuess maleWithoutNames{std::nullopt, std::nullopt, SalutationGender::male, std::nullopt};
    const RecipientGuess maleWithLastName{std::nullopt, QStringLiteral("Muster"), SalutationGender::male,
                                          std::nullopt};
    // A blank first name counts as known in this check, an empty one does not; the two guesses
    // differ in nothing else.
    const RecipientGuess femaleBlankFirst{QStringLiteral(" "), std::nullopt, SalutationGender::female,
                                          std::nullopt};
    const RecipientGuess femaleEmptyFirst{QString(), std::nullopt, SalutationGender::female, std::nullopt};
    const SalutationForms defaults;
    // Makes the casual English form depend on the first name, so a guess with just a last name can
    // no longer fill it.
    const SalutationForms casualByFirstName(
        {{QStringLiteral("english.casual.male"), QStringLiteral("Hi {vorname}")}});
    // A template without recipient fields can be filled even from an empty guess. A gender switch
    // needs the gender, and a salutation needs the gender plus the names its form uses: "Herr
    // {nachname}" works with Muster, "Hi {vorname}" does not. Guess and forms are held by
    // reference, so the objects above must outlive this array.
    const struct {
        const char* text;
        const RecipientGuess& guess;
        const SalutationForms& forms;
        bool expected;
    } cases[] = {
        {"kein Feld", none, defaults, true},
        {"{{firma}} {{datum}}", none, defaults, true},
        {"{{g:Lieber|Liebe}}", none, defaults, false},
        {"{{g:Lieber|Liebe}}", maleWithoutNames, defaults, true},
        {"{{anrede}}", none, defaults, false},
        // German formal male: "Sehr geehrter Herr {nachname}".
        {"{{anrede}}", maleWithoutNames, defaults, false},
        {"{{anrede}}", maleWithLastName, defaults, true},
        {"{{anrede-locker-en}}", maleWithLastName, casualByFirstName, false},
        {"{{vorname}}", femaleBlankFirst, defaults, true},
        {"{{vorname}}", femaleEmptyFirst, defaults, false},
        {"{{vorname}} {{nachname}}", none, defaults, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canAutoFillRecipientFields(QString::fromUtf8(c.text), c.guess, c.forms), c.expected)
            << c.text;
    }
}

}  // namespace
