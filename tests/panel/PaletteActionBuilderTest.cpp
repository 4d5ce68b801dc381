// The command palette's rows for the item the panel acts on, built over the composition root
// with fakes: which rows a text offers and in what order, what the switches take away, what
// performing a row answers, and the clean-up of expired clips with a failing store.
#include <FakeEnvironmentTest.h>
#include <QtApplicationEnvironment.h>
#include <StoreFaults.h>

#include <PaletteActionBuilder.h>

#include <AIProviderKind.h>
#include <AIService.h>
#include <AITextAction.h>
#include <CaptureMode.h>
#include <ClipStore.h>
#include <PaletteVocabulary.h>
#include <SettingsStore.h>
#include <TranslationLanguage.h>
#include <neighbours/HeadlessLibraryController.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>

// GoogleTest finds PrintTo by argument-dependent lookup, which searches the namespace of the
// argument's type. That is why these two overloads stand in the global namespace and not in the
// unnamed one below: moved there, they would no longer be found and failures would print in the
// default form.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }
inline void PrintTo(const PaletteAction::Result& result, std::ostream* out) {
    // Indexed by the numeric value of the kind, so the order of the names must match the
    // enumerators. A new kind needs an entry here, or printing it reads past the end of the array.
    static const char* const kKinds[] = {"pasteText", "draft", "done"};
    *out << kKinds[static_cast<int>(result.kind)] << "(\"" << result.text.toStdString() << "\""
         << (result.toast ? ", toast \"" + result.toast->toStdString() + "\"" : std::string())
         << (result.failed ? ", failed" : "") << ")";
}

namespace {

// Registered during static initialisation, so it is in place before the first test runs.
// GoogleTest takes ownership of the environment and deletes it; the pointer exists only to have
// something to initialise and must not be deleted here.
[[maybe_unused]] const ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(
        new QtApplicationEnvironment<QCoreApplication>("tavrin-palette-builder-test"));

using Result = PaletteAction::Result;
using Kind = PaletteAction::Result::Kind;

// "id", or "id[child,child]" for a submenu parent.
QStringList shape(const std::vector<PaletteAction>& rows) {
    QStringList ids;
    for (const PaletteAction& row : rows) {
        QString entry = row.id;
        // Tests whether a child list is present, not whether it has entries: a parent left with an
        // empty list would show as "id[]" and so be visible in a comparison.
        if (row.children) {
            QStringList children;
            // Goes one level down and no further. A parent "outer" holding "inner", which in turn
            // holds "deep", gives "outer[inner]".
            for (const PaletteAction& child : *row.children) children.append(child.id);
            entry += u'[' + children.join(u',') + u']';
        }
        ids.append(entry);
    }
    return ids;
}

// Searches depth first and takes a parent before its children, so with duplicate ids the earlier
// row in reading order wins. The result points into the given list: keep that list in a variable
// while the row is used. Passing a temporary is fine only for a null check within the same
// expression.
const PaletteAction* findRow(const std::vector<PaletteAction>& rows, const QString& id) {
    for (const PaletteAction& row : rows) {
        if (row.id == id) return &row;
        if (row.children) {
            if (const PaletteAction* child = findRow(*row.children, id)) return child;
        }
    }
    return nullptr;
}

// Records what the callbacks handed to the builder were called with, so a test can tell that a row
// reached its opener, how often and with which text.
struct Calls {
    int saveToBoard = 0;
    int newSnippet = 0;
    QStringList aiTasks;  // "title|instruction|source"
    QStringList replies;
};

// Builds the rows over a real AppEnvironment made from fake parts. The settings, the capture mode
// and the AI provider are changed through env; rows come from build() or buildText(), and their
// effects show in calls, in library or in env itself.
class PaletteActionBuilderTest : public FakeEnvironmentTest {
protected:
    // Not owned: the factory in SetUp gives the controller away as a unique_ptr and keeps just
    // this address. It is null until the environment has asked for the controller, so check it
    // before use.
    HeadlessLibraryController* library = nullptr;
    Calls calls;
    // Read on every build and not stored in the rows, so a test can switch it between two builds.
    // Rows built earlier do not change.
    bool boardShown = false;

    void SetUp() override {
        // The standard backend is a global pointer to a member of this fixture. It is set before
        // the environment is made, so code that goes through the standard backend during
        // construction already reaches the fake.
        SettingsBackend::setStandard(&settingsBackend);
        AppEnvironmentParts p = fakeParts();
        p.writeDiagnostic = [](const QString&) {};
        p.makeLibraryController = [this](AppEnvironment&) {
            auto made = std::make_unique<HeadlessLibraryController>();
            // The address has to be taken before the return, because the return moves the
            // unique_ptr out of this function.
            library = made.get();
            return made;
        };
        env = std::make_unique<AppEnvironment>(std::move(p));
        // The AI rows depend on the provider: with it off none of them is offered, as the
        // providerOff case checks. The tests therefore start with a provider switched on.
        env->aiService().setProvider(AIProviderKind::cloud);
    }
    void TearDown() override {
        // The environment goes first, while the backend it may still use is in place. Then the
        // global pointer is cleared, because the backend it names dies with this fixture and the
        // next test makes its own.
        env.reset();
        SettingsBackend::setStandard(nullptr);
    }

    std::vector<PaletteAction> build(const std::optional<DisplayItem>& target) {
        PaletteActionBuilder::NewSnippet newSnippet;
        // Left empty when no board is shown, and the builder then leaves out the "new-snippet"
        // row. The presence of the callback is the switch; there is no separate flag.
        if (boardShown) newSnippet = [this] { ++calls.newSnippet; };
        // The callbacks capture the fixture and the environment is passed by reference, so the
        // returned rows may be run only while the test is alive and before TearDown.
        return PaletteActionBuilder::buildPaletteActions(
            target, *env, [this] { ++calls.saveToBoard; }, newSnippet,
            [this](const QString& title, const QString& instruction, const QString& source) {
                // Joined into one string so that a single comparison covers title, instruction and
                // source. A source that itself contains a bar would make the parts ambiguous; the
                // tests use plain words.
                calls.aiTasks.append(title + u'|' + instruction + u'|' + source);
            },
            [this](const QString& source) { calls.replies.append(source); });
    }
    std::vector<PaletteAction> buildText(const QString& text) {
        return build(DisplayItem::historyRow(textClip(text, now())));
    }
    static DisplayItem imageRow() {
        ClipItem image;
        image.kind = ClipItemKind::image;
        image.imageData = QByteArray("png");
        image.byteSize = 3;
        return DisplayItem::historyRow(image);
    }
};

// --- Which rows are offered ----------------------------------------------------------------

TEST_F(PaletteActionBuilderTest, AnItemWithoutTextOffersOnlyTheFixedRows) {
    // The mode submenu leaves out the mode that is set, so two of the three modes appear.
    // "mode-ein" is missing because capture is on at the start.
    EXPECT_EQ(shape(build(imageRow())),
              QStringList({"save-board", "mode-parent[mode-vergesslich,mode-aus]", "open-library",
                           "clear-expired"}));
    // Stays set for the rest of the test, so the build without a target below also offers
    // "new-snippet". What that build loses against this one is "save-board", which needs an item.
    boardShown = true;
    EXPECT_EQ(shape(build(imageRow())),
              QStringList({"save-board", "mode-parent[mode-vergesslich,mode-aus]", "new-snippet",
                           "open-library", "clear-expired"}));
    // Nothing selected: no row acts on an item.
    EXPECT_EQ(shape(build(std::nullopt)),
              QStringList({"mode-parent[mode-vergesslich,mode-aus]", "new-snippet",
                           "open-library", "clear-expired"}));
}

TEST_F(PaletteActionBuilderTest, APlainWordOffersTheAIRowsTextRowsAndFixedRowsInOrder) {
    // Pins the whole list, including what a plain word does not bring: no line rows for a single
    // line, no "url-encode" because percent-encoding leaves "hallo" as it is, and no
    // "ai-translate-recent" because no language has been used yet.
    EXPECT_EQ(shape(buildText(QStringLiteral("hallo"))),
              QStringList({"ai-reply", "ai-improve", "ai-shorten", "ai-summarize", "ai-subject",
                           "ai-todos",
                           "ai-translate[ai-translate-german,ai-translate-english,"
                           "ai-translate-french,ai-translate-italian,ai-translate-spanish]",
                           "tidy",
                           "case-parent[case-uppercased,case-lowercased,case-titleCase,"
                           "case-sentenceCase,case-singleLine,case-trimmed]",
                           "encode-parent[base64-encode]", "save-board",
                           "mode-parent[mode-vergesslich,mode-aus]", "open-library",
                           "clear-expired"}));
}

// One case of the table: the text acted on, what the test sets first, ids that must be offered
// ("id[children]" for a parent, compared with its children) and ids that must not.
struct OfferCase {
    // Becomes the last part of the test's name, so it must be unique within the table and consist
    // of letters, digits and underscores.
    const char* name;
    QString text;
    // Runs against the fresh environment before the rows are built. The cases that need nothing
    // pass nullptr, which makes an empty function that the test skips.
    std::function<void(AppEnvironment&)> setup;
    QStringList offered;
    QStringList absent;
};

class PaletteOfferTest : public PaletteActionBuilderTest,
                         public ::testing::WithParamInterface<OfferCase> {};

TEST_P(PaletteOfferTest, OffersTheRowsOfItsCase) {
    const OfferCase& c = GetParam();
    // Has to come before buildText: the builder reads switches, mode, provider and last language
    // when it builds, and a later change would not reach the rows.
    if (c.setup) c.setup(*env);
    const QStringList rows = shape(buildText(c.text));
    // Holds parent ids and child ids side by side. "encode-parent[url-encode,base64-encode]" gives
    // "encode-parent", then the part after the bracket loses its closing bracket and is split into
    // "url-encode" and "base64-encode".
    QStringList flat;
    for (const QString& row : rows) {
        flat.append(row.section(u'[', 0, 0));
        if (row.contains(u'[')) flat.append(row.section(u'[', 1).chopped(1).split(u','));
    }
    for (const QString& id : c.offered) {
        // An id with a bracket is compared as a whole entry, so the children must match exactly
        // and in order. A bare id needs to appear somewhere, at the top or in a submenu.
        if (id.contains(u'[')) {
            EXPECT_TRUE(rows.contains(id)) << id.toStdString() << " in " << rows.join(' ').toStdString();
        } else {
            EXPECT_TRUE(flat.contains(id)) << id.toStdString() << " in " << rows.join(' ').toStdString();
        }
    }
    for (const QString& id : c.absent) {
        // Checked against the flat list, so an id hidden inside a submenu counts as offered too.
        EXPECT_FALSE(flat.contains(id)) << id.toStdString() << " in " << rows.join(' ').toStdString();
    }
}

const QStringList kLineRows = {"lines-sort", "lines-unique", "lines-bullets", "lines-csv"};
const QStringList kAIRows = {"ai-reply", "ai-improve", "ai-shorten", "ai-summarize", "ai-subject",
                             "ai-todos", "ai-translate", "ai-translate-recent"};

void providerOff(AppEnvironment& env) {
    env.aiService().setProvider(AIProviderKind::off);
}

void disable(AppEnvironment& env, std::initializer_list<const char*> keys) {
    // A set, so a key named twice counts once. The keys are usage keys: "ai-translate-english"
    // also takes away the recent-translation row for English.
    QSet<QString> set;
    for (const char* key : keys) set.insert(QString::fromUtf8(key));
    env.settings().setDisabledActionIDs(set);
}

// The line rows need two lines that are not blank. Unicode spaces count as blank, and U+2028
// breaks a line just as "\r\n" does. The encoding rows stop above 500 characters as a reader
// counts them: "e" with a combining accent, 500 times, is 1000 UTF-16 units and still passes,
// while 501 times U+00E4 does not. "url-encode" additionally needs a text that encoding changes,
// so 500 times "a" offers Base64 alone. The last case separates an empty text, which still offers
// text rows, from an item without text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaletteOfferTest,
    ::testing::Values(
        OfferCase{"twoNonEmptyLinesAmongBlankOnes", "alpha\n\n   \n\tbeta\n", nullptr, kLineRows,
                  {}},
        OfferCase{"oneNonEmptyLineAmongBlankOnes", "\n  alpha  \n\n \n", nullptr, {}, kLineRows},
        OfferCase{"otherLineBreaksAndAnEmojiLine", QStringLiteral("\U0001F600\r\n \t\u2028x"), nullptr,
                  kLineRows, {}},
        OfferCase{"spaceSeparatorsOnlyAroundOneLine", QStringLiteral("\u00A0\u2003\nx\n\t\u3000"),
                  nullptr, {}, kLineRows},
        OfferCase{"colourAmongWhiteSpace", QStringLiteral("  #fff \n"), nullptr,
                  {"color-rgb", "color-hex", "color-hsl"}, kLineRows},
        OfferCase{"fiveHundredCharactersEncodingChangesThem", QString(500, QChar(0xE4)), nullptr,
                  {"encode-parent[url-encode,base64-encode]"}, {}},
        OfferCase{"fiveHundredCharactersEncodingLeavesThem", QString(500, u'a'), nullptr,
                  {"encode-parent[base64-encode]"}, {"url-encode"}},
        OfferCase{"fiveHundredCombinedCharacters", QStringLiteral("e\u0301").repeated(500), nullptr,
                  {"encode-parent[url-encode,base64-encode]"}, {}},
        OfferCase{"fiveHundredAndOneCharacters", QString(501, QChar(0xE4)), nullptr, {},
                  {"encode-parent", "url-encode", "base64-encode"}},
        OfferCase{"bothEncodingsSwitchedOff", QStringLiteral("ä b"),
                  [](AppEnvironment& e) { disable(e, {"url-encode", "base64-encode"}); },
                  {"tidy"}, {"encode-parent", "url-encode", "base64-encode"}},
        OfferCase{"oneEncodingSwitchedOff", QStringLiteral("ä b"),
                  [](AppEnvironment& e) { disable(e, {"base64-encode"}); },
                  {"encode-parent[url-encode]"}, {"base64-encode"}},
        OfferCase{"providerOff", "alpha\nbeta", providerOff, {"lines-sort", "tidy"}, kAIRows},
        OfferCase{"recentTranslation", "hallo",
                  [](AppEnvironment& e) {
                      // The recent row is an extra shortcut: English stays in the submenu as well,
                      // which keeps its five languages.
                      e.settings().setLastTranslationLanguageRaw(QStringLiteral("english"));
                  },
                  {"ai-translate-recent",
                   "ai-translate[ai-translate-german,ai-translate-english,ai-translate-french,"
                   "ai-translate-italian,ai-translate-spanish]"},
                  {}},
        OfferCase{"recentTranslationSwitchedOff", "hallo",
                  [](AppEnvironment& e) {
                      e.settings().setLastTranslationLanguageRaw(QStringLiteral("english"));
                      // One key removes two rows, the submenu entry and the shortcut above it,
                      // because the shortcut is switched under the key of its language and not
                      // under its own id.
                      disable(e, {"ai-translate-english"});
                  },
                  {"ai-translate[ai-translate-german,ai-translate-french,ai-translate-italian,"
                   "ai-translate-spanish]"},
                  {"ai-translate-recent", "ai-translate-english"}},
        OfferCase{"unknownLastLanguage", "hallo",
                  [](AppEnvironment& e) {
                      // A stored value that matches no language drops the shortcut without
                      // touching the submenu, so an unreadable setting does not cost the user the
                      // translation rows.
                      e.settings().setLastTranslationLanguageRaw(QStringLiteral("klingon"));
                  },
                  {"ai-translate"}, {"ai-translate-recent"}},
        OfferCase{"allLanguagesSwitchedOff", "hallo",
                  [](AppEnvironment& e) {
                      // With each language off the submenu would be empty, so its parent goes too.
                      // The other AI rows are unaffected.
                      disable(e, {"ai-translate-german", "ai-translate-english",
                                 "ai-translate-french", "ai-translate-italian",
                                 "ai-translate-spanish"});
                  },
                  {"ai-reply", "ai-todos"}, {"ai-translate"}},
        OfferCase{"parentSwitchIsNoSwitch", "hallo",
                  [](AppEnvironment& e) { disable(e, {"case-uppercased", "tidy"}); },
                  {"case-parent[case-lowercased,case-titleCase,case-sentenceCase,"
                   "case-singleLine,case-trimmed]"},
                  {"tidy", "case-uppercased"}},
        OfferCase{"modeOff", "hallo",
                  [](AppEnvironment& e) { e.setCaptureMode(CaptureMode::off); },
                  {"mode-parent[mode-ein,mode-vergesslich]"}, {"mode-aus"}},
        OfferCase{"calculationAndColour", "2+3", nullptr, {"calc-result"}, {"color-rgb"}},
        OfferCase{"colour", "#ff8000", nullptr, {"color-rgb", "color-hex", "color-hsl"},
                  {"calc-result"}},
        OfferCase{"json", "{\"a\": [1, 2]}", nullptr, {"json-format", "json-minify"}, {}},
        OfferCase{"trackingLink", "https://example.org/?utm_source=x&id=3", nullptr,
                  {"clean-link"}, {"url-decode"}},
        OfferCase{"emails", "Bitte an anna@example.org und Ben@Example.ORG, cc anna@example.org",
                  nullptr, {"extract-emails"}, {"extract-links"}},
        OfferCase{"timestamp", "1710239400", nullptr, {"timestamp-date"}, {"date-timestamp"}},
        OfferCase{"emptyTextIsAText", "", nullptr, {"tidy", "case-parent"}, kLineRows}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

TEST_F(PaletteActionBuilderTest, TitlesCarryWhatTheRowComputed) {
    // Three addresses stand in the text, but one is there twice, so the title counts 2: it gives
    // the number of different addresses, which is what the row extracts.
    const auto rows = buildText(
        QStringLiteral("Bitte an anna@example.org und Ben@Example.ORG, cc anna@example.org"));
    const PaletteAction* emails = findRow(rows, QStringLiteral("extract-emails"));
    ASSERT_TRUE(emails);
    EXPECT_EQ(emails->title, QStringLiteral("E-Mail-Adressen extrahieren (2)"));

    const auto calc = buildText(QStringLiteral("7/2"));
    ASSERT_TRUE(findRow(calc, QStringLiteral("calc-result")));
    // Compares the title only up to the whole number of 3.5, so this check does not depend on how
    // the decimal separator is written.
    EXPECT_TRUE(findRow(calc, QStringLiteral("calc-result"))->title.startsWith(
        QStringLiteral("Ergebnis einfügen: 3")));

    // The hex pairs read FF = 255, 80 = 128 and 00 = 0, which are the numbers expected in the rgb
    // title.
    const auto colour = buildText(QStringLiteral("#FF8000"));
    ASSERT_TRUE(findRow(colour, QStringLiteral("color-rgb")));
    EXPECT_EQ(findRow(colour, QStringLiteral("color-rgb"))->title,
              QStringLiteral("Als rgb(255, 128, 0) einfügen"));
    EXPECT_EQ(findRow(colour, QStringLiteral("color-hex"))->title,
              QStringLiteral("Als #FF8000 einfügen"));

    const auto word = buildText(QStringLiteral("hallo"));
    EXPECT_EQ(findRow(word, QStringLiteral("case-uppercased"))->title,
              QStringLiteral("Einfügen als: GROSSBUCHSTABEN"));
    EXPECT_EQ(findRow(word, QStringLiteral("ai-translate-french"))->title,
              QStringLiteral("Übersetzen: Französisch"));
    EXPECT_EQ(findRow(word, QStringLiteral("ai-improve"))->title,
              AITextActions::title(AITextAction::improve));
    EXPECT_EQ(findRow(word, QStringLiteral("mode-aus"))->title, QStringLiteral("Modus: Aus"));
    // Walks the top-level rows, parents included; the children in the submenus are not visited.
    for (const PaletteAction& row : word) {
        EXPECT_FALSE(row.symbol.isEmpty()) << row.id.toStdString();
        EXPECT_FALSE(row.title.isEmpty()) << row.id.toStdString();
    }
}

TEST_F(PaletteActionBuilderTest, TheRecentTranslationCountsUnderItsLanguage) {
    // Set directly instead of running a translation first, so the build below sees a last language
    // while calls is still empty.
    env->settings().setLastTranslationLanguageRaw(QStringLiteral("english"));
    const auto rows = buildText(QStringLiteral("hallo"));
    const QStringList ids = shape(rows);
    // Right after the five text actions, before the submenu.
    EXPECT_EQ(ids.indexOf(QStringLiteral("ai-translate-recent")),
              ids.indexOf(QStringLiteral("ai-todos")) + 1);
    const PaletteAction* recent = findRow(rows, QStringLiteral("ai-translate-recent"));
    ASSERT_TRUE(recent);
    EXPECT_EQ(recent->title, QStringLiteral("Übersetzen: Englisch"));
    // The key is the usage id where there is one, not the row's own id. Shortcut and submenu entry
    // therefore share one key, and usage and switches treat them as the same action.
    EXPECT_EQ(recent->key(), QStringLiteral("ai-translate-english"));
    EXPECT_EQ(recent->usageID, std::optional<QString>(QStringLiteral("ai-translate-english")));
    EXPECT_EQ(findRow(rows, QStringLiteral("ai-translate-english"))->key(),
              QStringLiteral("ai-translate-english"));

    // No result means that there is nothing to paste or show: the row has handed its work to the
    // opener, and the recorded call below is the evidence.
    EXPECT_EQ(recent->run(), std::nullopt);
    ASSERT_EQ(calls.aiTasks.size(), 1);
    EXPECT_EQ(calls.aiTasks[0], QStringLiteral("Übersetzung (Englisch)|") +
                                    TranslationLanguages::instruction(TranslationLanguage::english) +
                                    QStringLiteral("|hallo"));
}

// --- What performing gives -----------------------------------------------------------------

struct PerformCase {
    const char* name;
    QString text;
    QString id;
    // Holds a value in each case of this table. An empty one is what rows answer that open
    // something else; those are tested separately below.
    std::optional<Result> result;
};

class PalettePerformTest : public PaletteActionBuilderTest,
                           public ::testing::WithParamInterface<PerformCase> {};

TEST_P(PalettePerformTest, AnswersTheResultOfItsCase) {
    const PerformCase& c = GetParam();
    const auto rows = buildText(c.text);
    const PaletteAction* row = findRow(rows, c.id);
    // Must stop the test on a missing row, since the next lines dereference the pointer.
    ASSERT_TRUE(row) << c.id.toStdString();
    // Guards against an id that names a submenu parent: running a parent gives no result, and the
    // comparison below would then fail for a misleading reason.
    EXPECT_FALSE(row->hasChildren());
    EXPECT_EQ(row->run(), c.result);
}

// Sorting goes by code point: U+FF21 comes before U+1F600, although the emoji's first UTF-16 unit,
// D83D, is the smaller number, so a plain QString comparison would swap them. Removing duplicates
// ignores case and keeps the first spelling, here "Apfel". In the comma list a field with a comma
// or a quote is quoted and its inner quotes are doubled. Base64 works on UTF-8: the four letters
// of "grüß" are six bytes and give eight characters without padding.
INSTANTIATE_TEST_SUITE_P(
    Cases, PalettePerformTest,
    ::testing::Values(
        PerformCase{"csvQuotesCommasAndQuotes", "a\nb,c\nsay \"hi\"", "lines-csv",
                    Result::pasteText(QStringLiteral("a, \"b,c\", \"say \"\"hi\"\"\""))},
        PerformCase{"sortIsCaseSensitiveAndKeepsEqualLines", "b\n\na\nB\nb\n\xF0\x9F\x98\x80\n\xEF\xBC\xA1",
                    "lines-sort",
                    Result::draft(QStringLiteral("B\na\nb\nb\n\uFF21\n\U0001F600"))},
        PerformCase{"uniqueLines", "Apfel\napfel\nBirne", "lines-unique",
                    Result::draft(QStringLiteral("Apfel\nBirne"))},
        PerformCase{"bullets", "eins\n\nzwei", "lines-bullets",
                    Result::draft(QStringLiteral("• eins\n• zwei"))},
        PerformCase{"base64OfTheUtf8Bytes", "grüß", "base64-encode",
                    Result::pasteText(QStringLiteral("Z3LDvMOf"))},
        PerformCase{"urlEncode", "a b/ä", "url-encode",
                    Result::pasteText(QStringLiteral("a%20b/%C3%A4"))},
        PerformCase{"urlDecode", "a%20b", "url-decode", Result::pasteText(QStringLiteral("a b"))},
        PerformCase{"base64DecodeIsADraft", "aGFsbG8gd2VsdA==", "base64-decode",
                    Result::draft(QStringLiteral("hallo welt"))},
        PerformCase{"cleanLink", "https://example.org/?utm_source=x&id=3", "clean-link",
                    Result::pasteText(QStringLiteral("https://example.org/?id=3"))},
        PerformCase{"calculation", "2+3", "calc-result", Result::pasteText(QStringLiteral("5"))},
        PerformCase{"jsonFormatSortsKeysAndKeepsSlashes", "{\"b\":1,\"a\":\"x/y\"}", "json-format",
                    Result::draft(QStringLiteral("{\n  \"a\" : \"x/y\",\n  \"b\" : 1\n}"))},
        PerformCase{"jsonMinifyKeepsOrderAndSlashes", "{ \"b\" : 1, \"a\" : \"x/y\" }",
                    "json-minify", Result::pasteText(QStringLiteral("{\"b\":1,\"a\":\"x/y\"}"))},
        PerformCase{"colourAsHex", "rgb(255, 128, 0)", "color-hex",
                    Result::pasteText(QStringLiteral("#FF8000"))},
        PerformCase{"colourAsHsl", "#ff0000", "color-hsl",
                    Result::pasteText(QStringLiteral("hsl(0, 100%, 50%)"))},
        PerformCase{"tidyIsADraft", "  a   b  \n\n\n\nc ", "tidy",
                    Result::draft(QStringLiteral("a b\n\nc"))},
        PerformCase{"caseUpper", "straße", "case-uppercased",
                    Result::pasteText(QStringLiteral("STRASSE"))},
        PerformCase{"caseSingleLine", "a\n b", "case-singleLine",
                    Result::pasteText(QStringLiteral("a b"))},
        PerformCase{"extractedEmailsAreADraft", "an a@example.org und b@example.org bitte",
                    "extract-emails",
                    Result::draft(QStringLiteral("a@example.org\nb@example.org"))}),
    [](const ::testing::TestParamInfo<PerformCase>& info) { return std::string(info.param.name); });

TEST_F(PaletteActionBuilderTest, TheAIAndHostRowsCallTheirOpeners) {
    // Before the build, because "new-snippet" exists only in rows built while the board is shown.
    boardShown = true;
    const auto rows = buildText(QStringLiteral("Quelle"));
    // The reply row has an opener of its own, which gets just the source text; it leaves
    // calls.aiTasks empty for the exact comparison that follows.
    EXPECT_EQ(findRow(rows, QStringLiteral("ai-reply"))->run(), std::nullopt);
    EXPECT_EQ(calls.replies, QStringList({"Quelle"}));
    EXPECT_EQ(findRow(rows, QStringLiteral("ai-shorten"))->run(), std::nullopt);
    EXPECT_EQ(calls.aiTasks,
              QStringList({AITextActions::title(AITextAction::shorten) + u'|' +
                           AITextActions::instruction(AITextAction::shorten) + QStringLiteral("|Quelle")}));
    EXPECT_EQ(findRow(rows, QStringLiteral("ai-translate-italian"))->run(), std::nullopt);
    // Running a language row also stores that language. This is what makes the shortcut appear in
    // the build at the end of this test.
    EXPECT_EQ(env->settings().lastTranslationLanguageRaw(),
              std::optional<QString>(QStringLiteral("italian")));
    EXPECT_TRUE(calls.aiTasks.last().startsWith(QStringLiteral("Übersetzung (Italienisch)|")));
    EXPECT_EQ(findRow(rows, QStringLiteral("save-board"))->run(), std::nullopt);
    EXPECT_EQ(calls.saveToBoard, 1);
    EXPECT_EQ(findRow(rows, QStringLiteral("new-snippet"))->run(), std::nullopt);
    EXPECT_EQ(calls.newSnippet, 1);
    // Parents open their submenu and are never performed.
    EXPECT_EQ(findRow(rows, QStringLiteral("case-parent"))->run(), std::nullopt);

    EXPECT_EQ(findRow(rows, QStringLiteral("open-library"))->run(), Result::done());
    // The controller is made by the factory in SetUp, so a null pointer here would mean that the
    // row never reached it.
    ASSERT_TRUE(library);
    EXPECT_EQ(library->showCount(), 1);

    // The next build offers the language just used on top.
    EXPECT_TRUE(findRow(buildText(QStringLiteral("x")), QStringLiteral("ai-translate-recent")));
}

TEST_F(PaletteActionBuilderTest, TheForgetfulModeIsSetThroughTheEnvironmentAndToasted) {
    const auto rows = buildText(QStringLiteral("hallo"));
    EXPECT_EQ(findRow(rows, QStringLiteral("mode-vergesslich"))->run(),
              Result::done(QStringLiteral("Modus: Vergesslich")));
    // Two places are checked: the mode in force, and the stored raw value that has to carry it
    // over. The raw value is the German word, not the enumerator's name.
    EXPECT_EQ(env->captureMode(), CaptureMode::forgetful);
    EXPECT_EQ(env->settings().captureModeRaw(), QStringLiteral("vergesslich"));
    // The current mode is no longer offered.
    EXPECT_FALSE(findRow(buildText(QStringLiteral("hallo")), QStringLiteral("mode-vergesslich")));
}

// --- Clearing expired clips ----------------------------------------------------------------

class PaletteClearExpiredTest : public PaletteActionBuilderTest {
protected:
    ClipItem storeExpiring(const QString& text, qint64 secondsFromNow) {
        ClipItem item = textClip(text, now());
        // Counted from the test clock, so a clip expires when scheduler.advance() passes its time
        // and no test has to wait.
        item.expiresAt = now().addSecs(secondsFromNow);
        return env->store().insert(item);
    }
    Result clearExpired() {
        // Built without a target, as the row acts on the store and is offered even when nothing is
        // selected.
        const auto rows = build(std::nullopt);
        const PaletteAction* row = findRow(rows, QStringLiteral("clear-expired"));
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a Result. The code below therefore has to cope with a missing row
        // itself.
        EXPECT_TRUE(row);
        const std::optional<Result> result = row ? row->run() : std::nullopt;
        EXPECT_TRUE(result.has_value());
        // The fallback is a kind of result that no caller expects, so a missing row also fails the
        // comparison in the test and cannot pass as a successful clean-up.
        return result.value_or(Result::pasteText(QString()));
    }
    QStringList storedTexts() {
        QStringList texts;
        // Dereferences the text unchecked, so these tests may store only clips that have one.
        for (const ClipItem& clip : env->store().recent(100)) texts.append(*clip.plainText);
        // Sorted so that the expected lists do not depend on the order in which the store returns
        // clips.
        texts.sort();
        return texts;
    }
};

TEST_F(PaletteClearExpiredTest, NothingExpiredStillRefreshes) {
    storeExpiring(QStringLiteral("later"), 3600);
    // Taken just before the row runs, so the comparison with token + 1 proves exactly one refresh
    // by the row, even though nothing was deleted.
    const qint64 token = env->refreshToken();
    EXPECT_EQ(clearExpired(), Result::done(QStringLiteral("Nichts abgelaufen")));
    EXPECT_EQ(env->refreshToken(), token + 1);
    EXPECT_EQ(storedTexts(), QStringList({"later"}));
}

TEST_F(PaletteClearExpiredTest, TwoExpiredAreDeletedAndCounted) {
    storeExpiring(QStringLiteral("one"), 60);
    storeExpiring(QStringLiteral("two"), 120);
    storeExpiring(QStringLiteral("later"), 3600);
    // Ten minutes pass the expiry times at 60 and 120 seconds but not the one at 3600, which must
    // survive.
    scheduler.advance(std::chrono::seconds(600));
    const qint64 token = env->refreshToken();
    EXPECT_EQ(clearExpired(), Result::done(QStringLiteral("2 abgelaufene Items gelöscht")));
    EXPECT_EQ(env->refreshToken(), token + 1);
    EXPECT_EQ(storedTexts(), QStringList({"later"}));
}

TEST_F(PaletteClearExpiredTest, AStorageErrorIsAFailureWithItsDescription) {
    storeExpiring(QStringLiteral("one"), 60);
    storeExpiring(QStringLiteral("two"), 120);
    scheduler.advance(std::chrono::seconds(600));
    StoreFaults faults(env->database());
    // Set after the clips are stored and limited to deletes on this table, so inserting them and
    // reading them back below still work.
    faults.failDeletes(QStringLiteral("clipItem"));
    const qint64 token = env->refreshToken();

    const Result result = clearExpired();
    EXPECT_EQ(result.kind, Kind::done);
    EXPECT_TRUE(result.failed);
    ASSERT_TRUE(result.toast.has_value());
    // The wording of the storage error is left open; what matters is that the user is told
    // something, and not that nothing had expired.
    EXPECT_FALSE(result.toast->isEmpty());
    EXPECT_NE(*result.toast, QStringLiteral("Nichts abgelaufen"));
    // The refresh comes on failure as well, so the view shows what the store really holds.
    EXPECT_EQ(env->refreshToken(), token + 1);
    // Neither clip is gone: a failed clean-up leaves no partial deletion behind, which is also why
    // the later run can count two again.
    EXPECT_EQ(storedTexts(), QStringList({"one", "two"}));

    // Once the store takes writes again the same row deletes them.
    faults.clear();
    EXPECT_EQ(clearExpired(), Result::done(QStringLiteral("2 abgelaufene Items gelöscht")));
}

// --- Switches ------------------------------------------------------------------------------

PaletteAction row(const QString& id, std::optional<QString> usageID = std::nullopt) {
    PaletteAction action;
    action.id = id;
    // Without a usage id the row is switched under its own id, which is what the "tidy" case
    // relies on.
    action.usageID = std::move(usageID);
    return action;
}

PaletteAction parent(const QString& id, std::vector<PaletteAction> children) {
    PaletteAction action = row(id);
    // Setting the list is what makes a row a parent. The name "row" for the helper is hidden
    // wherever a test has a local variable called row.
    action.children = std::move(children);
    return action;
}

struct SwitchCase {
    const char* name;
    QStringList disabled;
    QStringList kept;
};

class RemovingDisabledActionsTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(RemovingDisabledActionsTest, KeepsWhatIsNotSwitchedOff) {
    // One row for each rule: a plain one, one whose usage key differs from its id, a parent with
    // two children, and a parent over a parent to show how deep the filter looks.
    const std::vector<PaletteAction> list = {
        row(QStringLiteral("tidy")),
        row(QStringLiteral("ai-translate-recent"), QStringLiteral("ai-translate-english")),
        parent(QStringLiteral("encode-parent"),
               {row(QStringLiteral("url-encode")), row(QStringLiteral("base64-encode"))}),
        parent(QStringLiteral("outer"),
               {parent(QStringLiteral("inner"), {row(QStringLiteral("deep"))})}),
        row(QStringLiteral("clear-expired")),
    };
    const QSet<QString> disabled(GetParam().disabled.cbegin(), GetParam().disabled.cend());
    // A static helper that works on the list and the set alone, so no environment is needed here.
    EXPECT_EQ(shape(PaletteActionBuilder::removingDisabledActions(list, disabled)),
              GetParam().kept);
}

// A switch matches the key, so "ai-translate-recent" as a switch removes nothing while
// "ai-translate-english" removes that row. A parent goes when its own key is off or when its last
// child goes. The filter looks at children and not below them: with "deep" off, "inner" stays
// although its only child is switched off. Keys that match no row have no effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemovingDisabledActionsTest,
    ::testing::Values(
        SwitchCase{"nothingOff", {},
                   {"tidy", "ai-translate-recent", "encode-parent[url-encode,base64-encode]",
                    "outer[inner]", "clear-expired"}},
        SwitchCase{"aRow", {"tidy"},
                   {"ai-translate-recent", "encode-parent[url-encode,base64-encode]",
                    "outer[inner]", "clear-expired"}},
        SwitchCase{"byUsageKeyNotByID", {"ai-translate-recent"},
                   {"tidy", "ai-translate-recent", "encode-parent[url-encode,base64-encode]",
                    "outer[inner]", "clear-expired"}},
        SwitchCase{"theUsageKey", {"ai-translate-english"},
                   {"tidy", "encode-parent[url-encode,base64-encode]", "outer[inner]",
                    "clear-expired"}},
        SwitchCase{"oneChild", {"url-encode"},
                   {"tidy", "ai-translate-recent", "encode-parent[base64-encode]", "outer[inner]",
                    "clear-expired"}},
        SwitchCase{"allChildrenDropTheParent", {"url-encode", "base64-encode"},
                   {"tidy", "ai-translate-recent", "outer[inner]", "clear-expired"}},
        SwitchCase{"theParentItself", {"encode-parent"},
                   {"tidy", "ai-translate-recent", "outer[inner]", "clear-expired"}},
        SwitchCase{"grandchildrenNotLookedAt", {"deep"},
                   {"tidy", "ai-translate-recent", "encode-parent[url-encode,base64-encode]",
                    "outer[inner]", "clear-expired"}},
        SwitchCase{"unknownKeys", {"json-format", "nothing"},
                   {"tidy", "ai-translate-recent", "encode-parent[url-encode,base64-encode]",
                    "outer[inner]", "clear-expired"}}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// --- Text helpers --------------------------------------------------------------------------

TEST(PaletteTextHelpersTest, LinesCommasAndBase64) {
    // Lines are trimmed and blank ones dropped before sorting, so the input's stray spaces, the
    // "\r\n" and the final line break leave no trace in the result.
    EXPECT_EQ(PaletteActionBuilder::sortedLinesText(QStringLiteral("  b \n\r\na\n")),
              QStringLiteral("a\nb"));
    EXPECT_EQ(PaletteActionBuilder::sortedLinesText(QString()), QString());
    // The field "q" with its own quotes ends up with three on each side: the inner quote doubled,
    // plus the enclosing one.
    EXPECT_EQ(PaletteActionBuilder::commaSeparatedLines(QStringLiteral("x\n\"q\"")),
              QStringLiteral("x, \"\"\"q\"\"\""));
    EXPECT_EQ(PaletteActionBuilder::base64EncodedText(QString()), QString());
    // Two bytes fill two thirds of a Base64 group, so the result is three characters and one "="
    // as padding.
    EXPECT_EQ(PaletteActionBuilder::base64EncodedText(QStringLiteral("ab")), QStringLiteral("YWI="));
    // No line breaks in a long encoding.
    EXPECT_FALSE(PaletteActionBuilder::base64EncodedText(QString(200, u'x')).contains(u'\n'));
}

}  // namespace
