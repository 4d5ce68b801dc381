/*
 * Checks the templates for greetings, which are looked up by language, style and gender. The raw
 * values of these three are joined into a key, and a table of a user's own texts is asked for that
 * key before the built-in defaults. The same table travels as JSON through encode and decode, so
 * raw values, key format and JSON shape depend on each other. Display names are separate from this
 * and follow the interface language, which one test switches through the shared setting reader and
 * then resets.
 */
#include "AppLanguage.h"
#include "SalutationForms.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Style = SalutationForms::Style;
using L = SalutationLanguage;
using G = SalutationGender;

}  // namespace

// Raw values are parts of the template keys, so renaming one would cut stored texts off from their
// key. The lists also fix the order in which values are enumerated.
TEST(SalutationEnums, RawValuesAndOrder) {
    QStringList languages, genders, styles;
    for (L l : kAllSalutationLanguages) languages << SalutationLanguages::rawValue(l);
    for (G g : kAllSalutationGenders) genders << SalutationGenders::rawValue(g);
    for (Style s : SalutationForms::kAllStyles) styles << SalutationForms::styleRawValue(s);
    EXPECT_EQ(languages, QStringList({"german", "english", "italian", "french"}));
    EXPECT_EQ(genders, QStringList({"male", "female", "neutral"}));
    EXPECT_EQ(styles, QStringList({"formal", "casual"}));
    EXPECT_EQ(SalutationLanguages::fromRawValue(u"french"), L::french);
    EXPECT_EQ(SalutationLanguages::fromRawValue(u"French"), std::nullopt);
    EXPECT_EQ(SalutationGenders::fromRawValue(u"neutral"), G::neutral);
    EXPECT_EQ(SalutationGenders::fromRawValue(u"divers"), std::nullopt);
    EXPECT_EQ(SalutationForms::styleFromRawValue(u"casual"), Style::casual);
    // Reading is exact: the trailing blank is not trimmed away.
    EXPECT_EQ(SalutationForms::styleFromRawValue(u"formal "), std::nullopt);
}

TEST(SalutationEnums, DisplayNamesFollowTheInterfaceLanguage) {
    // Starts as a null string, which selects German, so the first round of names needs no
    // assignment.
    auto language = std::make_shared<QString>();
    AppLanguages::setSettingReader([language] { return *language; });
    QStringList german, english;
    for (L l : kAllSalutationLanguages) german << SalutationLanguages::displayName(l);
    german << SalutationForms::styleTitle(Style::formal) << SalutationForms::styleTitle(Style::casual);
    *language = QStringLiteral("en");
    for (L l : kAllSalutationLanguages) english << SalutationLanguages::displayName(l);
    english << SalutationForms::styleTitle(Style::formal) << SalutationForms::styleTitle(Style::casual);
    // Both lists are complete by now, so the reader can go before the comparisons and does not
    // reach the tests that follow.
    AppLanguages::setSettingReader(nullptr);
    EXPECT_EQ(german, QStringList({"Deutsch", "Englisch", "Italienisch", "Französisch", "Formell", "Locker"}));
    EXPECT_EQ(english, QStringList({"German", "English", "Italian", "French", "Formal", "Casual"}));
}

TEST(SalutationForms, KeyJoinsRawValues) {
    EXPECT_EQ(SalutationForms::key(L::italian, Style::casual, G::neutral), QStringLiteral("italian.casual.neutral"));
    EXPECT_EQ(SalutationForms::key(L::german, Style::formal, G::male), QStringLiteral("german.formal.male"));
}

TEST(SalutationForms, DefaultsHoldOneTemplatePerKey) {
    const auto& defaults = SalutationForms::defaults();
    // 4 languages × 2 styles × 3 genders make 24 keys. With the size fixed and every key found
    // below, the table can hold no stray entry.
    ASSERT_EQ(defaults.size(), 24);
    for (L l : kAllSalutationLanguages)
        for (Style s : SalutationForms::kAllStyles)
            for (G g : kAllSalutationGenders) EXPECT_TRUE(defaults.contains(SalutationForms::key(l, s, g)));
    EXPECT_EQ(defaults.value("german.formal.neutral"), QStringLiteral("Guten Tag {vorname} {nachname}"));
    EXPECT_EQ(defaults.value("italian.formal.female"), QStringLiteral("Gentile Sig.ra {nachname}"));
    // Compares addresses: repeated calls hand out the same table, not a fresh copy.
    EXPECT_EQ(&defaults, &SalutationForms::defaults());
}

TEST(SalutationForms, TemplateFallsBackPerKey) {
    // One key has a replacement text, the other is present with an empty text. The two are needed
    // to tell "no entry" from "entry without text".
    SalutationForms own({{QStringLiteral("german.formal.male"), QStringLiteral("Grüezi Herr {nachname}")},
                         {QStringLiteral("french.casual.male"), QString()}});
    struct Case {
        const char* name;
        SalutationForms forms;
        L language;
        Style style;
        G gender;
        QString expected;
    };
    // The fallback is decided key by key and by presence, not by content. The own table replaces
    // the formal German text for men, leaves the one for women at its default, and its empty
    // French entry stays empty instead of bringing the default back.
    const std::vector<Case> cases = {
        {"empty table, default", SalutationForms(), L::french, Style::formal, G::female, "Bonjour Madame {nachname}"},
        {"english casual male", SalutationForms(), L::english, Style::casual, G::male, "Hi {vorname}"},
        {"english casual neutral", SalutationForms(), L::english, Style::casual, G::neutral, "Hi {vorname}"},
        {"own text wins", own, L::german, Style::formal, G::male, "Grüezi Herr {nachname}"},
        {"other keys default", own, L::german, Style::formal, G::female, "Sehr geehrte Frau {nachname}"},
        {"empty text kept", own, L::french, Style::casual, G::male, ""},
    };
    for (const auto& c : cases) {
        const QString result = SalutationForms::templateFor(c.language, c.style, c.gender, c.forms);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_FALSE(result.isNull() && !c.expected.isEmpty()) << c.name;
    }
}

TEST(SalutationForms, PresetRowCounts) {
    struct Case {
        L language;
        Style style;
        qsizetype rows;
    };
    // The number of rows differs by language and style, so code that shows presets cannot assume a
    // fixed count.
    const std::vector<Case> cases = {
        {L::german, Style::formal, 3},  {L::german, Style::casual, 3},  {L::english, Style::formal, 2},
        {L::english, Style::casual, 2}, {L::italian, Style::formal, 3}, {L::italian, Style::casual, 2},
        {L::french, Style::formal, 3},  {L::french, Style::casual, 2},
    };
    for (const auto& c : cases) {
        const auto rows = SalutationForms::presets(c.language, c.style);
        EXPECT_EQ(rows.size(), c.rows) << SalutationLanguages::rawValue(c.language).toStdString();
        // Each row covers all three genders, so choosing a preset leaves none of them without a
        // template.
        for (const auto& row : rows) EXPECT_EQ(row.templates.size(), 3);
        // The first row is the built-in table of that language and style.
        for (G g : kAllSalutationGenders) {
            // Ties the presets to the defaults: changing a built-in text in only one of the two
            // places fails here.
            EXPECT_EQ(rows.constFirst().templates.value(g),
                      SalutationForms::defaults().value(SalutationForms::key(c.language, c.style, g)));
        }
    }
    EXPECT_EQ(SalutationForms::presets(L::french, Style::formal).at(2).label, QStringLiteral("Cher/Chère …"));
    EXPECT_EQ(SalutationForms::presets(L::italian, Style::formal).at(2).templates.value(G::male),
              QStringLiteral("Egregio Sig. {nachname}"));
}

TEST(SalutationForms, EncodeDecodeRoundTrip) {
    // The quotes need escaping in JSON, the unknown key must survive although no lookup uses it,
    // and a null text may come back as an empty one because QString treats the two as equal.
    SalutationForms forms({{QStringLiteral("german.casual.female"), QStringLiteral("Hoi {vorname} \"x\"")},
                           {QStringLiteral("no.such.key"), QString()}});
    const auto data = forms.encode();
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->startsWith("{\"templates\":{"));
    EXPECT_EQ(SalutationForms::decode(*data), forms);
    // An empty table also has an encoding and comes back as an empty table, not as a decoding
    // failure.
    EXPECT_EQ(SalutationForms::decode(*SalutationForms().encode()), SalutationForms());
}

TEST(SalutationForms, EqualityIgnoresOrder) {
    QMap<QString, QString> a, b;
    a.insert("x", "1");
    a.insert("y", "2");
    b.insert("y", "2");
    b.insert("x", "1");
    EXPECT_EQ(SalutationForms(a), SalutationForms(b));
    // QMap holds one value per key, so this replaces "2" and the tables now differ in a value, not
    // in their keys.
    b.insert("y", "3");
    EXPECT_NE(SalutationForms(a), SalutationForms(b));
}

TEST(SalutationForms, DecodeRejectsOtherShapes) {
    // One value that is not a string, as in {"a":1}, rejects the whole input instead of dropping
    // that entry. A missing or misspelt "templates" is a failure too and does not count as an
    // empty table.
    for (const char* data : {"{}", "{\"template\":{}}", "{\"templates\":[]}", "{\"templates\":{\"a\":1}}",
                             "[]", "not json", ""}) {
        EXPECT_EQ(SalutationForms::decode(QByteArray(data)), std::nullopt) << data;
    }
    // Unknown members beside "templates" are ignored and do not make the input invalid.
    const auto withExtra = SalutationForms::decode(R"({"templates":{"a":"b"},"other":1})");
    ASSERT_TRUE(withExtra.has_value());
    EXPECT_EQ(withExtra->templates.value("a"), QStringLiteral("b"));
}
