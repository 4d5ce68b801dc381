// The recipient block's rules without a window: what it derives from the template, the values
// and the stored salutation forms; when the AI control shows; how a model answer completes the
// values; and the AI detection over a scripted provider.
#include "ScriptedProvider.h"

#include <EventLoopWait.h>
#include <QtApplicationEnvironment.h>

#include <FakeSettingsBackend.h>

#include <AIService.h>
#include <Prompts.h>
#include <RecipientFieldsView.h>
#include <RecipientValues.h>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The initializer runs before main, so the environment is registered before gtest starts the
// tests, and the QCoreApplication it sets up exists when they post and process events. gtest owns
// the environment; the pointer is there only to give the call a declaration to run from.
const ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("tavrin-compose-test"));

using G = SalutationGender;
using L = SalutationLanguage;

// Forms in which the three German formal salutations are the given texts.
SalutationForms germanFormal(const QString& male, const QString& female, const QString& neutral) {
    // Just the German formal style is given, one text per gender, so a case can put {vorname} or
    // extra blanks into one form and leave the other two plain.
    return SalutationForms({{SalutationForms::key(L::german, SalutationForms::Style::formal, G::male), male},
                            {SalutationForms::key(L::german, SalutationForms::Style::formal, G::female), female},
                            {SalutationForms::key(L::german, SalutationForms::Style::formal, G::neutral), neutral}});
}

// The view works on the fixture's own `values` and asks for `forms` through a callback, so a test
// changes either one after SetUp and the same view answers from the new state. Answers travel the
// other way: the view writes what it reads from them into `values`, where the tests look.
class RecipientFieldsViewTest : public ::testing::Test {
protected:
    // Declaration order matters from here on: members are destroyed in reverse, so the view goes
    // before the values and the service, and the service before the providers it holds as plain
    // pointers.
    FakeSettingsBackend settings;
    ScriptedProvider local;
    ScriptedProvider cloud;
    std::unique_ptr<AIService> ai;
    // Read by the view's callback at call time; assigning a new set here is enough to change the
    // salutations.
    SalutationForms forms;
    RecipientValues values;
    std::unique_ptr<RecipientFieldsView> view;

    void SetUp() override {
        // The first provider answers for local and the last for cloud; the middle place stays
        // empty, so no test here may select that kind and start a request.
        ai = std::make_unique<AIService>(settings, AIService::Providers{&local, nullptr, &cloud});
        ai->setProvider(AIProviderKind::local);
        view = std::make_unique<RecipientFieldsView>(*ai, [this] { return forms; }, values);
    }
    // The view must go first, because releasing it can queue streams for deletion. gtest destroys
    // the fixture's members after TearDown, so the service is still alive while that queue is
    // emptied.
    void TearDown() override {
        view.reset();
        // Streams handed to deleteLater() go before the service.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // For streams that stay open, where there is no end to wait for. Handling one event can post
    // the next, hence several rounds; deferred deletions are sent explicitly because
    // processEvents() called outside a running event loop leaves them queued.
    void drain() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

// One view serves all rows. Each row sets every input again, so nothing carries over from the row
// before and rows can be added or moved freely.
TEST_F(RecipientFieldsViewTest, DerivedValues) {
    const SalutationForms builtIn;
    // No gender's text contains {vorname}, so the first name must drop out of the required fields
    // although the template has a salutation.
    const SalutationForms lastNameOnly =
        germanFormal("Sehr geehrter Herr {nachname}", "Sehr geehrte Frau {nachname}", "Guten Tag {nachname}");
    // Only the female text uses {vorname}. The row leaves the gender open and still expects both
    // names as required: the fields are collected over the forms of all genders, not from the one
    // being shown.
    const SalutationForms femaleUsesFirstName =
        germanFormal("Sehr geehrter Herr {nachname}", "Liebe {vorname}", "Guten Tag {nachname}");
    // Four blanks in the male text become two in the expected "Hallo  Meier": each pair is
    // replaced by one blank in a single pass, not repeated until one is left.
    const SalutationForms wideBlanks =
        germanFormal("Hallo    {nachname}", "Hallo {nachname}", "Hallo {nachname}");
    struct Case {
        const char* name;
        QString templateText;
        SalutationForms forms;
        // Empty means that nobody has chosen yet, which differs from the neutral gender: neutral
        // appears in the summary and raises no warning.
        std::optional<G> gender;
        L language;
        QString firstName;
        QString lastName;
        bool needsGender;
        // First name, then last name. It depends on the template and the forms, not on the chosen
        // gender: the built-in "Sehr geehrte Frau Müller" shows no first name, yet that row
        // requires both.
        RecipientFieldsView::RequiredNames required;
        // Empty when the template has no salutation field, as with "Hallo {{vorname}}" or a mere
        // gender switch.
        std::optional<QString> badge;
        // Gender, trimmed name and badge joined by " · ", with missing parts left out. The gender
        // appears only if the template needs one, and a badge with nothing beside it gives an
        // empty line.
        QString summary;
        // Empty without a salutation field. With one but no gender chosen, the neutral greeting is
        // expected, and the blank before its missing name is gone: "Guten Tag".
        std::optional<QString> preview;
    };
    // Two rows separate badge from preview. "{{anrede-it}}" under German gives IT and an Italian
    // greeting. "{{anrede-fr}} {{anrede}}" under English gives the badge EN, because the
    // unsuffixed field follows the chosen language, while the preview shows the first field and so
    // stays French.
    const std::vector<Case> cases = {
        {"no fields", "Danke", builtIn, G::male, L::german, "Anna", "", false, {false, false},
         std::nullopt, "Anna", std::nullopt},
        {"first name alone needs no gender", "Hallo {{vorname}}", builtIn, std::nullopt,
         L::german, "", "", false, {true, false}, std::nullopt, "", std::nullopt},
        {"a chosen gender is no summary without a salutation", "Hallo {{vorname}}", builtIn,
         G::female, L::german, " Anna ", "", false, {true, false}, std::nullopt, "Anna",
         std::nullopt},
        {"salutation, nothing chosen: a badge alone is no summary", "{{anrede}},", builtIn,
         std::nullopt, L::german, "", "", true, {true, true}, "DE", "", "Guten Tag"},
        {"salutation, Frau Müller", "{{anrede}},", builtIn, G::female, L::german, "",
         "Müller", true, {true, true}, "DE", "Frau · Müller · DE", "Sehr geehrte Frau Müller"},
        {"salutation with both names", "{{anrede}},", builtIn, G::male, L::german, "Jan",
         "Berg", true, {true, true}, "DE", "Herr · Jan Berg · DE", "Sehr geehrter Herr Berg"},
        {"forms using only the last name", "{{anrede}}", lastNameOnly, std::nullopt, L::german,
         "", "", true, {false, true}, "DE", "", "Guten Tag"},
        {"one form using the first name", "{{anrede}}", femaleUsesFirstName, std::nullopt,
         L::german, "", "", true, {true, true}, "DE", "", "Guten Tag"},
        {"language suffix sets the badge", "{{anrede-it}} {{vorname}}", builtIn, G::male,
         L::german, "", "Rossi", true, {true, true}, "IT", "Herr · Rossi · IT",
         "Gentile Sig. Rossi"},
        {"casual salutation in the chosen language", "{{anrede-locker}}", builtIn, G::male,
         L::english, " Tom ", "", true, {true, false}, "EN", "Herr · Tom · EN", "Hi Tom"},
        {"an unsuffixed salutation makes the badge follow the language",
         "{{anrede-fr}} {{anrede}}", builtIn, G::female, L::english, "", "Dupont", true,
         {true, true}, "EN", "Frau · Dupont · EN", "Bonjour Madame Dupont"},
        {"gender switch needs a gender but no name", "{{g:Lieber|Liebe}} Team", builtIn,
         G::male, L::german, "", "", true, {false, false}, std::nullopt, "Herr",
         std::nullopt},
        {"last name field alone", "{{nachname}}", builtIn, G::male, L::german, "", "Meier",
         false, {false, true}, std::nullopt, "Meier", std::nullopt},
        {"double blanks collapse once", "{{anrede}}", wideBlanks, G::male, L::german, "",
         "Meier", true, {false, true}, "DE", "Herr · Meier · DE", "Hallo  Meier"},
        {"an empty name leaves no double blank", "{{anrede}}", builtIn, G::neutral,
         L::german, "", "Kim", true, {true, true}, "DE", "Neutral · Kim · DE", "Guten Tag Kim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view picks this up through its callback, so it needs no call of its own.
        forms = c.forms;
        values.setGender(c.gender);
        values.setLanguage(c.language);
        values.setFirstName(c.firstName);
        values.setLastName(c.lastName);
        view->setTemplateText(c.templateText);
        EXPECT_EQ(view->needsGender(), c.needsGender);
        EXPECT_EQ(view->requiredNameFields(), c.required);
        EXPECT_EQ(view->languageBadge(), c.badge);
        EXPECT_EQ(view->summaryLine(), c.summary);
        EXPECT_EQ(view->salutationPreview(), c.preview);
        // The warning is derived rather than listed: a template that needs a gender warns until
        // one is chosen, and a template without that need does not warn even with none.
        EXPECT_EQ(view->showsGenderWarning(), c.needsGender && !c.gender);
        // Missing is judged after trimming, unlike the filling of an answer, where a name of
        // blanks counts as entered.
        EXPECT_EQ(view->missingFirstName(), c.required.firstName && c.firstName.trimmed().isEmpty());
        EXPECT_EQ(view->missingLastName(), c.required.lastName && c.lastName.trimmed().isEmpty());
    }
}

// A recipient detected from a copy keeps the block folded when it appears; expand() still opens it
// by hand.
TEST_F(RecipientFieldsViewTest, ShowingOpensAllControlsOnlyWithoutADetectedRecipient) {
    view->setTemplateText(QStringLiteral("{{anrede}}"));
    // Must come before appear(), which decides on the folding.
    view->setDetectedFromCopy(true);
    view->appear();
    EXPECT_FALSE(view->expanded());
    view->expand();
    EXPECT_TRUE(view->expanded());

    // A second view is needed because the first has already been told of a detection and opened.
    // It gets no template, so the opening does not depend on one.
    RecipientFieldsView fresh(*ai, [this] { return forms; }, values);
    fresh.appear();
    EXPECT_TRUE(fresh.expanded());
}

// Visible means a provider other than off, at least one source, and not cloud together with
// masking.
TEST_F(RecipientFieldsViewTest, TheAIControlShowsOnlyWithAProviderSourcesAndNoCloudProtection) {
    struct Case {
        AIProviderKind provider;
        bool sources;
        bool masking;
        bool visible;
    };
    // Masking hides the control for cloud alone: the local row with masking on stays visible, the
    // cloud row with masking on does not.
    const std::vector<Case> cases = {
        {AIProviderKind::off, true, false, false},   {AIProviderKind::off, false, false, false},
        {AIProviderKind::local, true, false, true},  {AIProviderKind::local, true, true, true},
        {AIProviderKind::local, false, false, false}, {AIProviderKind::cloud, true, false, true},
        {AIProviderKind::cloud, true, true, false},  {AIProviderKind::cloud, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AIProviderKinds::rawValue(c.provider).toStdString() + (c.sources ? " sources" : " none") +
                     (c.masking ? " masked" : " unmasked"));
        ai->setProvider(c.provider);
        ai->setCloudMaskingEnabled(c.masking);
        // An empty list stands for no sources and also clears those of the row before.
        view->setAISources(c.sources ? QStringList{QStringLiteral("Gruß, Anna")} : QStringList());
        EXPECT_EQ(view->aiControlVisible(), c.visible);
    }
    // The last row left the sources empty, so the control is hidden here; title and help text
    // follow the provider regardless.
    ai->setProvider(AIProviderKind::cloud);
    EXPECT_EQ(view->aiButtonTitle(), QStringLiteral("Per Cloud-KI erkennen"));
    // For cloud the help must name both origins of the text, the clipboard and the recent copies.
    // Matching parts leaves the rest of the wording free.
    EXPECT_TRUE(view->aiHelpText().contains(QStringLiteral("Zwischenablage")));
    EXPECT_TRUE(view->aiHelpText().contains(QStringLiteral("letzte Kopien")));
    ai->setProvider(AIProviderKind::local);
    EXPECT_EQ(view->aiButtonTitle(), QStringLiteral("Per lokaler KI erkennen"));
    EXPECT_EQ(view->aiHelpText(), QStringLiteral("Lokale KI: alles bleibt auf diesem Computer"));
}

// Names and gender are filled only where nothing is entered, while a recognised language replaces
// the current one in any case.
TEST_F(RecipientFieldsViewTest, AnAnswerFillsOnlyWhatIsEmptyAndAlwaysTheLanguage) {
    // Used for the state before and after, so a row that must change nothing can name the same
    // value twice.
    struct Start {
        std::optional<G> gender;
        L language;
        QString firstName;
        QString lastName;
    };
    struct Case {
        const char* name;
        Start start;
        QString answer;
        Start expected;
    };
    const Start empty{std::nullopt, L::german, "", ""};
    // A line is split at its first colon, so "VORNAME: A:B" yields "A:B". Key and value are
    // trimmed, which also removes the carriage return of Windows line ends. Lines without a colon,
    // with an empty key or value, with an unknown key, or with a language outside the four, such
    // as "es", are skipped without spoiling the other lines.
    const std::vector<Case> cases = {
        {"lines in any case and order, '-' skipped", empty,
         "SPRACHE: FR\nvorname: Anna\nNACHNAME: -\nGESCHLECHT: W",
         {G::female, L::french, "Anna", ""}},
        {"a name already there stays, the language follows", {std::nullopt, L::italian, "Eva", ""},
         "VORNAME: Anna\nNACHNAME: Roth\nSPRACHE: de", {std::nullopt, L::german, "Eva", "Roth"}},
        {"a name of blanks counts as entered", {std::nullopt, L::german, " ", ""},
         "VORNAME: Anna", {std::nullopt, L::german, " ", ""}},
        {"a chosen gender stays", {G::neutral, L::german, "", ""}, "GESCHLECHT: m",
         {G::neutral, L::german, "", ""}},
        {"männlich, with blanks around", empty, "  GESCHLECHT :  männlich  ",
         {G::male, L::german, "", ""}},
        {"unbekannt changes nothing", empty, "GESCHLECHT: unbekannt", empty},
        {"a value keeps its further colons", empty, "VORNAME: A:B", {std::nullopt, L::german, "A:B", ""}},
        {"malformed lines and other keys", empty, "Vorname Anna\n: Anna\nVORNAME:\nALTER: 40\nSPRACHE: es",
         empty},
        {"windows line ends", empty, "VORNAME: Jo\r\nSPRACHE: en\r\n", {std::nullopt, L::english, "Jo", ""}},
        {"empty answer", empty, "", empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        values.setGender(c.start.gender);
        values.setLanguage(c.start.language);
        values.setFirstName(c.start.firstName);
        values.setLastName(c.start.lastName);
        // Called directly, so the rules are checked without a stream or an event loop.
        view->parseAIAnswer(c.answer);
        EXPECT_EQ(values.gender(), c.expected.gender);
        EXPECT_EQ(values.language(), c.expected.language);
        EXPECT_EQ(values.firstName(), c.expected.firstName);
        EXPECT_EQ(values.lastName(), c.expected.lastName);
    }
}

// The whole path: sources into one prompt, the streamed pieces into one text, and that text into
// the values.
TEST_F(RecipientFieldsViewTest, DetectionSendsTheJoinedSourcesAndAppliesTheAnswer) {
    view->setAISources({QStringLiteral("Gruß\nAnna Roth"), QStringLiteral("Zweite Kopie")});
    // The first cut falls inside the name. Reading each piece by itself would enter "An", which
    // would then count as entered and block "Anna"; the pieces have to be joined first.
    local.pieces = {QStringLiteral("VORNAME: An"), QStringLiteral("na\nNACHNAME: Roth\n"),
                    QStringLiteral("GESCHLECHT: w\nSPRACHE: it")};
    view->detectWithAI();
    // The pieces arrive through the event loop, so right after the call the detection is still
    // running.
    EXPECT_TRUE(view->aiRunning());
    ASSERT_TRUE(waitUntil([&] { return !view->aiRunning(); }));

    // Written out so that a change of wording shows up here. Its four keys are the ones
    // parseAIAnswer() looks for; changing one side alone would leave fields unfilled.
    const QString instruction = QStringLiteral(
        "Bestimme aus dem folgenden Text die Person, an die eine Antwort gerichtet würde (bei "
        "einer E-Mail: der Absender). Antworte in GENAU diesem Format, vier Zeilen, nichts "
        "anderes:\nVORNAME: <Vorname oder ->\nNACHNAME: <Nachname oder ->\nGESCHLECHT: <m oder "
        "w oder unbekannt>\nSPRACHE: <de oder en oder it oder fr>");
    ASSERT_EQ(local.prompts.size(), 1);
    // The two sources are joined by a line of three dashes, in the order given.
    EXPECT_EQ(local.prompts[0],
              Prompts::userPrompt(instruction, QStringLiteral("Gruß\nAnna Roth\n---\nZweite Kopie"), {}));
    EXPECT_EQ(values.firstName(), QStringLiteral("Anna"));
    EXPECT_EQ(values.lastName(), QStringLiteral("Roth"));
    EXPECT_EQ(values.gender(), G::female);
    EXPECT_EQ(values.language(), L::italian);
}

// Both ways of cancelling are covered: the view disappears, or a new detection starts. In each,
// the text received so far is applied and the provider's stream is cancelled.
TEST_F(RecipientFieldsViewTest, CancellingAppliesWhatArrivedAndStopsTheProvider) {
    view->setAISources({QStringLiteral("Gruß, Anna")});
    // With this set the answer stays open, and the test feeds it by hand through local.producer.
    local.hold = true;
    view->detectWithAI();
    // The second line breaks off before its colon, so it has no key and value and is skipped,
    // while the complete first line counts.
    local.producer.yield(QStringLiteral("VORNAME: Anna\nGESCHL"));
    drain();
    EXPECT_TRUE(view->aiRunning());
    // Applying and cancelling happen within this call; the checks below run without another turn
    // of the event loop.
    view->disappear();
    EXPECT_FALSE(view->aiRunning());
    EXPECT_TRUE(local.producer.isCancelled());
    EXPECT_EQ(values.firstName(), QStringLiteral("Anna"));
    EXPECT_EQ(values.gender(), std::nullopt) << "a cut-off line changes nothing";

    // A new detection replaces the one in flight; the first one's pieces still count.
    values.setFirstName(QString());
    view->detectWithAI();
    // Kept as a copy because the next detection puts its own producer into local.producer; the
    // copy still refers to the first stream.
    TextPieceProducer first = local.producer;
    first.yield(QStringLiteral("VORNAME: Eva\n"));
    drain();
    // "Eva" can be entered only because the first name was emptied above; the earlier "Anna" would
    // have stayed.
    view->detectWithAI();
    EXPECT_TRUE(first.isCancelled());
    EXPECT_EQ(values.firstName(), QStringLiteral("Eva"));
    EXPECT_TRUE(view->aiRunning());
    // No line break follows, so the last line of a finished answer must count without one.
    local.producer.yield(QStringLiteral("NACHNAME: Roth"));
    local.producer.finish();
    ASSERT_TRUE(waitUntil([&] { return !view->aiRunning(); }));
    EXPECT_EQ(values.lastName(), QStringLiteral("Roth"));
}

// Unlike cancelling, an error discards what arrived before it: the complete line with "Anna" is
// not applied.
TEST_F(RecipientFieldsViewTest, AFailedDetectionChangesNothingAndSaysNothing) {
    view->setAISources({QStringLiteral("Gruß, Anna")});
    local.pieces = {QStringLiteral("VORNAME: Anna\n")};
    local.error = AIError::httpError(500, QStringLiteral("kaputt"));
    view->detectWithAI();
    ASSERT_TRUE(waitUntil([&] { return !view->aiRunning(); }));
    EXPECT_EQ(values.firstName(), QString());

    // With the provider off the service refuses at once; just as silent.
    ai->setProvider(AIProviderKind::off);
    // Waiting for the end works whether the refusal comes during the call or through the event
    // loop.
    view->detectWithAI();
    ASSERT_TRUE(waitUntil([&] { return !view->aiRunning(); }));
    EXPECT_EQ(values.firstName(), QString());
}

}  // namespace
