// The "Platzhalter" tab's controller: adding, ordering, editing and removing own placeholders,
// the name rule and its message, the salutation forms with their presets, samples and reset,
// the auto-insert switch, and that showing the tab writes nothing.

#include <PlaceholderSettingsController.h>
#include <QtApplicationEnvironment.h>
#include <SettingsStore.h>
#include <TemplateFields.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "RecordingSettingsBackend.h"

// Exercises the placeholder tab's controller against a recording settings backend, so that the
// tests can check what is shown, what is stored and how many writes it took. Values typed into the
// add row stay in the controller until they are added, while edits to existing entries, forms and
// the switch go through the store at once. Building a new controller over the same store stands
// for showing the tab again. Many tests clear the recorded writes after their setup, so that only
// the action under test is counted.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
// GoogleTest looks PrintTo up in the namespace of its argument, hence the Qt namespace around it.
QT_END_NAMESPACE

namespace {

// Registration happens during static initialisation, before the tests start; GoogleTest owns and
// deletes the environment.
const ::testing::Environment* const kQtApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("placeholder-settings-controller-test"));

using L = SalutationLanguage;
using S = SalutationForms::Style;
using G = SalutationGender;

const QString kCustomKey = QString(SettingsStore::kCustomPlaceholders);
const QString kFormsKey = QString(SettingsStore::kSalutationForms);

// The fixture keeps backend and store for the whole test, while the tab can be replaced. What a
// new tab shows can therefore come only from storage or from its defaults.
class PlaceholderSettingsControllerTest : public ::testing::Test {
protected:
    // The declaration order is also the dependency order: the store uses the backend and the tab
    // uses the store, so destruction runs from the tab back.
    RecordingSettingsBackend backend;
    SettingsStore store{backend};
    std::unique_ptr<PlaceholderSettingsController> tab;

    // A tab as the window shows it: made, then loaded.
    void show() {
        // The new controller is built before the old one is destroyed. It starts with an empty add
        // row and default open groups.
        tab = std::make_unique<PlaceholderSettingsController>(store);
        tab->setLanguage(AppLanguage::german);
        tab->loadSettings();
    }
    // Goes through the same three calls as a user's entry. If the add is refused, name and value
    // stay in the add row.
    void add(const QString& name, const QString& value) {
        tab->setNewName(name);
        tab->setNewValue(value);
        tab->addPlaceholder();
    }
    // A missing key and a stored empty map both come back empty here; tests that need the
    // difference ask hasStoredValue().
    QVariantMap storedPlaceholders() const { return backend.value(kCustomKey).toMap(); }
    // Reads through the store's decoding. The marker "<absent>" separates a form that is missing
    // from one stored as an empty text, which is a legal value.
    QString storedForm(L language, S style, G gender) const {
        return store.salutationForms().templates.value(SalutationForms::key(language, style, gender),
                                                       QStringLiteral("<absent>"));
    }
    // The controller takes language, style and gender as plain integers; these overloads keep the
    // enum names readable in the calls.
    static int i(L language) { return int(language); }
    static int i(S style) { return int(style); }
    static int i(G gender) { return int(gender); }
};

// Walks a table of names through typing and adding. Refusal comes in two kinds: a name that breaks
// the rule shows the message, while an empty or blank name, or an empty text, only disables the
// button.
TEST_F(PlaceholderSettingsControllerTest, TheNameRuleDecidesTheButtonAndTheOrangeMessage) {
    const QString thirty(30, QLatin1Char('a'));
    // Thirty characters made of sixty code units: a letter with a combining accent each.
    QString accented;
    // The limit counts characters as a reader sees them: these sixty UTF-16 units are accepted,
    // whereas thirty-one plain letters are not.
    for (int n = 0; n < 30; ++n) accented += QStringLiteral("e\u0301");
    struct Row {
        const char* label;
        QString name;
        QString value;
        bool canAdd;
        bool message;
        QString storedAs;
    } const rows[] = {
        {"trimmed and lower-cased", QStringLiteral(" Sig "), QStringLiteral("Gruß"), true, false,
         QStringLiteral("sig")},
        {"tabs trimmed", QStringLiteral("\tSIG\t"), QStringLiteral("x"), true, false,
         QStringLiteral("sig")},
        {"umlaut, digit, hyphen, underscore", QStringLiteral("Ä1-_"), QStringLiteral("x"), true,
         false, QStringLiteral("ä1-_")},
        {"thirty characters", thirty, QStringLiteral("x"), true, false, thirty},
        {"thirty accented characters", accented, QStringLiteral("x"), true, false, accented},
        {"thirty-one characters", thirty + QLatin1Char('b'), QStringLiteral("x"), false, true, {}},
        {"reserved datum", QStringLiteral("datum"), QStringLiteral("x"), false, true, {}},
        {"reserved in capitals with spaces", QStringLiteral("  ZEIT "), QStringLiteral("x"), false,
         true, {}},
        {"reserved zwischenablage", QStringLiteral("Zwischenablage"), QStringLiteral("x"), false,
         true, {}},
        {"inner space", QStringLiteral("a b"), QStringLiteral("x"), false, true, {}},
        {"exclamation mark", QStringLiteral("sig!"), QStringLiteral("x"), false, true, {}},
        {"a line break is not trimmed", QStringLiteral("sig\n"), QStringLiteral("x"), false, true,
         {}},
        {"braces typed along", QStringLiteral("{sig}"), QStringLiteral("x"), false, true, {}},
        {"empty name: no message", QString(), QStringLiteral("x"), false, false, {}},
        {"blank name: no message", QStringLiteral(" \t "), QStringLiteral("x"), false, false, {}},
        {"empty text: silently disabled", QStringLiteral("sig"), QString(), false, false, {}},
        {"a text of spaces counts", QStringLiteral("sig"), QStringLiteral("   "), true, false,
         QStringLiteral("sig")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Several rows store "sig", so a leftover entry would make the next one a duplicate and
        // refuse it.
        backend.removeAll();
        show();
        tab->setNewName(row.name);
        tab->setNewValue(row.value);
        EXPECT_EQ(tab->canAddPlaceholder(), row.canAdd);
        EXPECT_EQ(tab->nameRuleMessage().isEmpty(), !row.message);
        if (row.message) {
            // The tab is in German here, where the shown message equals the key used to look it
            // up.
            EXPECT_EQ(tab->nameRuleMessage(), PlaceholderSettingsController::kNameRuleMessageKey);
        }
        // Called for refused rows too: the method has to check the rule itself and not rely on a
        // disabled button.
        tab->addPlaceholder();
        if (row.canAdd) {
            // The extra parentheses keep the preprocessor from splitting the braced map at its
            // commas into separate macro arguments.
            EXPECT_EQ(storedPlaceholders(), (QVariantMap{{row.storedAs, row.value}}));
            EXPECT_EQ(tab->customNames(), QStringList{row.storedAs});
            EXPECT_EQ(tab->newName(), QString());
            EXPECT_EQ(tab->newValue(), QString());
        } else {
            // Checks that the key is absent, since an empty map written by a refused add would
            // otherwise look the same.
            EXPECT_FALSE(backend.hasStoredValue(kCustomKey)) << "nothing added";
            EXPECT_EQ(tab->newName(), row.name) << "the typed name stays";
        }
    }
}

// The name is typed once in German; changing the language alone must renew the message.
TEST_F(PlaceholderSettingsControllerTest, TheMessageFollowsTheLanguage) {
    show();
    tab->setNewName(QStringLiteral("datum"));
    tab->setLanguage(AppLanguage::english);
    EXPECT_TRUE(tab->nameRuleMessage().startsWith(QStringLiteral("Only letters")))
        << tab->nameRuleMessage().toStdString();
    EXPECT_EQ(tab->builtInRows().value(1).toMap().value("description").toString(),
              QStringLiteral("Current time, e.g. 9:15 PM"));
    // Only the description is translated; the placeholder the user types keeps its German name.
    EXPECT_EQ(tab->builtInRows().value(1).toMap().value("placeholder").toString(),
              QStringLiteral("{zeit}"));
}

// The tab's examples are what a paste gives in the same language, whatever the desktop's
// locale.
TEST_F(PlaceholderSettingsControllerTest, TheDateAndTimeExamplesAreWhatAPasteGives) {
    // A default-constructed QLocale copies the current default, which is restored at the end
    // because the setting holds for the whole process.
    const QLocale desktop;
    QLocale::setDefault(QLocale::c());
    // This must be the same moment the tab uses in its own examples, such as the 9:15 PM expected
    // above, or the texts can't agree.
    const QDateTime example(QDate(2026, 7, 7), QTime(21, 15));
    show();
    for (const AppLanguage language : kAllAppLanguages) {
        SCOPED_TRACE(AppLanguages::rawValue(language).toStdString());
        // The expansion below gets no language argument, so the language setting is redirected to
        // the one under test. The lambda captures the value, not the loop variable.
        AppLanguages::setSettingReader([language] { return AppLanguages::rawValue(language); });
        tab->setLanguage(language);
        const QVariantList rows = tab->builtInRows();
        // The first two built-in rows are the date and the time; the rest have no example to
        // compare.
        for (int row = 0; row < 2; ++row) {
            const QVariantMap shown = rows.value(row).toMap();
            QString pasted = TemplateFields::expandSimplePlaceholders(
                shown.value("placeholder").toString(), example, std::nullopt, {});
            // ICU puts a narrow no-break space before "PM"; the text has a plain one.
            pasted.replace(QChar(0x202F), QLatin1Char(' '));
            // The leading space forces the example to match from its start: "09:15" would not pass
            // as " 9:15".
            EXPECT_TRUE(shown.value("description").toString().endsWith(" " + pasted))
                << shown.value("description").toString().toStdString() << " / "
                << pasted.toStdString();
        }
    }
    // Clears the process-wide reader so later tests see the ordinary setting. Only EXPECT checks
    // stand above, so a failed comparison does not skip this.
    AppLanguages::setSettingReader({});
    QLocale::setDefault(desktop);
}

// Duplicates are found after trimming and lower-casing, so " SIG" collides with the stored "sig".
// The name itself is valid, which is why no message appears.
TEST_F(PlaceholderSettingsControllerTest, ADuplicateNameOnlyDisablesTheButton) {
    show();
    add(QStringLiteral("sig"), QStringLiteral("Viele Grüße"));
    // A copy of the write list, compared afterwards to show that neither typing nor the refused
    // add reached the backend.
    const QStringList writes = backend.writes;
    tab->setNewName(QStringLiteral(" SIG"));
    tab->setNewValue(QStringLiteral("anders"));
    EXPECT_FALSE(tab->canAddPlaceholder());
    EXPECT_EQ(tab->nameRuleMessage(), QString());
    tab->addPlaceholder();
    EXPECT_EQ(backend.writes, writes) << "typing and a refused add write nothing";
    EXPECT_EQ(storedPlaceholders(), (QVariantMap{{"sig", "Viele Grüße"}}));
}

TEST_F(PlaceholderSettingsControllerTest, TheListIsOrderedByScalarsOfTheComposedNames) {
    show();
    add(QStringLiteral("b"), QStringLiteral("2"));
    add(QStringLiteral("a"), QStringLiteral("1"));
    add(QStringLiteral("c"), QStringLiteral("3"));
    // The entries were added as b, a, c, so the order comes from sorting and not from insertion.
    EXPECT_EQ(tab->customNames(), (QStringList{"a", "b", "c"}));

    // From storage, names are taken as they stand. "z" comes before "ä"; a decomposed "ä" sorts
    // as the composed one; the fullwidth "ａ" (U+FF41) before the mathematical "𝐚" (U+1D41A),
    // which UTF-16 order would swap.
    const QString decomposed = QStringLiteral("a\u0308b");
    // Written past the controller, so the tab sees it only after loadSettings(). In UTF-16,
    // U+1D41A begins with the surrogate D835, which is below FF41; compared as whole code points,
    // 1D41A is the larger and goes last.
    backend.setValue(kCustomKey, QVariantMap{{"ä", "1"},
                                              {"z", "2"},
                                              {decomposed, "3"},
                                              {"Sig", "4"},
                                              {QStringLiteral("\U0001D41A"), "5"},
                                              {QStringLiteral("\uFF41"), "6"}});
    tab->loadSettings();
    EXPECT_EQ(tab->customNames(), (QStringList{"Sig", "z", "ä", decomposed, QStringLiteral("\uFF41"),
                                               QStringLiteral("\U0001D41A")}));
    // Values follow their names through the sort: index 0 is "Sig", which was stored with "4".
    EXPECT_EQ(tab->customValue(0), QStringLiteral("4"));

    // A new entry finds its place; editing a value does not move anything.
    add(QStringLiteral("ab"), QStringLiteral("7"));
    // "ab" lands between them because S is U+0053, a is U+0061 and z is U+007A; capitals sort
    // ahead of small letters.
    EXPECT_EQ(tab->customNames().mid(0, 3), (QStringList{"Sig", "ab", "z"}));
    // Index 2 is "z" in the sorted list. Were the list ordered by value, the new "0" would move
    // it.
    tab->setPlaceholderValue(QStringLiteral("0"), 2);
    EXPECT_EQ(tab->customNames().mid(0, 3), (QStringList{"Sig", "ab", "z"}));
}

TEST_F(PlaceholderSettingsControllerTest, EveryKeystrokeInARowWritesTheWholeTable) {
    show();
    add(QStringLiteral("a"), QStringLiteral("1"));
    add(QStringLiteral("sig"), QStringLiteral("x"));
    // Drops the writes made by the two adds, so the count below covers the edits alone.
    backend.writes.clear();
    const QString typed = QStringLiteral("Gruß");
    for (qsizetype n = 1; n <= typed.size(); ++n) {
        // Rows are addressed by their sorted position: "a" is 0 and "sig" is 1.
        tab->setPlaceholderValue(typed.left(n), 1);
        EXPECT_EQ(storedPlaceholders(), (QVariantMap{{"a", "1"}, {"sig", typed.left(n)}}));
    }
    // Cleared, the entry stays with an empty text.
    tab->setPlaceholderValue(QString(), 1);
    // Four keystrokes for "Gruß" and one write for clearing the text make five.
    EXPECT_EQ(backend.writesOf(kCustomKey), typed.size() + 1);
    EXPECT_EQ(tab->customNames(), (QStringList{"a", "sig"}));
    EXPECT_TRUE(storedPlaceholders().contains("sig"));
    EXPECT_EQ(storedPlaceholders().value("sig").toString(), QString());
    // Out of range: nothing happens.
    tab->setPlaceholderValue(QStringLiteral("x"), 2);
    tab->removePlaceholder(-1);
    EXPECT_EQ(backend.writesOf(kCustomKey), typed.size() + 1);
}

TEST_F(PlaceholderSettingsControllerTest, RemovingTheLastEntryStoresAnEmptyDictionary) {
    show();
    add(QStringLiteral("a"), QStringLiteral("1"));
    add(QStringLiteral("b"), QStringLiteral("2"));
    tab->removePlaceholder(0);
    EXPECT_EQ(storedPlaceholders(), (QVariantMap{{"b", "2"}}));
    // Index 0 again, because "b" moved up when "a" was removed.
    tab->removePlaceholder(0);
    // The key stays in storage with an empty map; it is not removed along with the last entry.
    EXPECT_TRUE(backend.hasStoredValue(kCustomKey));
    EXPECT_EQ(backend.value(kCustomKey), QVariant(QVariantMap()));
    EXPECT_TRUE(tab->customNames().isEmpty());
}

// One value of the wrong type makes the whole table read as empty, including the valid "a".
// Loading leaves the stored table alone, but the next add writes only what the tab holds, so the
// old entries are gone afterwards.
TEST_F(PlaceholderSettingsControllerTest, AStoredTableWithAValueNotTextReadsEmptyAndIsReplaced) {
    backend.setValue(kCustomKey, QVariantMap{{"a", "1"}, {"b", qint64(2)}});
    show();
    EXPECT_TRUE(tab->customNames().isEmpty());
    add(QStringLiteral("c"), QStringLiteral("3"));
    EXPECT_EQ(storedPlaceholders(), (QVariantMap{{"c", "3"}}));
}

// Loading, changing the language, opening a group and typing into the add row must leave storage
// untouched. The data includes an emptied form, which a loader that filled gaps with built-in
// texts would change.
TEST_F(PlaceholderSettingsControllerTest, ShowingTheTabWritesNothing) {
    backend.setValue(kCustomKey, QVariantMap{{"a", "1"}});
    SalutationForms forms(SalutationForms::defaults());
    forms.templates.insert(SalutationForms::key(L::german, S::formal, G::female), QString());
    store.setSalutationForms(forms);
    store.setSalutationAutoInsert(true);
    // The store calls above were recorded too and have to be dropped before the tab is shown.
    backend.writes.clear();
    show();
    tab->setLanguage(AppLanguage::english);
    tab->loadSettings();
    tab->setExpanded(i(L::french), true);
    tab->setNewName(QStringLiteral("x"));
    tab->setNewValue(QStringLiteral("y"));
    EXPECT_EQ(backend.writes, QStringList());
    EXPECT_TRUE(tab->salutationAutoInsert());
    // The emptied form is shown empty instead of being replaced by the built-in one.
    EXPECT_EQ(tab->form(i(L::german), i(S::formal), i(G::female)), QString());
    EXPECT_EQ(tab->customValue(0), QStringLiteral("1"));
}

// Reloads the same controller rather than calling show(), which would build a new one. Both groups
// are set to the opposite of their starting state, so a reset to the defaults would be noticed.
TEST_F(PlaceholderSettingsControllerTest, LoadingKeepsTheAddRowAndTheOpenGroups) {
    show();
    tab->setNewName(QStringLiteral("sig"));
    tab->setNewValue(QStringLiteral("x"));
    tab->setExpanded(i(L::german), false);
    tab->setExpanded(i(L::english), true);
    tab->loadSettings();
    EXPECT_EQ(tab->newName(), QStringLiteral("sig"));
    EXPECT_EQ(tab->newValue(), QStringLiteral("x"));
    EXPECT_FALSE(tab->isExpanded(i(L::german)));
    EXPECT_TRUE(tab->isExpanded(i(L::english)));
}

// --- Salutation forms -----------------------------------------------------------------------

TEST_F(PlaceholderSettingsControllerTest, TheSampleFillsAnnaSchmidtAndHalvesDoubleSpacesOnce) {
    struct Row {
        const char* form;
        const char* sample;
    } const rows[] = {
        {"Hallo  {vorname}  {nachname}", "Hallo Anna Schmidt"},
        {" {nachname}", "Schmidt"},
        {"a   b", "a  b"},
        {"a    b", "a  b"},
        {"\t{vorname}\t", "Anna"},
        {"{vorname} {nachname}", "Anna Schmidt"},
        {"Sehr geehrte Frau {nachname},", "Sehr geehrte Frau Schmidt,"},
        {"{vorname}{vorname}", "AnnaAnna"},
        {"{Vorname}", "{Vorname}"},
        {"Hallo {vorname}\n", "Hallo Anna\n"},
        {"", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(PlaceholderSettingsController::samplePreview(QString::fromUtf8(row.form)),
                  QString::fromUtf8(row.sample))
            << row.form;
    }
}

// The formal samples use the female form, as "Frau" and "Ms." show, so edits to the male or
// neutral form are not visible in them.
TEST_F(PlaceholderSettingsControllerTest, WithNothingStoredGermanIsOpenAndTheSamplesAreTheBuiltIns) {
    show();
    struct Row {
        L language;
        bool open;
        const char* formal;
        const char* casual;
    } const rows[] = {
        {L::german, true, "Sehr geehrte Frau Schmidt", "Hallo Anna"},
        {L::english, false, "Dear Ms. Schmidt", "Hi Anna"},
        {L::italian, false, "Gentile Sig.ra Schmidt", "Ciao Anna"},
        {L::french, false, "Bonjour Madame Schmidt", "Salut Anna"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.language));
        EXPECT_EQ(tab->isExpanded(i(row.language)), row.open);
        EXPECT_EQ(tab->sample(i(row.language), i(S::formal)), QString::fromUtf8(row.formal));
        EXPECT_EQ(tab->sample(i(row.language), i(S::casual)), QString::fromUtf8(row.casual));
    }
    // With nothing stored the tab holds the complete built-in table, not an empty one.
    EXPECT_EQ(tab->forms().templates, SalutationForms::defaults());
}

// Checks the menus first and then applies every preset to a table of dummy forms, so that each
// changed or unchanged form can be told apart.
TEST_F(PlaceholderSettingsControllerTest, TheTwentyPresetsSetTheirThreeFormsWithOneWrite) {
    struct Row {
        L language;
        S style;
        const char* name;
        const char* male;
        const char* female;
        const char* neutral;
    } const rows[] = {
        {L::german, S::formal, "Sehr geehrte/r …", "Sehr geehrter Herr {nachname}",
         "Sehr geehrte Frau {nachname}", "Guten Tag {vorname} {nachname}"},
        {L::german, S::formal, "Guten Tag …", "Guten Tag Herr {nachname}",
         "Guten Tag Frau {nachname}", "Guten Tag {vorname} {nachname}"},
        {L::german, S::formal, "Liebe/r …", "Lieber Herr {nachname}", "Liebe Frau {nachname}",
         "Guten Tag {vorname} {nachname}"},
        {L::german, S::casual, "Hallo …", "Hallo {vorname}", "Hallo {vorname}", "Hallo {vorname}"},
        {L::german, S::casual, "Hi …", "Hi {vorname}", "Hi {vorname}", "Hi {vorname}"},
        {L::german, S::casual, "Servus …", "Servus {vorname}", "Servus {vorname}",
         "Servus {vorname}"},
        {L::english, S::formal, "Dear Mr./Ms. …", "Dear Mr. {nachname}", "Dear Ms. {nachname}",
         "Dear {vorname} {nachname}"},
        {L::english, S::formal, "Hello Mr./Ms. …", "Hello Mr. {nachname}", "Hello Ms. {nachname}",
         "Hello {vorname} {nachname}"},
        {L::english, S::casual, "Hi …", "Hi {vorname}", "Hi {vorname}", "Hi {vorname}"},
        {L::english, S::casual, "Hello …", "Hello {vorname}", "Hello {vorname}",
         "Hello {vorname}"},
        {L::italian, S::formal, "Gentile Sig./Sig.ra …", "Gentile Sig. {nachname}",
         "Gentile Sig.ra {nachname}", "Buongiorno {vorname} {nachname}"},
        {L::italian, S::formal, "Buongiorno Sig./Sig.ra …", "Buongiorno Sig. {nachname}",
         "Buongiorno Sig.ra {nachname}", "Buongiorno {vorname} {nachname}"},
        {L::italian, S::formal, "Egregio/Gentile …", "Egregio Sig. {nachname}",
         "Gentile Sig.ra {nachname}", "Buongiorno {vorname} {nachname}"},
        {L::italian, S::casual, "Ciao …", "Ciao {vorname}", "Ciao {vorname}", "Ciao {vorname}"},
        {L::italian, S::casual, "Salve …", "Salve {vorname}", "Salve {vorname}",
         "Salve {vorname}"},
        {L::french, S::formal, "Bonjour Monsieur/Madame …", "Bonjour Monsieur {nachname}",
         "Bonjour Madame {nachname}", "Bonjour {vorname} {nachname}"},
        {L::french, S::formal, "Monsieur/Madame …", "Monsieur {nachname}", "Madame {nachname}",
         "Bonjour {vorname} {nachname}"},
        {L::french, S::formal, "Cher/Chère …", "Cher Monsieur {nachname}",
         "Chère Madame {nachname}", "Bonjour {vorname} {nachname}"},
        {L::french, S::casual, "Salut …", "Salut {vorname}", "Salut {vorname}",
         "Salut {vorname}"},
        {L::french, S::casual, "Bonjour …", "Bonjour {vorname}", "Bonjour {vorname}",
         "Bonjour {vorname}"},
    };
    // A row lost from the table stops the test here instead of silently narrowing it.
    ASSERT_EQ(std::size(rows), 20u);
    show();
    // The menus as the layout lists them, in order.
    QStringList listed;
    // The layout nests languages, then styles, then preset names. Flattened in that order it must
    // match the table, so the order of the rows above matters.
    for (const QVariant& language : tab->salutationLayout()) {
        for (const QVariant& style : language.toMap().value("styles").toList()) {
            listed += style.toMap().value("presets").toStringList();
        }
    }
    QStringList expected;
    for (const Row& row : rows) expected.append(QString::fromUtf8(row.name));
    EXPECT_EQ(listed, expected);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The preset's place in its own menu.
        int index = 0;
        // Counts the earlier rows with the same language and style. "Liebe/r …" has two German
        // formal rows before it and gets index 2, while "Hallo …" begins a new menu at 0.
        for (const Row& other : rows) {
            if (&other == &row) break;
            if (other.language == row.language && other.style == row.style) ++index;
        }
        // Start from forms that differ from every preset.
        SalutationForms scrambled(SalutationForms::defaults());
        // Overwrites the values but keeps the keys, so the table remains complete and an untouched
        // form still reads "x".
        for (auto it = scrambled.templates.begin(); it != scrambled.templates.end(); ++it) {
            *it = QStringLiteral("x");
        }
        // Stored before show(), so the tab loads the dummy forms; the write is cleared from the
        // record afterwards.
        store.setSalutationForms(scrambled);
        show();
        backend.writes.clear();
        tab->applyPreset(index, i(row.language), i(row.style));
        // The three genders are stored together: setting them one at a time would be recorded as
        // three writes.
        EXPECT_EQ(backend.writes, QStringList{kFormsKey}) << "one write";
        EXPECT_EQ(storedForm(row.language, row.style, G::male), QString::fromUtf8(row.male));
        EXPECT_EQ(storedForm(row.language, row.style, G::female), QString::fromUtf8(row.female));
        EXPECT_EQ(storedForm(row.language, row.style, G::neutral), QString::fromUtf8(row.neutral));
        EXPECT_EQ(tab->form(i(row.language), i(row.style), i(G::female)),
                  QString::fromUtf8(row.female));
        // The other style of the language is untouched.
        const S other = row.style == S::formal ? S::casual : S::formal;
        EXPECT_EQ(storedForm(row.language, other, G::male), QStringLiteral("x"));
        // Four languages times two styles times three genders make 24, so applying a preset
        // neither drops nor adds keys.
        EXPECT_EQ(store.salutationForms().templates.size(), 24);
    }
}

TEST_F(PlaceholderSettingsControllerTest, ChoosingLiebeUnderGermanFormalChangesTheSampleLine) {
    show();
    // Index 2 is the third entry of the German formal menu.
    tab->applyPreset(2, i(L::german), i(S::formal));
    EXPECT_EQ(tab->sample(i(L::german), i(S::formal)), QStringLiteral("Liebe Frau Schmidt"));
    EXPECT_EQ(storedForm(L::german, S::formal, G::male), QStringLiteral("Lieber Herr {nachname}"));
    // Out of range: nothing is written.
    backend.writes.clear();
    // German formal has presets 0 to 2, so 3 is just past the end; 7 is no language and 2 is no
    // style. Each of the three calls must be ignored.
    tab->applyPreset(3, i(L::german), i(S::formal));
    tab->applyPreset(0, 7, i(S::formal));
    tab->setForm(QStringLiteral("x"), i(L::german), 2, i(G::male));
    EXPECT_EQ(backend.writes, QStringList());
}

// The tab writes its whole table, not just the edited form. The French form checked at the end was
// never touched and is stored with its built-in text.
TEST_F(PlaceholderSettingsControllerTest, TheFirstEditWithNothingStoredStoresAllTwentyFourForms) {
    show();
    tab->setForm(QStringLiteral("Hoi {vorname}"), i(L::german), i(S::casual), i(G::male));
    const SalutationForms stored = store.salutationForms();
    EXPECT_EQ(stored.templates.size(), 24);
    EXPECT_EQ(storedForm(L::german, S::casual, G::male), QStringLiteral("Hoi {vorname}"));
    EXPECT_EQ(storedForm(L::french, S::formal, G::female), QStringLiteral("Bonjour Madame {nachname}"));
}

TEST_F(PlaceholderSettingsControllerTest, EveryKeystrokeInAFormWritesTheWholeTable) {
    show();
    const QString typed = QStringLiteral("Moin {vorname}");
    for (qsizetype n = 1; n <= typed.size(); ++n) {
        // The female form is edited because it is the one the sample line shows.
        tab->setForm(typed.left(n), i(L::german), i(S::casual), i(G::female));
        EXPECT_EQ(storedForm(L::german, S::casual, G::female), typed.left(n));
        EXPECT_EQ(store.salutationForms().templates.size(), 24);
    }
    // One write per keystroke, fourteen for this text, with no extra write at the end.
    EXPECT_EQ(backend.writesOf(kFormsKey), typed.size());
    EXPECT_EQ(tab->sample(i(L::german), i(S::casual)), QStringLiteral("Moin Anna"));
}

// An empty form is a choice of its own and differs from a missing one, so it must not fall back to
// the built-in text.
TEST_F(PlaceholderSettingsControllerTest, AnEmptiedFormStaysEmpty) {
    show();
    tab->setForm(QString(), i(L::german), i(S::formal), i(G::female));
    EXPECT_EQ(storedForm(L::german, S::formal, G::female), QString());
    EXPECT_EQ(tab->form(i(L::german), i(S::formal), i(G::female)), QString());
    EXPECT_EQ(tab->sample(i(L::german), i(S::formal)), QString());
    // Shown again, the field is still empty; the built-in form does not come back.
    show();
    EXPECT_EQ(tab->form(i(L::german), i(S::formal), i(G::female)), QString());
    // The lookup used outside the tab has to respect the empty form as well, not just the field in
    // the tab.
    EXPECT_EQ(SalutationForms::templateFor(L::german, S::formal, G::female, store.salutationForms()),
              QString());
}

// Reset replaces the table instead of merging into it: the comparison with the defaults would fail
// if the unknown "klingon" key survived.
TEST_F(PlaceholderSettingsControllerTest, ResetStoresAllTwentyFourBuiltInFormsAndShowsThem) {
    SalutationForms edited;
    edited.templates.insert(SalutationForms::key(L::german, S::formal, G::female), QString());
    edited.templates.insert(QStringLiteral("klingon.formal.male"), QStringLiteral("nuqneH"));
    store.setSalutationForms(edited);
    show();
    // Confirms that the emptied form was really loaded, so the text found after the reset comes
    // from the reset.
    EXPECT_EQ(tab->form(i(L::german), i(S::formal), i(G::female)), QString());
    backend.writes.clear();
    tab->resetForms();
    EXPECT_EQ(backend.writes, QStringList{kFormsKey});
    EXPECT_EQ(store.salutationForms().templates, SalutationForms::defaults());
    EXPECT_EQ(tab->form(i(L::german), i(S::formal), i(G::female)),
              QStringLiteral("Sehr geehrte Frau {nachname}"));
}

TEST_F(PlaceholderSettingsControllerTest, AnUndecodableStoredTableReadsAsTheBuiltIns) {
    // The JSON itself is valid, but "templates" holds a list where a table of texts is needed.
    backend.setValue(kFormsKey, QByteArray("{\"templates\": [1, 2]}"));
    show();
    EXPECT_EQ(tab->forms().templates, SalutationForms::defaults());
    // Falling back to the built-in forms happens in memory only; loading must not overwrite what
    // it could not read.
    EXPECT_EQ(backend.value(kFormsKey), QVariant(QByteArray("{\"templates\": [1, 2]}")))
        << "left as it is until the user edits";
}

TEST_F(PlaceholderSettingsControllerTest, TheSwitchStoresAtOnceAndShowsOnWhenShownAgain) {
    show();
    EXPECT_FALSE(tab->salutationAutoInsert());
    tab->setSalutationAutoInsert(true);
    EXPECT_EQ(backend.value(QString(SettingsStore::kSalutationAutoInsert)), QVariant(true));
    // A new controller has no memory of the switch, so the value it shows must have been read from
    // the store.
    show();
    EXPECT_TRUE(tab->salutationAutoInsert());
    tab->setSalutationAutoInsert(false);
    // Switching off stores an explicit false rather than removing the key.
    EXPECT_EQ(backend.value(QString(SettingsStore::kSalutationAutoInsert)), QVariant(false));
}

TEST_F(PlaceholderSettingsControllerTest, GroupsOpenAndCloseWithoutWriting) {
    show();
    tab->setExpanded(i(L::english), true);
    EXPECT_TRUE(tab->isExpanded(i(L::english)));
    tab->setExpanded(i(L::english), false);
    EXPECT_FALSE(tab->isExpanded(i(L::english)));
    // 9 is no language. The call must neither open anything nor be remembered, so asking for it
    // afterwards gives false.
    tab->setExpanded(9, true);
    EXPECT_FALSE(tab->isExpanded(9));
    EXPECT_EQ(backend.writes, QStringList());
}

// The labels follow the tab's language, not the language of the forms: the German group is called
// "Deutsch" or "German".
TEST_F(PlaceholderSettingsControllerTest, TheLabelsOfTheSectionInBothLanguages) {
    struct Row {
        AppLanguage language;
        QStringList languages;
        QStringList styles;
        QStringList genders;
    } const rows[] = {
        {AppLanguage::german,
         {"Deutsch", "Englisch", "Italienisch", "Französisch"},
         {"Formell", "Locker"},
         {"Herr", "Frau", "Neutral"}},
        {AppLanguage::english,
         {"German", "English", "Italian", "French"},
         {"Formal", "Casual"},
         {"Mr.", "Ms.", "Neutral"}},
    };
    // One tab serves both rows, so setLanguage() alone has to renew the labels without another
    // load.
    show();
    for (const Row& row : rows) {
        tab->setLanguage(row.language);
        QStringList languages;
        const QVariantList layout = tab->salutationLayout();
        for (const QVariant& language : layout) languages.append(language.toMap().value("name").toString());
        EXPECT_EQ(languages, row.languages);
        QStringList styles;
        // The style labels are read from the first language only, as a sample for the others.
        for (const QVariant& style : layout[0].toMap().value("styles").toList()) {
            styles.append(style.toMap().value("label").toString());
        }
        EXPECT_EQ(styles, row.styles);
        QStringList genders;
        // The gender labels are taken from the first style of the first language, in the order
        // male, female, neutral.
        for (const QVariant& gender :
             layout[0].toMap().value("styles").toList()[0].toMap().value("genders").toList()) {
            genders.append(gender.toMap().value("label").toString());
        }
        EXPECT_EQ(genders, row.genders);
    }
}

}  // namespace
