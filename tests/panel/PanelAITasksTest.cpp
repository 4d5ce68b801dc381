// What the panel hands a language-model task: the revision prompt (German in every interface
// language), the run through the AI service (off ends at once, an unreviewed cloud request is
// blocked, no tone line) and the titled board snippets a reply may mention.
#include "PanelAITaskCardSupport.h"
#include "PanelControllerTestSupport.h"

#include "../ai/RecordingProvider.h"

#include <AIError.h>
#include <AIService.h>
#include <AppLanguage.h>
#include <FakeSettingsBackend.h>
#include <PanelAITasks.h>
#include <Prompts.h>
#include <TextPieceStream.h>
#include <TonePreset.h>

#include <AIDraftModel.h>
#include <BundleInfo.h>
#include <CloudService.h>
#include <DetachedOverlayPanel.h>
#include <FakeSecretStore.h>
#include <LoopbackHttpServer.h>
#include <PIIReviewModel.h>
#include <QmlWarnings.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

namespace {

// How a stream ended: its pieces and its error text (empty after a normal end).
struct Outcome {
    // Pieces stay separate and in arrival order, so a test can compare where the stream was cut as
    // well as the text.
    QStringList pieces;
    QString error;
    // Set by a normal end and by a failure alike. False after `drain` means the stream sent
    // neither signal in time, which an empty `error` alone would not show.
    bool ended = false;
};

// Takes over the stream and spins the event loop until it finishes or fails. The slots are
// connected before the loop runs, because a signal emitted before its connection would be lost.
Outcome drain(std::unique_ptr<TextPieceStream> stream) {
    Outcome outcome;
    QObject::connect(stream.get(), &TextPieceStream::piece,
                     [&](const QString& piece) { outcome.pieces.append(piece); });
    QObject::connect(stream.get(), &TextPieceStream::finished, [&] { outcome.ended = true; });
    QObject::connect(stream.get(), &TextPieceStream::failed, [&](const AIError& error) {
        outcome.error = error.description();
        outcome.ended = true;
    });
    // An ASSERT cannot be used in a function that returns a value. A timeout after 2 seconds
    // therefore records a failure and the pieces received so far are still returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.ended; }, 2000)) << "the stream did not end";
    return outcome;
}

// The full expected prompt for the draft "Liebe Anna", the instruction "kürzer" and the source
// "Die Quelle.": first the draft between two rules, then the instruction, then the source after a
// third rule. It is spelled out here, so a change in wording or order breaks the comparison.
const QString kRevisionOfEntwurf = QStringLiteral(
    "Hier ist mein bisheriger Entwurf:\n---\nLiebe Anna\n---\nÜberarbeite diesen Entwurf gemäß "
    "folgender Anweisung, behalte alles Übrige bei und gib NUR den überarbeiteten Text aus: "
    "kürzer\n\n---\nDie Quelle.");

// Runs the AI service over two recording providers, without a panel. `service` is declared last
// and so destroyed first, while the settings and the providers handed to it by address still
// exist.
class PanelAITasksServiceTest : public ::testing::Test {
protected:
    FakeSettingsBackend settings;
    RecordingProvider local;
    RecordingProvider cloud;
    std::unique_ptr<AIService> service;

    void SetUp() override {
        // The middle provider slot stays empty; the tests on this fixture select only off, local
        // and cloud.
        service = std::make_unique<AIService>(settings,
                                              AIService::Providers{&local, nullptr, &cloud});
        // A saved instruction is set so that the system prompt has user text in it when the tone
        // test compares it.
        service->setSavedInstructions({QStringLiteral("Schreibe in der Sie-Form.")});
        // The local answer comes in two pieces and the cloud answer in one with other words, so
        // the pieces alone show which provider ran.
        local.pieces = {QStringLiteral("Kurz"), QStringLiteral(" und gut.")};
        cloud.pieces = {QStringLiteral("Aus der Cloud.")};
    }
    // The setting reader is not part of the fixture and would outlive it. Clearing it keeps the
    // language chosen by one test from reaching the next.
    void TearDown() override { AppLanguages::setSettingReader({}); }
};

// Both passes compare with the same constant, so a prompt that followed the interface language
// would fail for at least one of them.
TEST_F(PanelAITasksServiceTest, TheRevisionPromptIsGermanInBothInterfaceLanguages) {
    for (const QString& language : {QStringLiteral("de"), QStringLiteral("en")}) {
        // The language is captured by value because the reader stays installed after the loop
        // variable is gone.
        AppLanguages::setSettingReader([language] { return language; });
        EXPECT_EQ(PanelAITasks::revisionPrompt(QStringLiteral("Liebe Anna"), QStringLiteral("kürzer"),
                                               QStringLiteral("Die Quelle.")),
                  kRevisionOfEntwurf)
            << language.toStdString();
    }
}

// Each row sets the provider, the masking switch and the reviewed flag, then checks the pieces,
// the error and how often each provider was called. Only the combination of cloud, masking on and
// not reviewed is blocked: it must give the error text and 0 calls to either provider. The local
// row has the same two flags and still runs.
TEST_F(PanelAITasksServiceTest, TheRunFollowsTheProviderAndTheCloudProtection) {
    struct Case {
        const char* name;
        AIProviderKind provider;
        bool masking;
        bool reviewed;
        QStringList pieces;
        QString error;
        int localCalls;
        int cloudCalls;
    };
    const QString blocked = QStringLiteral(
        "Cloud-Schutz: Diese Anfrage wurde nicht geprüft und deshalb blockiert.");
    const std::vector<Case> cases = {
        {"off", AIProviderKind::off, true, true, {}, QStringLiteral("KI ist ausgeschaltet."), 0, 0},
        {"local", AIProviderKind::local, true, false,
         {QStringLiteral("Kurz"), QStringLiteral(" und gut.")}, QString(), 1, 0},
        {"cloud unreviewed, protected", AIProviderKind::cloud, true, false, {}, blocked, 0, 0},
        {"cloud reviewed, protected", AIProviderKind::cloud, true, true,
         {QStringLiteral("Aus der Cloud.")}, QString(), 0, 1},
        {"cloud unprotected", AIProviderKind::cloud, false, false,
         {QStringLiteral("Aus der Cloud.")}, QString(), 0, 1},
    };
    for (const Case& c : cases) {
        // All rows share the two recorders. Without clearing, the last row would count 2 cloud
        // calls instead of 1, because the reviewed cloud row before it already made one.
        local.calls.clear();
        cloud.calls.clear();
        service->setProvider(c.provider);
        service->setCloudMaskingEnabled(c.masking);
        const Outcome outcome =
            drain(PanelAITasks::streamAIText(*service, QStringLiteral("Kürze das."), c.reviewed));
        // Checked per row because an empty `error` also fits a stream that never ended.
        EXPECT_TRUE(outcome.ended) << c.name;
        EXPECT_EQ(outcome.pieces, c.pieces) << c.name;
        EXPECT_EQ(outcome.error, c.error) << c.name;
        EXPECT_EQ(int(local.calls.size()), c.localCalls) << c.name;
        EXPECT_EQ(int(cloud.calls.size()), c.cloudCalls) << c.name;
    }
}

TEST_F(PanelAITasksServiceTest, TheSystemPromptCarriesNoToneLine) {
    service->setProvider(AIProviderKind::local);
    // The outcome is not needed; draining lets the run finish so that the recorded call can be
    // examined.
    drain(PanelAITasks::streamAIText(*service, QStringLiteral("Kürze das."), false));
    // Stops the test here if no call was recorded, since the next lines read `calls[0]`.
    ASSERT_EQ(local.calls.size(), 1u);
    EXPECT_EQ(local.calls[0].system, Prompts::systemPrompt(service->savedInstructions(), std::nullopt));
    EXPECT_EQ(local.calls[0].prompt, QStringLiteral("Kürze das."));
    // A second check that does not depend on the comparison above: no preset's own line may appear
    // in the prompt that was sent.
    for (const TonePreset tone : kAllTonePresets) {
        const QString withTone = Prompts::systemPrompt({}, tone);
        // Built without saved instructions, and its last line is taken as the tone's. Were that
        // line empty, `contains` would return true and the check would fail, so it cannot pass by
        // having nothing to look for.
        const QString toneLine = withTone.split(QLatin1Char('\n')).last();
        EXPECT_FALSE(local.calls[0].system.contains(toneLine));
    }
}

// Runs on the plain panel test graph, without a cloud server or a task card, because only the
// model's list of snippets is examined.
class PanelReplySnippetsTest : public PanelControllerTest {
protected:
    void SetUp() override {
        PanelControllerTest::SetUp();
        build();
    }
    // Asks the model anew on each call and joins each snippet as "title=content", so one list
    // comparison covers selection, order and both fields.
    QStringList titles() {
        QStringList result;
        for (const PromptSnippet& snippet : model().replySnippets()) {
            result.append(snippet.title + QLatin1Char('=') + snippet.content);
        }
        return result;
    }
};

// `addItem` takes the text first and the title second. Later items stand higher on the board, so
// "Anrede" comes before "Blank" and "Abschluss", while the boards keep the order they were made
// in.
TEST_F(PanelReplySnippetsTest, OnlyTitledTextsOfReachableBoardsInTheirOrder) {
    const Board open = makeBoard(QStringLiteral("Offen"));
    const Board locked = makeBoard(QStringLiteral("Geschützt"), true);
    const Board later = makeBoard(QStringLiteral("Später"));
    addItem(open, QStringLiteral("ohne Titel"));
    addItem(open, QStringLiteral("leerer Titel"), QString());
    addItem(open, QStringLiteral("Gruss"), QStringLiteral("Abschluss"));
    // Here the text is blank, not the title. The item counts, and its two spaces must come back
    // unchanged as "Blank=  ".
    addItem(open, QStringLiteral("  "), QStringLiteral("Blank"));
    addItem(open, QStringLiteral("Hallo"), QStringLiteral("Anrede"));  // top of the board
    addItem(locked, QStringLiteral("geheim"), QStringLiteral("PIN"));
    addItem(later, QStringLiteral("IBAN folgt"), QStringLiteral("Bank"));
    // Has a title like the others, but the statement below turns it into an image without text, so
    // the title alone must not bring it into the list.
    BoardItem image = addItem(later, QStringLiteral("x"), QStringLiteral("Bild"));
    executeSql(QStringLiteral("UPDATE boardItem SET encPlainText = NULL, kind = 'image' WHERE id = %1")
                   .arg(*image.id));

    controller->showPanel();
    model().reload(false);
    // Of the five items on "Offen", the one without a title and the one with an empty title drop
    // out. The locked board adds nothing, and "Später" gives only its text item.
    EXPECT_EQ(titles(), QStringList({QStringLiteral("Anrede=Hallo"), QStringLiteral("Blank=  "),
                                     QStringLiteral("Abschluss=Gruss"),
                                     QStringLiteral("Bank=IBAN folgt")}));

    // Unlocked, the protected board counts in its place; after the panel hid it is gone.
    env->setUnlockedBoardIDs({*locked.id});
    // There is no reload after unlocking, so the list must follow the unlocked IDs by itself.
    // "PIN" appears between the items of the first and the third board, not at the end.
    EXPECT_EQ(titles(), QStringList({QStringLiteral("Anrede=Hallo"), QStringLiteral("Blank=  "),
                                     QStringLiteral("Abschluss=Gruss"), QStringLiteral("PIN=geheim"),
                                     QStringLiteral("Bank=IBAN folgt")}));
    controller->hidePanel();
    controller->showPanel();
    EXPECT_FALSE(titles().contains(QStringLiteral("PIN=geheim")));
}

// The update overwrites the text of every item on "Kaputt" with a single zero byte that cannot be
// read as text. The failure must stay within that board: the result is exactly "B=b", with neither
// an empty entry for "A" nor an empty list.
TEST_F(PanelReplySnippetsTest, AnUnreadableBoardOffersNothingTheOthersStillDo) {
    const Board broken = makeBoard(QStringLiteral("Kaputt"));
    const Board fine = makeBoard(QStringLiteral("Gut"));
    addItem(broken, QStringLiteral("a"), QStringLiteral("A"));
    addItem(fine, QStringLiteral("b"), QStringLiteral("B"));
    executeSql(QStringLiteral("UPDATE boardItem SET encPlainText = X'00' WHERE boardId = %1")
                   .arg(*broken.id));
    controller->showPanel();
    model().reload(false);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("B=b")});
}

// Follows one prompt from masking through review, sending and streaming to the paste. The server
// sees placeholders only, while the card and the clipboard hold the original values.
TEST_F(PanelAITaskCardTest, AMaskedPromptLeavesOnlyAfterTheReviewAndThePasteHoldsTheOriginals) {
    // The cuts fall inside the placeholders: "[NA" and "ME_1]" arrive in different pieces, as do
    // "[IB" and "AN_1]". Replacing placeholders piece by piece would miss both.
    LoopbackHttpServer server(answer({QStringLiteral("Zahlung an [NA"), QStringLiteral("ME_1] auf [IB"),
                                      QStringLiteral("AN_1] veranlasst.")}));
    ASSERT_TRUE(server.isListening());
    useCloud(server);
    windowSystem.setFrontmostWindow(WindowSystem::WindowHandle{42});
    build();
    controller->showPanel();
    const QString source = QStringLiteral(
        "Hallo Peter\n\nbitte überweise den Betrag an Anna Meier, IBAN CH93 0076 2011 6238 5295 7.\n\n"
        "Gruss\nLea");
    model().openSummaryTask(source);
    AIDraftModel* draft = draftCard();
    ASSERT_NE(draft, nullptr);
    EXPECT_TRUE(draft->isCloud());
    EXPECT_TRUE(draft->isMasked());
    ASSERT_TRUE(draft->isReviewing());
    PIIReviewModel* review = draft->reviewModel();
    // Kept from before sending, to be compared with what the server receives.
    const QString masked = review->maskedPrompt();
    EXPECT_FALSE(masked.contains(QStringLiteral("Anna Meier"))) << masked.toStdString();
    EXPECT_FALSE(masked.contains(QStringLiteral("CH93"))) << masked.toStdString();
    EXPECT_TRUE(masked.contains(QStringLiteral("[NAME_1]"))) << masked.toStdString();
    EXPECT_TRUE(masked.contains(QStringLiteral("[IBAN_1]"))) << masked.toStdString();
    // A request could start from the event loop or from the task runner. Both get a chance to run,
    // otherwise a count of 0 would prove little.
    QTest::qWait(100);
    taskRunner.runAll();
    EXPECT_EQ(server.requestCount(), 0) << "nothing leaves before \"Geprüft senden\"";

    review->send();
    ASSERT_TRUE(pumpUntil([&] { return !draft->isStreaming(); }));
    ASSERT_EQ(server.requestCount(), 1);
    const QByteArray body = server.requests().at(0).body;
    const QJsonObject request = QJsonDocument::fromJson(body).object();
    // Message 0 is the system prompt and message 1 the user's prompt, which must be exactly the
    // text shown in the review.
    const QString sent = request.value(QStringLiteral("messages")).toArray().at(1).toObject()
                             .value(QStringLiteral("content")).toString();
    EXPECT_EQ(sent, masked);
    // Searches the raw body, so the system message and all other fields are covered too. The
    // search terms are plain ASCII and do not depend on how JSON escapes umlauts.
    EXPECT_FALSE(body.contains("Anna Meier"));
    EXPECT_FALSE(body.contains("CH93"));
    EXPECT_FALSE(draft->hasError()) << draft->errorTextValue().toStdString();
    // `[NAME_1]` becomes "Anna Meier" again, and `[IBAN_1]` the number with the same spaces as in
    // the source.
    const QString expected =
        QStringLiteral("Zahlung an Anna Meier auf CH93 0076 2011 6238 5295 7 veranlasst.");
    EXPECT_EQ(draft->text(), expected);

    draft->pasteDraft();
    pumpUntil([&] { return !model().hasOverlay(); }, 2000);
    // Runs what is still waiting on the manual clock, so the clipboard and the keystroke count are
    // read after the delayed steps.
    scheduler.runAll();
    EXPECT_EQ(clipboard.read().data.value(QStringLiteral("text/plain;charset=utf-8")),
              expected.toUtf8());
    EXPECT_EQ(syntheticInput.pasteKeystrokeCount(), 1);
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

// A saved instruction is the user's own text: its personal data leaves as the placeholders of
// the card's session, shows in the review's instruction part and comes back in the answer. The
// program's own lines of the system prompt go out as they are.
TEST_F(PanelAITaskCardTest, SavedInstructionsLeaveMaskedAndComeBackInTheAnswer) {
    // The source text of this test has no personal data, so the `[NAME_1]` in the answer can only
    // stand for the name in the saved instruction.
    LoopbackHttpServer server(answer({QStringLiteral("Gruss\n[NAME_1]")}));
    ASSERT_TRUE(server.isListening());
    useCloud(server);
    const QString rule = QStringLiteral("Unterschreibe immer mit Max Mustermann, Tel. 030 12345678");
    env->aiService().setSavedInstructions({rule});
    windowSystem.setFrontmostWindow(WindowSystem::WindowHandle{42});
    build();
    controller->showPanel();
    model().openSummaryTask(QStringLiteral("Das Meeting ist auf Donnerstag verschoben."));
    AIDraftModel* draft = draftCard();
    ASSERT_NE(draft, nullptr);
    ASSERT_TRUE(draft->isReviewing());
    PIIReviewModel* review = draft->reviewModel();
    const QString instruction = review->instructionPart();
    EXPECT_FALSE(instruction.contains(QStringLiteral("Mustermann"))) << instruction.toStdString();
    EXPECT_FALSE(instruction.contains(QStringLiteral("12345678"))) << instruction.toStdString();
    EXPECT_TRUE(instruction.contains(QStringLiteral("[NAME_1]"))) << instruction.toStdString();
    EXPECT_TRUE(instruction.contains(QStringLiteral("[TEL_1]"))) << instruction.toStdString();
    // At least the name and the phone number; the bound leaves room for further masks in the
    // instruction.
    EXPECT_GE(review->instructionMaskCount(), 2);

    review->send();
    ASSERT_TRUE(pumpUntil([&] { return !draft->isStreaming(); }));
    ASSERT_EQ(server.requestCount(), 1);
    const QByteArray body = server.requests().at(0).body;
    EXPECT_FALSE(body.contains("Mustermann")) << body.toStdString();
    EXPECT_FALSE(body.contains("12345678")) << body.toStdString();
    const QString system = QJsonDocument::fromJson(body).object().value(QStringLiteral("messages"))
                               .toArray().at(0).toObject().value(QStringLiteral("content")).toString();
    // Only the name and the number are replaced; the words of the instruction around them must
    // arrive unchanged.
    EXPECT_TRUE(system.contains(QStringLiteral("Unterschreibe immer mit [NAME_1], Tel. [TEL_1]")))
        << system.toStdString();
    // `section` with 0 and 1 takes the first two lines of the unmasked system prompt, and the sent
    // one must begin with them.
    EXPECT_TRUE(system.startsWith(env->aiService().systemPrompt(std::nullopt).section(u'\n', 0, 1)))
        << "the program's own lines are not masked";
    EXPECT_EQ(draft->text(), QStringLiteral("Gruss\nMax Mustermann"));
}

// Return in the refinement field sends the refinement, as the arrow does: with cloud protection
// and a new name in it, that is the review; the draft under it is neither pasted nor closed.
TEST_F(PanelAITaskCardTest, ReturnInTheRefinementFieldSendsTheRefinementThroughTheReview) {
    LoopbackHttpServer server(answer({QStringLiteral("Erster Satz.")}));
    ASSERT_TRUE(server.isListening());
    useCloud(server);
    build();
    controller->showPanel();
    model().openSummaryTask(QStringLiteral("Ein Text ohne Namen."));
    AIDraftModel* draft = draftCard();
    ASSERT_NE(draft, nullptr);
    // The test accepts either course for this source: if a review opens it is sent on, otherwise
    // the request is already under way.
    if (draft->isReviewing()) draft->reviewModel()->send();
    // Waiting for text as well keeps the loop from stopping at a moment when nothing is streaming
    // because no answer has come yet.
    ASSERT_TRUE(pumpUntil([&] { return !draft->isStreaming() && !draft->text().isEmpty(); }));
    QQuickItem* card = controller->overlayCard();
    auto* field = card->findChild<QQuickItem*>(QStringLiteral("refinementField"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    field->forceActiveFocus();
    // Key events go to the item with the window's focus, so typing before the field has it would
    // lose characters.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }));
    for (const QChar c : QStringLiteral("Gruss an Peter Muster")) QTest::keyClick(card->window(), c.toLatin1());
    // Confirms that the typed text reached the draft model; otherwise Return would be tested on an
    // empty or partial refinement.
    ASSERT_EQ(draft->refinement(), QStringLiteral("Gruss an Peter Muster"));
    QTest::keyClick(card->window(), Qt::Key_Return);
    // The condition is never true, so this pumps for the full 200 ms. That gives an unwanted
    // paste, close or request time to happen before the checks below.
    pumpUntil([] { return false; }, 200);
    scheduler.runAll();
    EXPECT_TRUE(draft->isReviewing()) << "the refinement waits in the review";
    EXPECT_EQ(syntheticInput.pasteKeystrokeCount(), 0) << "the old draft was pasted";
    EXPECT_TRUE(model().hasOverlay());
    // The one request is the first draft's.
    EXPECT_EQ(server.requestCount(), 1) << "nothing more leaves before the review";
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

// Takes the card through its error, review and finished looks in one test and collects the QML
// warnings of all three at the end.
TEST_F(PanelAITaskCardTest, TheCardLoadsWithoutWarningsInEveryLook) {
    LoopbackHttpServer server(answer({QStringLiteral("Erster Satz."), QStringLiteral(" Zweiter.")}));
    build();
    controller->showPanel();
    // With the provider off the task fails without a request, which is the shortest way to the
    // error look.
    env->aiService().setProvider(AIProviderKind::off);
    model().openSummaryTask(QStringLiteral("Ein Text."));
    AIDraftModel* draft = draftCard();
    ASSERT_NE(draft, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return draft->hasError(); }));
    QQuickItem* card = controller->overlayCard();
    auto* errorLine = card->findChild<QQuickItem*>(QStringLiteral("errorLine"));
    ASSERT_NE(errorLine, nullptr);
    EXPECT_TRUE(errorLine->isVisible());
    EXPECT_FALSE(card->findChild<QQuickItem*>(QStringLiteral("draftTextArea"))->isVisible());
    model().closeOverlay();

    useCloud(server);
    model().openSummaryTask(QStringLiteral("Grüsse an Anna Meier"));
    draft = draftCard();
    ASSERT_NE(draft, nullptr);
    ASSERT_TRUE(draft->isReviewing());
    // The first card belonged to the overlay closed above, so the item is fetched again instead of
    // using the old pointer.
    card = controller->overlayCard();
    auto* reviewLoader = card->findChild<QQuickItem*>(QStringLiteral("reviewLoader"));
    ASSERT_NE(reviewLoader, nullptr);
    EXPECT_TRUE(reviewLoader->isVisible());
    EXPECT_FALSE(card->findChild<QQuickItem*>(QStringLiteral("actionRow"))->isVisible());
    draft->reviewModel()->send();
    ASSERT_TRUE(pumpUntil([&] { return !draft->isStreaming(); }));
    // The two pieces are joined as they came; the space between the sentences is the start of the
    // second piece.
    EXPECT_EQ(draft->text(), QStringLiteral("Erster Satz. Zweiter."));
    auto* editor = card->findChild<QQuickItem*>(QStringLiteral("draftEditor"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->property("text").toString(), QStringLiteral("Erster Satz. Zweiter."));
    // Once the stream has ended, the text must be open for editing.
    EXPECT_FALSE(editor->property("readOnly").toBool());
    // An edit in the view is the draft's text.
    editor->setProperty("text", QStringLiteral("Bearbeitet."));
    EXPECT_EQ(draft->text(), QStringLiteral("Bearbeitet."));
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
