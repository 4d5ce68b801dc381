// The reply card's rules without a window: the recipient read from the received text, the
// @-mentions of snippets, the tones, the greeting preview and its warning, and the four
// closures of the draft phase, which read the card's state when they are called.
#include <EventLoopWait.h>
#include <QtApplicationEnvironment.h>

#include <FakeClipboard.h>
#include <FakeLanguageRecognizer.h>
#include <FakeSettingsBackend.h>
#include <ManualScheduler.h>

#include <AIError.h>
#include <AIProviding.h>
#include <AIService.h>
#include <AppLanguage.h>
#include <MaskingSession.h>
#include <Prompts.h>
#include <RecipientValues.h>
#include <ReplyComposerModel.h>
#include <TextPieceStream.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Streams deliver through Qt's event loop, so an application object has to exist before the first
// test runs; registering at namespace scope ensures that.
const ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("tavrin-compose-test"));

using G = SalutationGender;
using L = SalutationLanguage;

// Records every request (system prompt and prompt) and answers with `answer` at once.
class RecordingProvider : public AIProviding {
public:
    // The pieces of the next answers, sent in this order; a test replaces the list before it
    // starts a request.
    QStringList answer = {QStringLiteral("ok")};
    QStringList systems;
    QStringList prompts;

    // Empty means there is no obstacle, so the service may use this provider.
    std::optional<QString> unavailabilityReason() const override { return std::nullopt; }
    // The complete answer is put into the stream before the caller can connect to it. That works
    // because the stream delivers through the event loop, after the caller has connected.
    std::unique_ptr<TextPieceStream> stream(const QString& system, const QString& prompt) override {
        systems.append(system);
        prompts.append(prompt);
        auto [stream, end] = TextPieceStream::create();
        for (const QString& piece : answer) end.yield(piece);
        end.finish();
        // The move is required: `stream` is a structured binding, which is not moved implicitly on
        // return, and a unique_ptr cannot be copied.
        return std::move(stream);
    }
};

// How a stream ended: its pieces joined, and the error's description when it failed.
struct Outcome {
    // Pieces that came before an error stay in here, so a test can look at both.
    QString text;
    std::optional<QString> error;
};

// Runs the event loop until the stream finishes or fails, then releases the stream. The
// connections are made before the loop runs, so no piece is missed.
Outcome drain(std::unique_ptr<TextPieceStream> stream) {
    Outcome outcome;
    bool ended = false;
    QObject::connect(stream.get(), &TextPieceStream::piece,
                     [&](const QString& piece) { outcome.text += piece; });
    QObject::connect(stream.get(), &TextPieceStream::finished, [&] { ended = true; });
    QObject::connect(stream.get(), &TextPieceStream::failed, [&](const AIError& error) {
        outcome.error = error.description();
        ended = true;
    });
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_TRUE(waitUntil([&] { return ended; }, 2000));
    return outcome;
}

// The order matters, since suggestions keep it. Three titles begin with "ad" in differing case,
// and the fifth entry shows that a lone @ stops after four.
const QList<PromptSnippet> kSnippets = {
    {QStringLiteral("Adresse"), QStringLiteral("Bahnhofstrasse 1, 8001 Zürich")},
    {QStringLiteral("Bankverbindung"), QStringLiteral("CH93 0076 2011 6238 5295 7")},
    {QStringLiteral("ADAC Nummer"), QStringLiteral("123 456 789")},
    {QStringLiteral("Preisliste"), QStringLiteral("Stunde 120 CHF")},
    {QStringLiteral("adventskalender"), QStringLiteral("24 Türchen")},
};

// The roles behind most tests: Peter wrote the mail, so the reply greets him; Anna is greeted in
// it, so she is the user who signs the reply.
const QString kMailFromPeter = QStringLiteral(
    "Hallo Anna,\n\ndanke für die Unterlagen, ich schaue sie mir bis morgen an.\n\n"
    "Viele Grüße\nPeter Muster");

// The formal counterpart, with Keller as the reader and Jana Berger as the writer. Its tone leads
// to greetings such as "Sehr geehrte Frau Berger", where Peter's mail leads to "Hallo".
const QString kFormalMail = QStringLiteral(
    "Sehr geehrter Herr Keller,\n\nanbei die Unterlagen.\n\nMit freundlichen Grüßen\nJana Berger");

// Each test builds its own card over these fakes, usually after setting up the service. The card
// reads `forms` through a callback and reaches the providers through the service, so the recorded
// prompts show what a request really contained.
class ReplyComposerModelTest : public ::testing::Test {
protected:
    FakeSettingsBackend settings;
    FakeClipboard clipboard;
    ManualScheduler scheduler;
    RecordingProvider local;
    RecordingProvider cloud;
    std::unique_ptr<AIService> ai;
    SalutationForms forms;

    void SetUp() override {
        // As the recorded prompts show, the first provider serves local and the last cloud. The
        // middle one is missing, so a test that selects the system model must not start a stream.
        ai = std::make_unique<AIService>(settings, AIService::Providers{&local, nullptr, &cloud});
        ai->setProvider(AIProviderKind::local);
    }
    void TearDown() override {
        // The tests' cards are gone by now, but objects they gave to deleteLater() may still be
        // queued; they are deleted while the service exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The card is returned before appear(), which does the prefilling. A test that skips appear()
    // therefore starts with empty names. No language recognizer is passed.
    std::unique_ptr<ReplyComposerModel> card(const QString& source,
                                             const QList<PromptSnippet>& snippets = kSnippets) {
        return std::make_unique<ReplyComposerModel>(
            ReplyComposerModel::Services{*ai, nullptr, [this] { return forms; },
                                         AIDraftModel::Services{clipboard, scheduler, {}}},
            source, snippets);
    }
};

// The reply goes to the person who signed, so a name found in the greeting of the received text
// must not become the recipient.
TEST_F(ReplyComposerModelTest, PrefillTakesTheWriterNeverTheReader) {
    struct Case {
        const char* name;
        QString source;
        // Typed before the form was shown.
        QString firstBefore;
        QString lastBefore;
        QString first;
        QString last;
        std::optional<G> gender;
        L language;
    };
    // The first row greets Frau Meier and has no signature: names and gender stay empty, so the
    // reader's gender is dropped along with her name. The last row shows that the language
    // survives without a name, and that the typed "Alt" and "Name" are cleared rather than kept.
    const std::vector<Case> cases = {
        {"a greeting of the reader and no sign-off: the detector found the reader",
         "Sehr geehrte Frau Meier,\n\nvielen Dank für Ihre Anfrage. Wir melden uns bis Freitag.",
         "", "", "", "", std::nullopt, L::german},
        {"a signer fills the names with the detector's gender and language", kMailFromPeter, "",
         "", "Peter", "Muster", G::male, L::german},
        {"nothing found clears the names and keeps the language found",
         "Can we move the meeting to Friday? It would help us a lot.\nRegards", "Alt", "Name", "",
         "", std::nullopt, L::english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = card(c.source);
        // Typed before appear() on purpose, to show that the prefill replaces earlier names, even
        // with empty ones.
        model->setFirstName(c.firstBefore);
        model->setLastName(c.lastBefore);
        model->appear();
        EXPECT_EQ(model->recipient().firstName(), c.first);
        EXPECT_EQ(model->recipient().lastName(), c.last);
        EXPECT_EQ(model->recipient().gender(), c.gender);
        EXPECT_EQ(model->recipient().language(), c.language);
    }
}

// An ordinary English mail: "Hi" greets the reader, "Thanks," signs it.
TEST_F(ReplyComposerModelTest, AnEnglishMailIsAnsweredInEnglishAndATypedFamilyNameIsGreeted) {
    // Declared before the cards because they hold a pointer to it. The word it is scripted for
    // occurs in the body that both mails share.
    FakeLanguageRecognizer recognizer;
    recognizer.addAnswer(QStringLiteral("slides"), L::english);
    // A builder of its own, since card() passes no recognizer.
    const auto withRecognizer = [&](const QString& source) {
        return std::make_unique<ReplyComposerModel>(
            ReplyComposerModel::Services{*ai, &recognizer, [this] { return forms; },
                                         AIDraftModel::Services{clipboard, scheduler, {}}},
            source, kSnippets);
    };
    // Both mails share this body, so they differ only in how they end.
    const QString body = QStringLiteral(
        "Hi Sarah,\n\ncould you send me the slides before Friday? The client wants to see them "
        "first.\n\n");

    // "Thanks," closes the mail here and the line after it is the signature, which gives Tom
    // Baker.
    const auto signed_ = withRecognizer(body + QStringLiteral("Thanks,\nTom Baker"));
    signed_->appear();
    EXPECT_EQ(signed_->recipient().firstName(), QStringLiteral("Tom"));
    EXPECT_EQ(signed_->recipient().lastName(), QStringLiteral("Baker"));
    EXPECT_EQ(signed_->recipient().language(), L::english);

    // Unsigned: the detector finds only the reader, yet the mail's language holds.
    const auto unsigned_ = withRecognizer(body + QStringLiteral("Thanks!"));
    unsigned_->appear();
    EXPECT_EQ(unsigned_->recipient().firstName(), QString());
    EXPECT_EQ(unsigned_->recipient().language(), L::english);
    unsigned_->chooseGender(QStringLiteral("male"));
    unsigned_->setLastName(QStringLiteral("Baker"));
    // The greeting takes its language from the mail and its form from the chosen gender; a last
    // name alone is enough.
    EXPECT_EQ(unsigned_->greetingPreview(), QStringLiteral("Dear Mr. Baker"));
    const QString prompt = unsigned_->draftClosures().makePrompt();
    // The instruction around it is German, but the greeting is quoted in the mail's language, and
    // the model is told to use exactly this line.
    EXPECT_TRUE(prompt.contains(QStringLiteral("exakt mit dieser Zeile: \"Dear Mr. Baker\"")))
        << prompt.toStdString();
}

// Suggestions and mentions follow different rules. Suggestions look at the unfinished word after
// the last @; mentions search the whole instruction for an @ followed by a title.
TEST_F(ReplyComposerModelTest, MentionsOfferTitlesAndCountWhatTheInstructionCites) {
    struct Case {
        const char* name;
        QString instruction;
        QStringList suggestions;
        QStringList mentioned;
    };
    // In the row with the e-mail address the last @ is the one before "pr", so "firma.ch" plays no
    // part and Preisliste is offered. In the row with repeated mentions the text ends in
    // "@bankverbindung", so that title is still offered, while the mentions list each of the two
    // titles once. "@Adressen" counts as Adresse because no word end is required after the title.
    const std::vector<Case> cases = {
        {"no @", "Bitte freundlich zusagen", {}, {}},
        {"a lone @ offers the first four titles in list order", "Bitte @",
         {"Adresse", "Bankverbindung", "ADAC Nummer", "Preisliste"}, {}},
        {"@ad offers the titles beginning with ad in any case", "Bitte @ad",
         {"Adresse", "ADAC Nummer", "adventskalender"}, {}},
        {"a blank after the mention ends it", "Bitte @ad ", {}, {}},
        {"an e-mail address before: only the text after the last @ counts",
         "Schreib an anna@firma.ch und nimm @pr", {"Preisliste"}, {}},
        {"a whole title typed still offers it and counts it", "nimm @Preisliste", {"Preisliste"},
         {"Preisliste"}},
        {"mentions counted once each, in list order, in any case",
         "nimm @adresse und @Bankverbindung, nochmal @ADRESSE und @bankverbindung",
         {"Bankverbindung"}, {"Adresse", "Bankverbindung"}},
        {"a longer word that begins with @ and the title counts", "die @Adressen bitte", {},
         {"Adresse"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = card(QStringLiteral("Hallo"));
        model->setInstruction(c.instruction);
        EXPECT_EQ(model->mentionSuggestions(), c.suggestions);
        QStringList titles;
        // Reduced to titles because the order and the absence of duplicates are what is checked.
        for (const PromptSnippet& snippet : model->mentionedSnippets()) titles.append(snippet.title);
        EXPECT_EQ(titles, c.mentioned);
        EXPECT_EQ(model->mentionedCount(), c.mentioned.size());
    }
}

// Everything from the last @ on gives way to the @, the full title and a blank.
TEST_F(ReplyComposerModelTest, CompletingAMentionReplacesWhatWasTypedAndEndsTheSuggestions) {
    struct Case {
        QString instruction;
        QString title;
        QString completed;
    };
    const std::vector<Case> cases = {
        {"Bitte @ad", "Adresse", "Bitte @Adresse "},
        {"an anna@firma.ch und @pr", "Preisliste", "an anna@firma.ch und @Preisliste "},
        {"@", "ADAC Nummer", "@ADAC Nummer "},
        {"ohne Erwähnung", "Adresse", "ohne Erwähnung"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instruction.toStdString());
        const auto model = card(QStringLiteral("Hallo"));
        model->setInstruction(c.instruction);
        model->completeMention(c.title);
        EXPECT_EQ(model->instruction(), c.completed);
        // The added blank ends the mention, and this also holds for "ADAC Nummer", whose title
        // contains a blank itself.
        EXPECT_TRUE(model->mentionSuggestions().isEmpty());
    }
}

// A name without a chosen gender raises the warning and turns canStartDraft() off; startDraft()
// itself does not ask for it.
TEST_F(ReplyComposerModelTest, ANameWithoutSalutationWaitsForOneWhileReturnStillStarts) {
    // Without appear() nothing is prefilled, so the recipient is empty and the draft may start
    // with no greeting at all.
    const auto model = card(kFormalMail);
    EXPECT_TRUE(model->canStartDraft());
    EXPECT_FALSE(model->greetingPreview());

    // Blanks and tabs are no name.
    model->setFirstName(QStringLiteral("  \t"));
    EXPECT_FALSE(model->hasRecipientName());
    EXPECT_FALSE(model->showsGenderWarning());
    EXPECT_FALSE(model->greetingPreview());
    EXPECT_FALSE(model->recipientGuess());
    EXPECT_TRUE(model->canStartDraft());

    model->setFirstName(QStringLiteral("Jana"));
    model->setLastName(QStringLiteral("Berger"));
    // From here a name exists but no gender, so there is no form to greet with: the preview stays
    // empty.
    EXPECT_TRUE(model->showsGenderWarning());
    EXPECT_FALSE(model->canStartDraft());
    EXPECT_FALSE(model->greetingPreview());

    // Female and male greet with the last name alone, neutral with both names, since it has no
    // title to put before the surname.
    for (const auto& [raw, greeting] :
         {std::pair{"female", "Sehr geehrte Frau Berger"},
          std::pair{"male", "Sehr geehrter Herr Berger"},
          std::pair{"neutral", "Guten Tag Jana Berger"}}) {
        model->chooseGender(QString::fromLatin1(raw));
        EXPECT_FALSE(model->showsGenderWarning());
        EXPECT_TRUE(model->canStartDraft());
        // Only the part before the first comma is compared, so punctuation after the greeting does
        // not matter. A missing preview becomes an empty string and fails the comparison instead
        // of being dereferenced.
        EXPECT_EQ(model->greetingPreview().value_or(QString()).section(QLatin1Char(','), 0, 0),
                  QString::fromUtf8(greeting));
    }

    // An empty string takes the choice back, which brings the blocked state needed for the next
    // step.
    model->chooseGender(QString());
    ASSERT_FALSE(model->canStartDraft());
    QSignalSpy phase(model.get(), &ReplyComposerModel::phaseChanged);
    // Starts although canStartDraft() is false; a caller that wants to wait for the gender has to
    // check that itself.
    model->startDraft();
    EXPECT_EQ(model->phase(), ReplyComposerModel::Phase::draft);
    EXPECT_EQ(phase.size(), 1);
    // In the draft phase a further call does nothing and emits no second signal.
    model->startDraft();
    EXPECT_EQ(phase.size(), 1) << "no way back and no second start";
}

// The guess passes on what the fields hold: the blanks around " Berger " stay, and an empty first
// name becomes no value rather than an empty string.
TEST_F(ReplyComposerModelTest, TheGuessCarriesTheNamesAsTyped) {
    const auto model = card(kMailFromPeter);
    model->setLastName(QStringLiteral(" Berger "));
    model->chooseGender(QStringLiteral("female"));
    const std::optional<RecipientGuess> guess = model->recipientGuess();
    ASSERT_TRUE(guess);
    EXPECT_EQ(guess->firstName, std::nullopt);
    EXPECT_EQ(guess->lastName, QStringLiteral(" Berger "));
    EXPECT_EQ(guess->gender, G::female);
    // A gender chosen by hand is not derived from the text, so it carries no source.
    EXPECT_EQ(guess->genderSource, RecipientGuess::GenderSource::none);
    EXPECT_EQ(guess->language, L::german);
}

// At most one tone is selected: pressing another replaces it, pressing the same one clears it.
TEST_F(ReplyComposerModelTest, PressingTheSelectedToneAgainClearsIt) {
    const auto model = card(kMailFromPeter);
    // The order is part of the check, and these raw names are what toggleTone() accepts.
    EXPECT_EQ(model->tones(), (QStringList{"friendly", "brief", "professional", "apologetic",
                                           "swissGerman", "businessEnglish"}));
    model->toggleTone(QStringLiteral("brief"));
    EXPECT_EQ(model->toneRaw(), QStringLiteral("brief"));
    model->toggleTone(QStringLiteral("swissGerman"));
    EXPECT_EQ(model->toneRaw(), QStringLiteral("swissGerman"));
    model->toggleTone(QStringLiteral("swissGerman"));
    EXPECT_EQ(model->tone(), std::nullopt);
    // An unknown name selects nothing and causes no error.
    model->toggleTone(QStringLiteral("loud"));
    EXPECT_EQ(model->tone(), std::nullopt);
}

// The draft phase receives the closures once and calls them later, so they must not freeze the
// tone, instruction or recipient of the moment they were made.
TEST_F(ReplyComposerModelTest, TheClosuresReadTheStateWhenTheyAreCalled) {
    const auto model = card(kMailFromPeter);
    model->appear();
    // Taken while the recipient is still the prefilled Peter and the instruction is empty;
    // anything newer in the results below was read at the time of the call.
    const ReplyComposerModel::DraftClosures closures = model->draftClosures();

    // Changed after the closures were made.
    model->setInstruction(QStringLiteral("Termin am Freitag bestätigen, @Preisliste anhängen"));
    model->toggleTone(QStringLiteral("brief"));
    model->setFirstName(QStringLiteral("Petra"));
    model->chooseGender(QStringLiteral("female"));

    const QString prompt = closures.makePrompt();
    EXPECT_TRUE(prompt.contains(QStringLiteral("Termin am Freitag bestätigen"))) << prompt.toStdString();
    // The text comes from the snippet: the instruction holds just "@Preisliste", and the closure
    // adds the content behind that title.
    EXPECT_TRUE(prompt.contains(QStringLiteral("Stunde 120 CHF"))) << "the mentioned snippet";
    EXPECT_FALSE(prompt.contains(QStringLiteral("Bahnhofstrasse"))) << "no other snippet";
    EXPECT_TRUE(prompt.contains(QStringLiteral("Hallo Petra"))) << "the greeting of the recipient now";
    // The received mail comes last and unchanged.
    EXPECT_TRUE(prompt.endsWith(kMailFromPeter));

    // A refinement puts the previous draft first, between lines of dashes, then adds the same
    // context as the first prompt, with the snippets and the mail at the end.
    const QString refined = closures.refinePrompt(QStringLiteral("Entwurf A"), QStringLiteral("kürzer"));
    EXPECT_TRUE(refined.startsWith(QStringLiteral("Hier ist mein bisheriger Entwurf:\n---\nEntwurf A\n---\n")));
    EXPECT_TRUE(refined.contains(QStringLiteral("Stunde 120 CHF")));
    EXPECT_TRUE(refined.endsWith(kMailFromPeter));

    // The draft greets the user: the greeting of the recipient of this moment replaces it.
    const QString draft = QStringLiteral("Hallo Anna,\n\ngern, bis Freitag.\n\nViele Grüße\nPeter");
    // The draft's own "Hallo Anna," addresses the user, so the whole greeting is replaced, not
    // merely checked.
    EXPECT_TRUE(closures.finalizeDraft(draft).startsWith(QStringLiteral("Hallo Petra")));
    model->setFirstName(QStringLiteral("Paul"));
    model->chooseGender(QStringLiteral("male"));
    // The same draft goes through again after the recipient changed, and the greeting follows
    // without new closures.
    const QString finished = closures.finalizeDraft(draft);
    EXPECT_TRUE(finished.startsWith(QStringLiteral("Hallo Paul"))) << finished.toStdString();
    // The model signed as Peter, the person being answered. The last line is replaced by Anna, the
    // name greeted in the received mail.
    EXPECT_TRUE(finished.endsWith(QStringLiteral("Viele Grüße\nAnna"))) << "signed by the user";

    // The second argument tells whether the request was checked for cloud protection; the local
    // provider runs without that.
    EXPECT_EQ(drain(closures.runStream(QStringLiteral("P"), false)).text, QStringLiteral("ok"));
    ASSERT_EQ(local.systems.size(), 1);
    // The tone travels in the system prompt, not in the prompt, which arrives as it was passed in.
    EXPECT_EQ(local.systems.back(), ai->systemPrompt(TonePreset::brief));
    EXPECT_EQ(local.prompts.back(), QStringLiteral("P"));
    // Pressing the tone again clears it, and the next run through the same closure must show that.
    model->toggleTone(QStringLiteral("brief"));
    drain(closures.runStream(QStringLiteral("P"), false));
    EXPECT_EQ(local.systems.back(), ai->systemPrompt(std::nullopt)) << "no tone any more";
}

// The whole path from the card through the draft card to the provider and back, with a model
// answer that greets the user and signs as the other person.
TEST_F(ReplyComposerModelTest, TheDraftCardStreamsTheReplyAndRepairsItsGreetingAndSignOff) {
    // The first cut falls inside the greeted name, so the greeting can be repaired only on joined
    // text.
    local.answer = {QStringLiteral("Hallo An"), QStringLiteral("na,\n\ngern, bis morgen."),
                    QStringLiteral("\n\nViele Grüße\nPeter")};
    const auto model = card(kMailFromPeter);
    model->appear();
    model->setInstruction(QStringLiteral("kurz zusagen"));
    model->toggleTone(QStringLiteral("friendly"));
    QSignalSpy pasted(model.get(), &ReplyComposerModel::paste);
    QSignalSpy cancelled(model.get(), &ReplyComposerModel::cancelled);
    model->startDraft();
    // Taken after startDraft(), which creates the draft card for this phase.
    AIDraftModel* draft = model->draftModel();
    ASSERT_NE(draft, nullptr);
    EXPECT_FALSE(draft->isMasked());
    // The request is sent from here; the single recorded prompt shows that entering the draft
    // phase and beginning the draft together make just one.
    draft->begin();
    ASSERT_TRUE(waitUntil([&] { return !draft->isStreaming(); }, 2000));
    ASSERT_EQ(local.prompts.size(), 1);
    // Comparing with a fresh makePrompt() works because nothing on the card has changed since the
    // request.
    EXPECT_EQ(local.prompts.front(), model->makePrompt());
    EXPECT_EQ(local.systems.front(), ai->systemPrompt(TonePreset::friendly));
    // The greeting line is replaced as a whole, comma included, by the card's own greeting;
    // "Peter" in the sign-off becomes "Anna". The text between them stays untouched.
    EXPECT_EQ(draft->text(), QStringLiteral("Hallo Peter\n\ngern, bis morgen.\n\nViele Grüße\nAnna"));

    draft->pasteDraft();
    // Must hold before the first signal's argument is read in the next line.
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted[0][0].toString(), draft->text());
    draft->discard();
    EXPECT_EQ(cancelled.size(), 1) << "the draft card's discard closes the composer";
}

TEST_F(ReplyComposerModelTest, TheInstructionNamesTheDictationKeysInTheInterfaceLanguage) {
    // German is in force as long as no setting reader says otherwise.
    EXPECT_EQ(ReplyComposerModel::instructionPlaceholder(),
              QStringLiteral("Anweisung … (@ erwähnt Snippets, Diktat via Umschalt+Super)"));
    EXPECT_EQ(ReplyComposerModel::mentionFooter(2), QStringLiteral("2 Snippets werden mitgegeben"));
    // One snippet needs its own singular wording, in German as well as in English.
    EXPECT_EQ(ReplyComposerModel::mentionFooter(1), QStringLiteral("1 Snippet wird mitgegeben"));
    // The reader is global to the process, and the texts are looked up at each call, so the change
    // takes effect at once.
    AppLanguages::setSettingReader([] { return QStringLiteral("en"); });
    EXPECT_EQ(ReplyComposerModel::instructionPlaceholder(),
              QStringLiteral("Instruction … (@ mentions snippets, dictation via Shift+Super)"));
    EXPECT_EQ(ReplyComposerModel::mentionFooter(1), QStringLiteral("1 snippet included"));
    // Has to be taken back, because other tests in this process compare German texts. The checks
    // above are nonfatal, so this line is reached even if one of them fails.
    AppLanguages::setSettingReader({});
}

// A refusal still hands back a stream; it fails with the reason, so callers deal with one kind of
// result.
TEST_F(ReplyComposerModelTest, RefusedRequestsEndTheStreamWithTheirReason) {
    const auto model = card(kMailFromPeter);
    ai->setProvider(AIProviderKind::off);
    // Marking the request as checked does not help when the provider is off.
    EXPECT_EQ(drain(model->runStream(QStringLiteral("P"), true)).error,
              QStringLiteral("KI ist ausgeschaltet."));

    ai->setProvider(AIProviderKind::cloud);
    ai->setCloudMaskingEnabled(true);
    // With cloud protection on, a request not marked as checked is blocked before it reaches the
    // provider, as the empty prompt list below shows.
    EXPECT_EQ(drain(model->runStream(QStringLiteral("P"), false)).error,
              QStringLiteral("Cloud-Schutz: Diese Anfrage wurde nicht geprüft und deshalb blockiert."));
    EXPECT_TRUE(cloud.prompts.isEmpty());
    EXPECT_EQ(drain(model->runStream(QStringLiteral("P"), true)).text, QStringLiteral("ok"));
    // Exactly one prompt arrived: the checked one, and the blocked one was not sent later.
    EXPECT_EQ(cloud.prompts, QStringList{QStringLiteral("P")});
}

TEST_F(ReplyComposerModelTest, MaskingOnlyWithCloudProtectionAmountsFromTheSetting) {
    struct Case {
        const char* name;
        AIProviderKind provider;
        bool masking;
        bool amounts;
        bool isCloud;
        // Three states: empty for no masking at all, otherwise whether amounts are masked too. A
        // false value therefore still means a masked draft.
        std::optional<bool> maskAmounts;
    };
    // Amounts matter only where masking applies. The local row has both settings on and still gets
    // no session, because masking is tied to the cloud provider.
    const std::vector<Case> cases = {
        {"cloud, protection on, amounts on", AIProviderKind::cloud, true, true, true, true},
        {"cloud, protection on, amounts off", AIProviderKind::cloud, true, false, true, false},
        {"cloud, protection off", AIProviderKind::cloud, false, true, true, std::nullopt},
        {"local", AIProviderKind::local, true, true, false, std::nullopt},
        {"system model", AIProviderKind::apple, true, true, false, std::nullopt},
        {"off", AIProviderKind::off, true, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ai->setProvider(c.provider);
        ai->setCloudMaskingEnabled(c.masking);
        ai->setMaskAmountsEnabled(c.amounts);
        // Built after the settings of the row, since the card notes at opening whether it works
        // with the cloud.
        const auto model = card(kMailFromPeter);
        EXPECT_EQ(model->isCloudAtOpen(), c.isCloud);
        EXPECT_EQ(model->maskingForDraft(), c.maskAmounts);
        // The draft card is created but not begun, so the system model row needs no provider
        // behind it.
        model->startDraft();
        AIDraftModel* draft = model->draftModel();
        ASSERT_NE(draft, nullptr);
        EXPECT_EQ(draft->title(), QStringLiteral("Antwort-Entwurf"));
        EXPECT_EQ(draft->isCloud(), c.isCloud);
        EXPECT_EQ(draft->isMasked(), c.maskAmounts.has_value());
        // Fatal because the session is dereferenced next. It exists exactly when the draft is
        // masked.
        ASSERT_EQ(model->maskingSession() != nullptr, c.maskAmounts.has_value());
        if (c.maskAmounts) {
            EXPECT_EQ(model->maskingSession()->includeAmounts(), *c.maskAmounts);
            EXPECT_TRUE(model->maskingSession()->mappings().isEmpty()) << "a new, empty session";
        }
    }
}

}  // namespace
