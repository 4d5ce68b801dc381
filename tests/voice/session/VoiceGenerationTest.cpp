// A voice session's requests to the language model, its named texts and its paste, over the
// composition root with fakes. The answers come from an OpenAI-compatible service on a loopback
// server ("Eigener Endpunkt"), so what leaves the computer is read exactly as sent: the masked
// prompt of a reviewed cloud request, a regenerated prompt, a revision.
#include <FakeEnvironmentTest.h>
#include <LoopbackCloud.h>
#include <LoopbackHttpServer.h>
#include <QtApplicationEnvironment.h>

#include <VoicePanelHost.h>
#include <VoiceSessionController.h>
#include <FakeVoicePanelHost.h>

#include <AIService.h>
#include <AppEnvironment.h>
#include <AppLanguage.h>
#include <BoardStore.h>
#include <BundleInfo.h>
#include <ClipStore.h>
#include <CloudService.h>
#include <FakeSecretStore.h>
#include <MaskingSession.h>
#include <PIIReviewModel.h>
#include <PasteboardWatcher.h>
#include <SettingsBackend.h>
#include <TextPieceStream.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

// Drives a VoiceSessionController through generating, reviewing, regenerating, revising,
// cancelling and pasting, and judges it by what can be seen from outside: its phase, the prompts
// in the request bodies, the panel and the text on the clipboard at each paste keystroke. A test
// queues its answers first, then calls the controller, then pumps until a phase or request count
// is reached. Answers are matched to requests by arrival order alone. Network waits run in real
// time through the Qt event loop, while pastes hang on the fake scheduler and need it advanced.
// The two printers make failed comparisons readable.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// Stays outside the unnamed namespace because gtest finds PrintTo through the namespace of the
// argument's type. A missing template prints as none, so that it can be told from an empty one
// when two phases differ only there.
inline void PrintTo(const VoicePhase& phase, std::ostream* os) {
    *os << "phase " << int(phase.kind) << " instruction \"" << phase.instruction.toStdString()
        << "\" text \"" << phase.text.toStdString() << "\" template "
        << (phase.templateText ? phase.templateText->toStdString() : std::string("none"))
        << " message \"" << phase.message.toStdString() << '"';
}

namespace {

// Registered during static initialisation, so it is in place before the tests run. gtest takes
// ownership of the pointer, so nothing here deletes it. The event loop and the posted events used
// below need the application object it provides.
const ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("tavrin-voice-generation-test"));

using Kind = VoicePhase::Kind;

// The same address is written out inside kContext. Change both together, because the tests look
// for this constant in prompts and in unmasked answers that come from kContext.
const QString kAnnaMail = QStringLiteral("anna.keller@example.ch");
// Absent from kContext, so it counts as new personal data when it first turns up in a follow-up,
// where it becomes [MAIL_2].
const QString kPeterMail = QStringLiteral("peter.muster@example.com");
const QString kContext = QStringLiteral("Bitte Rückruf an anna.keller@example.ch bis Freitag.");

// Greets one person and is signed by another, so a reply has to swap the two names. It also serves
// as the copied mail from which a template takes its recipient's first name.
const QString kMailFromPeter = QStringLiteral(
    "Hallo Anna,\n\ndanke für die Unterlagen, ich schaue sie mir bis morgen an.\n\n"
    "Viele Grüße\nPeter Muster");

// The environment, scheduler, task runner, clipboard and window system come from the base class.
// This fixture adds the cloud side and the controller, and each test chooses with useCloud()
// whether prompts are masked. Without that call the AI stays switched off.
class VoiceGenerationTest : public FakeEnvironmentTest {
protected:
    // Handed to the environment by address in SetUp and again to the loopback helper in
    // useCloud(), so both work on the same store.
    FakeSecretStore secrets;
    // Tells apart a panel that is visible from one that exists at all. The tests use the second to
    // prove that cancelling or inserting removed it.
    FakeVoicePanelHost panel;
    // Held by pointer so that TearDown can destroy it at a chosen moment, before the server and
    // the environment it works with.
    std::unique_ptr<VoiceSessionController> controller;

    // The answers the server gives, one per request in order; "ok" when none is left.
    QMutex scriptMutex;
    // Filled by respond() and emptied by the server's handler, both under scriptMutex.
    QList<LoopbackHttpServer::Response> script;
    std::unique_ptr<LoopbackHttpServer> server;

    // What the target window would paste at each keystroke.
    QStringList pastedTexts;

    void SetUp() override {
        // The replacements have to be made on the parts before they are moved into the
        // environment.
        AppEnvironmentParts p = fakeParts();
        p.secretStore = &secrets;
        p.writeDiagnostic = [](const QString&) {};
        env = std::make_unique<AppEnvironment>(std::move(p));
        env->start();
        // Finishes the background work that start() queued, so that it does not run in the middle
        // of a test's first request.
        taskRunner.runAll();

        // The controller gets plain pointers to objects owned by the fixture, so all of them must
        // outlive it.
        VoiceSessionController::Parts parts;
        parts.environment = env.get();
        parts.panelHost = &panel;
        parts.scheduler = &scheduler;
        parts.windowSystem = &windowSystem;
        // The controller reads the test's time through this instead of the system clock, which
        // keeps it in step with the times given to the clips.
        parts.clock = [this] { return now(); };
        controller = std::make_unique<VoiceSessionController>(std::move(parts));

        // The handler ignores the request itself. It hands out the next queued answer, so a test
        // with two requests must be certain which one arrives first.
        server = std::make_unique<LoopbackHttpServer>([this](const LoopbackHttpServer::Request&) {
            QMutexLocker lock(&scriptMutex);
            // The fallback keeps an unexpected request from hanging; such a request still shows up
            // in requestCount() and promptsSent().
            return script.isEmpty() ? answer({QStringLiteral("ok")}) : script.takeFirst();
        });
        // Reads the clipboard at the moment of the keystroke, as a target window would. Reading it
        // at the end of a test would miss whatever the clipboard held in between.
        syntheticInput.setOnPasteKeystroke([this] { pastedTexts.append(clipboardText()); });
    }

    void TearDown() override {
        // The controller goes first, so that no stream of its own is left when the server stops.
        // The server must then go before the fixture's members, because its handler uses script
        // and scriptMutex.
        controller.reset();
        server.reset();
        // Deferred deletions normally wait for a running event loop, and none runs after the test
        // body. Sending them explicitly deletes those objects now instead of during a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A session held over a window in front: its pastes go there.
    void startSessionOverAWindow() {
        // Must happen before the session starts, because pastes go to the window that was in front
        // at that moment.
        windowSystem.setFrontmostWindow(WindowSystem::WindowHandle{41});
        controller->startVoiceSession(VoiceController::Mode::command, QStringLiteral("Kontext"),
                                      QStringLiteral("Auswahl: Kontext"));
        // Lets the work that the start posted run, so that the caller meets a settled session.
        settle(50);
    }

    // The cloud through the loopback server, with cloud protection as given.
    void useCloud(bool masking) {
        // Writes the settings and the key that point the cloud service at this server. It has to
        // come before generate(), since the port is known only once the server runs.
        useLoopbackCloud(*env, settingsBackend, secrets, server->url("/v1"), masking);
    }

    // Builds one server-sent event in the shape of a streamed chat completion. The piece "ok"
    // becomes data: {"choices":[{"delta":{"content":"ok"}}]} followed by a blank line, which ends
    // the event.
    static QByteArray event(const QString& piece) {
        const QJsonObject delta{{QStringLiteral("content"), piece}};
        const QJsonObject choice{{QStringLiteral("delta"), delta}};
        const QJsonObject body{{QStringLiteral("choices"), QJsonArray{choice}}};
        // Compact output matters: the indented form contains line breaks, and each of them would
        // end the data line in the middle of the JSON.
        return "data: " + QJsonDocument(body).toJson(QJsonDocument::Compact) + "\n\n";
    }

    // One streamed answer of `pieces`.
    static LoopbackHttpServer::Response answer(const QStringList& pieces) {
        // An empty list gives a stream that holds only the end marker, which is how a test gets an
        // answer with no text at all.
        QList<LoopbackHttpServer::Write> writes;
        // The first number is the delay in milliseconds. A short gap lets the pieces arrive one by
        // one rather than as a single block.
        for (const QString& piece : pieces) writes.append({2, event(piece), {}});
        writes.append({0, "data: [DONE]\n\n", {}});
        return LoopbackHttpServer::Response::eventStream(writes);
    }

    // An answer whose first piece comes at once and whose rest follows `holdMs` later.
    static LoopbackHttpServer::Response slowAnswer(const QString& first, const QString& rest,
                                                   int holdMs = 1000) {
        // The default hold of 1000 ms is tied to the tests that settle for 1500 ms afterwards: by
        // then the rest would have arrived. Raise one only together with the other, or those tests
        // pass without having waited long enough.
        return LoopbackHttpServer::Response::eventStream(
            {{0, event(first), {}}, {holdMs, event(rest), {}}, {0, "data: [DONE]\n\n", {}}});
    }

    void respond(LoopbackHttpServer::Response response) {
        // Call this before the request is made. An answer queued too late is left for the next
        // request, and the current one gets "ok".
        QMutexLocker lock(&scriptMutex);
        script.append(std::move(response));
    }

    // Runs the event loop and the environment's background work until `done` holds.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10'000) {
        // Gives false when the time runs out, so callers wrap it in ASSERT_TRUE or EXPECT_TRUE
        // when the condition matters.
        return LoopbackHttpServer::waitUntil(
            [&] {
                // Runs before the check in each round, so that done() already sees the effect of
                // finished tasks. Without it, work handed to the fake runner would stay queued
                // while the event loop turns.
                taskRunner.runAll();
                return done();
            },
            timeoutMs);
    }
    // Runs the event loop for a while: what could arrive in that time has arrived.
    void settle(int ms = 150) {
        // The condition never holds, so this takes the full time given. It is meant for proving
        // that something does not happen, and each call costs that much real time.
        pumpUntil([] { return false; }, ms);
    }
    bool waitForPhase(Kind kind) {
        // Returns at once if the controller is already in that phase. For a second answer, check
        // first that the phase has left preview, or wait on the text or the request count as well.
        return pumpUntil([&] { return controller->phase().kind == kind; });
    }

    // The user prompt of every request the service got, in order.
    QStringList promptsSent() const {
        // The user's prompt is taken as the last entry of messages. A body that cannot be read
        // gives an empty string instead of being left out, so the positions still match the order
        // of the requests.
        QStringList prompts;
        for (const LoopbackHttpServer::Request& request : server->requests()) {
            const QJsonArray messages =
                QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray();
            prompts.append(messages.last().toObject().value(QStringLiteral("content")).toString());
        }
        return prompts;
    }

    QString clipboardText() const {
        // A clipboard without plain text reads as an empty string here, the same as one that holds
        // empty text.
        return QString::fromUtf8(
            clipboard.current().dataFor(QString::fromLatin1(Clipboard::kPlainTextUtf8Type))
                .value_or(QByteArray()));
    }

    // Approves the review as its "Geprüft senden" does.
    void sendReview() {
        // A fatal assertion in a helper leaves only the helper, so the calling test continues
        // after a failure here. The check still prevents a call through a null model.
        ASSERT_NE(controller->cloudReviewModel(), nullptr);
        controller->cloudReviewModel()->send();
        // The approval is queued behind the review's signal; nothing else runs meanwhile.
        QCoreApplication::sendPostedEvents(controller.get(), QEvent::MetaCall);
    }

    // A finished answer in the preview, asked for in a session that is not masked.
    void previewOf(const QString& answerText, const QString& context = kContext) {
        // The answer is queued before generate(), so it is the one this request receives, provided
        // that no earlier answer is still waiting in script.
        respond(answer({answerText}));
        // The final false says that this is not a reply, so greeting and signature are left as the
        // model wrote them.
        controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Fasse zusammen"),
                             context, false);
        ASSERT_TRUE(waitForPhase(Kind::preview));
    }
};

// --- Cloud review -----------------------------------------------------------------------------

TEST_F(VoiceGenerationTest, CloudProtectionReviewsFirstThenSendsTheMaskedPromptAndUnmasks) {
    useCloud(true);
    // The answer carries the placeholder, as a model would return it after seeing only the masked
    // prompt. The test can then tell unmasking from an answer that already held the address.
    respond(answer({QStringLiteral("Rückruf an "), QStringLiteral("[MAIL_1] ist notiert.")}));
    // The first text goes into the prompt, while the second is the one shown in the phase and kept
    // as the instruction. They differ here so that a mix-up would be noticed.
    controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Zusammenfassen"),
                         kContext, false);

    EXPECT_EQ(controller->phase(), VoicePhase::cloudReview());
    PIIReviewModel* review = controller->cloudReviewModel();
    ASSERT_NE(review, nullptr);
    // Shows how a prompt is put together: the instruction, a blank line, a line of three dashes,
    // then the context.
    EXPECT_EQ(review->originalPrompt(), QStringLiteral("Fasse zusammen\n\n---\n") + kContext);
    EXPECT_EQ(review->maskedPrompt(),
              QStringLiteral("Fasse zusammen\n\n---\nBitte Rückruf an [MAIL_1] bis Freitag."));
    // A request under review is only pending. It becomes the last generation on approval, so
    // regenerating cannot pick up a prompt that the user has not approved.
    ASSERT_TRUE(controller->pendingGeneration().has_value());
    EXPECT_EQ(controller->pendingGeneration()->instruction, QStringLiteral("Zusammenfassen"));
    EXPECT_FALSE(controller->lastGeneration().has_value());
    settle();
    EXPECT_EQ(server->requestCount(), 0) << "nothing leaves before the approval";

    sendReview();
    // Can be checked without a race, because sendReview() delivers only the controller's queued
    // calls and does not run the event loop in which the answer would arrive.
    EXPECT_EQ(controller->phase(), VoicePhase::generating(QStringLiteral("Zusammenfassen")));
    EXPECT_EQ(controller->cloudReviewModel(), nullptr);
    EXPECT_FALSE(controller->pendingGeneration().has_value());
    ASSERT_TRUE(waitForPhase(Kind::preview));

    EXPECT_EQ(promptsSent(),
              QStringList{QStringLiteral("Fasse zusammen\n\n---\nBitte Rückruf an [MAIL_1] bis Freitag.")});
    EXPECT_EQ(controller->phase(),
              VoicePhase::preview(QStringLiteral("Rückruf an ") + kAnnaMail + QStringLiteral(" ist notiert."),
                                  std::nullopt));
    // What is kept is the masked prompt together with the masking session. Regenerating needs
    // both: the prompt to send the same text, and the session to turn placeholders in the new
    // answer back into the address.
    ASSERT_TRUE(controller->lastGeneration().has_value());
    EXPECT_TRUE(controller->lastGeneration()->reviewed);
    EXPECT_NE(controller->lastGeneration()->session, nullptr);
    EXPECT_EQ(controller->lastGeneration()->prompt, promptsSent().constFirst());
}

TEST_F(VoiceGenerationTest, TheReviewSendsWhatTheUserLeftInIt) {
    useCloud(true);
    respond(answer({QStringLiteral("Termin mit [EXTRA_1] und Freitag")}));
    controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Fasse zusammen"),
                         kContext, false);
    PIIReviewModel* review = controller->cloudReviewModel();
    ASSERT_NE(review, nullptr);
    // The two edits work in opposite directions. Releasing [MAIL_1] puts the address back into the
    // prompt in plain form, and masking the selected word turns it into [EXTRA_1], a placeholder
    // kind of its own for what the user marks.
    review->release(QStringLiteral("[MAIL_1]"));
    review->maskSelection(QStringLiteral("Freitag"));
    sendReview();
    ASSERT_TRUE(waitForPhase(Kind::preview));
    EXPECT_EQ(promptsSent(),
              QStringList{QStringLiteral("Fasse zusammen\n\n---\nBitte Rückruf an ") + kAnnaMail +
                          QStringLiteral(" bis [EXTRA_1].")});
    // Only the placeholder is replaced. The plain word in the answer stays, so "[EXTRA_1] und
    // Freitag" reads "Freitag und Freitag".
    EXPECT_EQ(controller->phase().text, QStringLiteral("Termin mit Freitag und Freitag"));
}

TEST_F(VoiceGenerationTest, ApprovalWithoutAReviewOrAPendingRequestDoesNothing) {
    useCloud(true);
    controller->approveCloudReview();
    // Recording is the phase a new controller starts in, so seeing it here means that the call
    // changed nothing.
    EXPECT_EQ(controller->phase(), VoicePhase::recording());
    settle();
    EXPECT_EQ(server->requestCount(), 0);
}

TEST_F(VoiceGenerationTest, WithoutCloudProtectionThePromptGoesOutAtOnceUnmasked) {
    useCloud(false);
    // The spaces in front and the line break at the end are there to show that the finished answer
    // is trimmed before it reaches the preview.
    previewOf(QStringLiteral("  Rückruf bis Freitag.\n"));
    EXPECT_EQ(promptsSent(), QStringList{QStringLiteral("Fasse zusammen\n\n---\n") + kContext});
    EXPECT_EQ(controller->phase(),
              VoicePhase::preview(QStringLiteral("Rückruf bis Freitag."), std::nullopt));
    ASSERT_TRUE(controller->lastGeneration().has_value());
    EXPECT_FALSE(controller->lastGeneration()->reviewed);
    // Without masking there is nothing to turn back, so no session is kept. The regenerate test
    // relies on this when it expects a placeholder to stay as text.
    EXPECT_EQ(controller->lastGeneration()->session, nullptr);
    EXPECT_EQ(controller->cloudReviewModel(), nullptr);
}

// --- Regenerate and revise --------------------------------------------------------------------

// Regenerate sends the last prompt again as it went out, reviewed or not, without a review.
class VoiceRegenerateTest : public VoiceGenerationTest,
                            public ::testing::WithParamInterface<bool> {};

TEST_P(VoiceRegenerateTest, ResendsExactlyTheLastPromptWithItsFlag) {
    const bool masking = GetParam();
    useCloud(masking);
    // Both answers are queued up front, and the order matters: the first belongs to generate(),
    // the second to the regeneration.
    respond(answer({QStringLiteral("erste")}));
    respond(answer({QStringLiteral("zweite [MAIL_1]")}));
    controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Fasse zusammen"),
                         kContext, false);
    // Only the masked case stops for a review. Without masking the model is null and sendReview()
    // would fail.
    if (masking) sendReview();
    ASSERT_TRUE(waitForPhase(Kind::preview));
    // A copy, taken before regenerating, because the call sets the last generation anew and the
    // later checks compare the two.
    const auto before = controller->lastGeneration();
    ASSERT_TRUE(before.has_value());

    controller->regenerateVoiceDraft();
    EXPECT_EQ(controller->phase(), VoicePhase::generating(QStringLiteral("Fasse zusammen")));
    EXPECT_EQ(controller->cloudReviewModel(), nullptr) << "no second review";
    ASSERT_TRUE(pumpUntil(
        [&] { return controller->phase().text.startsWith(QLatin1String("zweite")); }));
    const QStringList prompts = promptsSent();
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(prompts[1], prompts[0]);
    EXPECT_EQ(prompts[1].contains(kAnnaMail), !masking);
    // The same answer has two correct readings. With the session of the first request [MAIL_1]
    // becomes the address; without a session it is ordinary text and stays.
    EXPECT_EQ(controller->phase().text,
              masking ? QStringLiteral("zweite ") + kAnnaMail : QStringLiteral("zweite [MAIL_1]"));
    ASSERT_TRUE(controller->lastGeneration().has_value());
    EXPECT_EQ(controller->lastGeneration()->prompt, before->prompt);
    EXPECT_EQ(controller->lastGeneration()->reviewed, masking);
    // The same session object is expected, not just an equal one, since it holds the assignment of
    // placeholders to real values.
    EXPECT_EQ(controller->lastGeneration()->session, before->session);
}

// Bool() runs the test twice, once with false for an unmasked cloud and once with true for a
// masked one.
INSTANTIATE_TEST_SUITE_P(MaskedOrNot, VoiceRegenerateTest, ::testing::Bool());

TEST_F(VoiceGenerationTest, RegenerateWithoutALastRequestDoesNothing) {
    useCloud(false);
    controller->regenerateVoiceDraft();
    EXPECT_EQ(controller->phase(), VoicePhase::recording());
    settle();
    EXPECT_EQ(server->requestCount(), 0);
}

TEST_F(VoiceGenerationTest, ARevisionIsReviewedAgainOnlyWithNewPersonalData) {
    useCloud(true);
    respond(answer({QStringLiteral("Rückruf an [MAIL_1].")}));
    controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Fasse zusammen"),
                         kContext, false);
    sendReview();
    ASSERT_TRUE(waitForPhase(Kind::preview));
    // The preview is already unmasked, so the draft holds the real address. The revision therefore
    // has to mask it again before it is sent.
    const QString draft = controller->phase().text;
    ASSERT_EQ(draft, QStringLiteral("Rückruf an ") + kAnnaMail + QStringLiteral("."));

    // The draft holds only what the user approved before: out at once, masked and reviewed.
    respond(answer({QStringLiteral("Kurz: [MAIL_1]")}));
    // The surrounding white space is cut off before the instruction is used, as both the phase and
    // the prompt below show.
    controller->reviseVoiceDraft(QStringLiteral("  kürzer\n"), draft);
    EXPECT_EQ(controller->phase(), VoicePhase::generating(QStringLiteral("kürzer")));
    EXPECT_EQ(controller->cloudReviewModel(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return controller->phase().text.startsWith(QLatin1String("Kurz")); }));
    // The draft is placed between dashes, the instruction follows, and the original context comes
    // again at the end. The address in the draft and the one in the context both become [MAIL_1],
    // because the revision continues the session of the first request.
    const QString revision = QStringLiteral(
        "Hier ist mein bisheriger Entwurf:\n---\nRückruf an [MAIL_1].\n---\nÜberarbeite diesen "
        "Entwurf gemäß folgender Anweisung, behalte alles Übrige bei und gib NUR den "
        "überarbeiteten Text aus: kürzer\n\n---\nBitte Rückruf an [MAIL_1] bis Freitag.");
    EXPECT_EQ(promptsSent().value(1), revision);
    EXPECT_EQ(controller->phase().text, QStringLiteral("Kurz: ") + kAnnaMail);
    EXPECT_EQ(controller->lastGeneration()->prompt, revision);
    EXPECT_TRUE(controller->lastGeneration()->reviewed);
    EXPECT_EQ(controller->lastGeneration()->instruction, QStringLiteral("kürzer"));

    // A new address in the follow-up: the review comes back and nothing goes out before it.
    controller->reviseVoiceDraft(QStringLiteral("schick es an ") + kPeterMail,
                                 controller->phase().text);
    // The follow-up brings an address that the session has not seen. The approval given earlier
    // does not cover it, so the request stops for a review even though draft and context are
    // known.
    EXPECT_EQ(controller->phase(), VoicePhase::cloudReview());
    ASSERT_NE(controller->cloudReviewModel(), nullptr);
    // Numbering continues within the session: [MAIL_1] already stands for the address in the
    // context, so the new one gets the next number.
    EXPECT_TRUE(controller->cloudReviewModel()->maskedPrompt().contains(QLatin1String("[MAIL_2]")));
    ASSERT_TRUE(controller->pendingGeneration().has_value());
    EXPECT_EQ(controller->pendingGeneration()->instruction,
              QStringLiteral("schick es an ") + kPeterMail);
    settle();
    // The count stays at two, from the first request and its revision. The third request is sent
    // only after the approval below.
    EXPECT_EQ(server->requestCount(), 2);

    respond(answer({QStringLiteral("An [MAIL_2] geschickt")}));
    sendReview();
    ASSERT_TRUE(pumpUntil([&] { return controller->phase().text.startsWith(QLatin1String("An ")); }));
    // Both addresses are looked for, as the draft and context still carry the old one while the
    // instruction carries the new one.
    EXPECT_FALSE(promptsSent().value(2).contains(kPeterMail));
    EXPECT_FALSE(promptsSent().value(2).contains(kAnnaMail));
    EXPECT_EQ(controller->phase().text, QStringLiteral("An ") + kPeterMail + QStringLiteral(" geschickt"));
}

TEST_F(VoiceGenerationTest, AnUnmaskedRevisionGoesOutAtOnce) {
    useCloud(false);
    previewOf(QStringLiteral("Lang und breit"));
    respond(answer({QStringLiteral("Kurz")}));
    // The draft differs from the answer the model gave, which proves that the user's edited text
    // is sent and not the stored answer.
    controller->reviseVoiceDraft(QStringLiteral("kürzer"), QStringLiteral("Lang und breit, bearbeitet"));
    ASSERT_TRUE(pumpUntil([&] { return controller->phase().text == QLatin1String("Kurz"); }));
    EXPECT_TRUE(promptsSent().value(1).startsWith(
        QStringLiteral("Hier ist mein bisheriger Entwurf:\n---\nLang und breit, bearbeitet\n---\n")));
    EXPECT_TRUE(promptsSent().value(1).endsWith(QStringLiteral("kürzer\n\n---\n") + kContext));
    EXPECT_FALSE(controller->lastGeneration()->reviewed);
}

TEST_F(VoiceGenerationTest, AFollowUpWithNothingToDoChangesNothing) {
    useCloud(false);
    struct Case {
        const char* name;
        QString followUp;
        QString draft;
        bool withLastRequest;
    };
    const std::vector<Case> cases = {
        {"empty instruction", QString(), QStringLiteral("Entwurf"), true},
        {"white space only", QStringLiteral(" \t\n"), QStringLiteral("Entwurf"), true},
        {"empty draft", QStringLiteral("kürzer"), QString(), true},
        {"no last request", QStringLiteral("kürzer"), QStringLiteral("Entwurf"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs for the first case only. The next two cases reuse its last generation, so that just
        // the follow-up or the draft can be the reason why nothing happens.
        if (c.withLastRequest && !controller->lastGeneration()) previewOf(QStringLiteral("Entwurf"));
        // Phase and request count are noted after the preview was made, so its own request does
        // not disturb the comparison.
        const VoicePhase phase = controller->phase();
        const int requests = server->requestCount();
        if (c.withLastRequest) {
            controller->reviseVoiceDraft(c.followUp, c.draft);
        } else {
            // The shared controller already has a last generation from the cases before, so the
            // case without one needs a new controller.
            VoiceSessionController::Parts parts;
            parts.environment = env.get();
            parts.panelHost = &panel;
            parts.scheduler = &scheduler;
            parts.windowSystem = &windowSystem;
            VoiceSessionController fresh(std::move(parts));
            fresh.reviseVoiceDraft(c.followUp, c.draft);
            EXPECT_EQ(fresh.phase(), VoicePhase::recording());
        }
        EXPECT_EQ(controller->phase(), phase);
        settle(50);
        EXPECT_EQ(server->requestCount(), requests);
    }
}

// --- Answers ----------------------------------------------------------------------------------

TEST_F(VoiceGenerationTest, ReplyAnswersGetTheirGreetingAndSignatureFixedAlsoWhenRevised) {
    useCloud(false);
    // The model has copied the names from the mail it answers, greeting the mail's own recipient
    // and signing as its sender. The corrected text swaps them and also has no comma after the
    // greeting.
    const QString answerText = QStringLiteral("Hallo Anna,\n\ngerne, bis morgen.\n\nViele Grüße\nPeter");
    const QString fixed = QStringLiteral("Hallo Peter\n\ngerne, bis morgen.\n\nViele Grüße\nAnna");

    respond(answer({answerText}));
    controller->generate(QStringLiteral("Antworte kurz"), QStringLiteral("Antworte kurz"),
                         kMailFromPeter, true);
    ASSERT_TRUE(waitForPhase(Kind::preview));
    EXPECT_EQ(controller->phase().text, fixed);

    respond(answer({answerText}));
    // No reply flag is passed here. It has to carry over from the generation being revised,
    // otherwise the names would stay wrong.
    controller->reviseVoiceDraft(QStringLiteral("freundlicher"), fixed);
    // The request count rules out that the preview of the first answer, which shows the same text,
    // is taken for the second one.
    ASSERT_TRUE(pumpUntil([&] { return server->requestCount() == 2 &&
                                       controller->phase().kind == Kind::preview; }));
    EXPECT_EQ(controller->phase().text, fixed);

    // Not a reply: the answer stays as the model wrote it.
    respond(answer({answerText}));
    // The same mail and the same answer, with only the flag changed. So the correction depends on
    // the flag and not on what the texts look like.
    controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Fasse zusammen"),
                         kMailFromPeter, false);
    ASSERT_TRUE(pumpUntil([&] { return server->requestCount() == 3 &&
                                       controller->phase().kind == Kind::preview; }));
    EXPECT_EQ(controller->phase().text, answerText);
}

TEST_F(VoiceGenerationTest, AnEmptyAnswerSaysSoInTheInterfaceLanguage) {
    useCloud(false);
    struct Case {
        QStringList pieces;
        AppLanguage language;
        QString message;
    };
    // Three ways to have no text: a stream without pieces, white space spread over several pieces,
    // and white space in another language. The second shows that the joined answer is judged, not
    // just a missing piece.
    const std::vector<Case> cases = {
        {{}, AppLanguage::german, QStringLiteral("Keine Antwort erhalten.")},
        {{QStringLiteral(" \n"), QStringLiteral("\t  \n")}, AppLanguage::german,
         QStringLiteral("Keine Antwort erhalten.")},
        {{QStringLiteral("   ")}, AppLanguage::english, QStringLiteral("No response received.")},
    };
    // The text lookup reads the language from the program's settings, as it does in the program.
    SettingsBackend::setStandard(&settingsBackend);
    for (const Case& c : cases) {
        env->setAppLanguage(c.language);
        respond(answer(c.pieces));
        // Noted so that the error left by the case before cannot end the wait: the case must also
        // have made its own request.
        const int before = server->requestCount();
        controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Fasse zusammen"),
                             kContext, false);
        ASSERT_TRUE(pumpUntil([&] { return server->requestCount() > before &&
                                           controller->phase().kind == Kind::error; }));
        EXPECT_EQ(controller->phase(), VoicePhase::error(c.message));
    }
    env->setAppLanguage(AppLanguage::german);
    // The standard backend is a global pointer to a member of this fixture. It has to be cleared
    // before the fixture goes, or the next test would read settings that no longer exist.
    SettingsBackend::setStandard(nullptr);
}

TEST_F(VoiceGenerationTest, AFailedRequestShowsItsDescription) {
    // useCloud() has not been called yet, so the AI is off and the error comes without a request
    // to the server.
    controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Fasse zusammen"),
                         kContext, false);
    ASSERT_TRUE(waitForPhase(Kind::error));
    EXPECT_EQ(controller->phase(), VoicePhase::error(QStringLiteral("KI ist ausgeschaltet.")));

    useCloud(false);
    respond(LoopbackHttpServer::Response::status(500, R"({"error":"kaputt"})"));
    controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Fasse zusammen"),
                         kContext, false);
    EXPECT_EQ(controller->phase().kind, Kind::generating);
    ASSERT_TRUE(waitForPhase(Kind::error));
    // Only the beginning is compared, up to the status code, so the wording after it can vary. The
    // full message is printed on failure.
    EXPECT_TRUE(controller->phase().message.startsWith(QLatin1String("API-Fehler 500")))
        << controller->phase().message.toStdString();
}

TEST_F(VoiceGenerationTest, AReplacedGenerationPublishesNothing) {
    useCloud(false);
    // The slow answer must be first in the queue, since it belongs to the request that gets
    // replaced.
    respond(slowAnswer(QStringLiteral("alt "), QStringLiteral("und langsam")));
    respond(answer({QStringLiteral("neu")}));
    controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Fasse zusammen"),
                         kContext, false);
    // Waits until the first request has taken the slow answer. If the second one overtook it, the
    // two answers would be swapped.
    ASSERT_TRUE(pumpUntil([&] { return server->requestCount() >= 1; }));
    settle(50);

    // Works in the middle of a stream because the last generation is recorded when its request
    // starts, not when the answer is complete.
    controller->regenerateVoiceDraft();
    ASSERT_TRUE(waitForPhase(Kind::preview));
    EXPECT_EQ(controller->phase().text, QStringLiteral("neu"));

    // Longer than the 1000 ms for which the old answer is held back, so its rest would have
    // arrived by the next check if it were still being read.
    settle(1500);
    EXPECT_EQ(controller->phase(), VoicePhase::preview(QStringLiteral("neu"), std::nullopt));
    EXPECT_TRUE(pumpUntil([&] { return server->clientDisconnects() >= 1; })) << "the old request is stopped";
}

TEST_F(VoiceGenerationTest, AGenerationWhoseBarMovedOnPublishesNothing) {
    useCloud(false);
    respond(slowAnswer(QStringLiteral("halb"), QStringLiteral(" fertig")));
    controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Fasse zusammen"),
                         kContext, false);
    ASSERT_TRUE(pumpUntil([&] { return server->requestCount() >= 1; }));
    settle(50);
    // Stands for anything else that takes over the bar while the answer is on its way. The
    // generation has to notice that the phase is no longer its own and leave it alone.
    controller->setPhase(VoicePhase::error(QStringLiteral("Etwas anderes")));
    settle(1500);
    EXPECT_EQ(controller->phase(), VoicePhase::error(QStringLiteral("Etwas anderes")));
}

// --- Named texts, resources and the paste ------------------------------------------------------

TEST_F(VoiceGenerationTest, MentionedNamedTextsBecomeSnippetsOfThePrompt) {
    useCloud(false);
    BoardStore& boards = env->boardStore();
    const Board board = boards.createBoard(QStringLiteral("Büro"), QStringLiteral("#EF5350"),
                                           std::nullopt, false);
    boards.addTextItem(QStringLiteral("CH93 0076 2011 6238 5295 7"), QStringLiteral("Bankverbindung"),
                       *board.id);
    // Its title matches the last word of the instruction apart from the capital letter, yet the
    // expected prompt does not contain it. A match in the text alone is thus not enough to add a
    // snippet.
    boards.addTextItem(QStringLiteral("kurz"), QStringLiteral("Zu"), *board.id);
    ClipItem titled = textClip(QStringLiteral("Bahnhofstrasse 1, 8001 Zürich"), now());
    // The stored clip is taken back from insert() because its id is needed for setting the title.
    titled = env->store().insert(titled);
    env->store().setTitle(*titled.id, QStringLiteral("Adresse"));

    respond(answer({QStringLiteral("ok")}));
    controller->generate(QStringLiteral("Antworte mit Adresse und Bankverbindung zu"),
                         QStringLiteral("Antworte mit der Adresse und der Bankverbindung zu"),
                         kContext, false);
    ASSERT_TRUE(waitForPhase(Kind::preview));
    // The board text comes before the titled clip although the instruction names the clip first,
    // so the order of the snippets does not follow the order of mention.
    EXPECT_EQ(promptsSent().value(0),
              QStringLiteral("Antworte mit Adresse und Bankverbindung zu\n\n"
                             "Verwende folgende Textbausteine sinngemäß:\n"
                             "[Bankverbindung]\nCH93 0076 2011 6238 5295 7\n"
                             "[Adresse]\nBahnhofstrasse 1, 8001 Zürich\n\n---\n") +
                  kContext);
}

TEST_F(VoiceGenerationTest, TitledResourcesFollowTheUnlockedBoardsAndTheWorkContext) {
    BoardStore& boards = env->boardStore();
    const Board open = boards.createBoard(QStringLiteral("Offen"), QStringLiteral("#EF5350"),
                                          std::nullopt, false);
    // The last argument makes the board locked. Its text is missing from the first list and
    // appears once the board's id is among the unlocked ones.
    const Board locked = boards.createBoard(QStringLiteral("Geheim"), QStringLiteral("#EF5350"),
                                            std::nullopt, true);
    const Board other = boards.createBoard(QStringLiteral("Andere"), QStringLiteral("#EF5350"),
                                           std::nullopt, false);
    const BoardGroup work = boards.createGroup(QStringLiteral("Arbeit"));
    const BoardGroup home = boards.createGroup(QStringLiteral("Privat"));
    boards.moveBoardToGroup(*open.id, *work.id);
    boards.moveBoardToGroup(*other.id, *home.id);
    boards.addTextItem(QStringLiteral("unten"), QStringLiteral("Zweites"), *open.id);
    // Added second but expected first: within a board the newest text leads.
    boards.addTextItem(QStringLiteral("oben"), QStringLiteral("Erstes"), *open.id);
    boards.addTextItem(QStringLiteral("geheim"), QStringLiteral("PIN"), *locked.id);
    boards.addTextItem(QStringLiteral("privat"), QStringLiteral("Hobby"), *other.id);
    const ClipItem older = env->store().insert(textClip(QStringLiteral("alt"), now().addSecs(-60)));
    const ClipItem newer = env->store().insert(textClip(QStringLiteral("neu"), now()));
    env->store().setTitle(*older.id, QStringLiteral("Älterer Clip"));
    env->store().setTitle(*newer.id, QStringLiteral("Neuerer Clip"));
    // The newest clip of all, but without a title. It appears in neither list, so a clip needs a
    // title to be offered by name.
    env->store().insert(textClip(QStringLiteral("ohne Titel"), now().addSecs(1)));

    using R = VoiceSessionController::TitledResource;
    // Board texts come first, board by board, then the titled clips from new to old. The two flags
    // tell whether an entry comes from a board and whether it fits the active context; with no
    // context chosen, everything fits.
    EXPECT_EQ(controller->titledResources(),
              (QList<R>{{"Erstes", "oben", true, true},
                        {"Zweites", "unten", true, true},
                        {"Hobby", "privat", true, true},
                        {"Neuerer Clip", "neu", false, true},
                        {"Älterer Clip", "alt", false, true}}));

    env->setUnlockedBoardIDs({*locked.id});
    // Choosing a context removes nothing from the list. Only the text on the board of the other
    // group gets false, while the unlocked board, which is in no group, and the clips still count
    // as fitting.
    env->setActiveContextGroupID(*work.id);
    EXPECT_EQ(controller->titledResources(),
              (QList<R>{{"Erstes", "oben", true, true},
                        {"Zweites", "unten", true, true},
                        {"PIN", "geheim", true, true},
                        {"Hobby", "privat", true, false},
                        {"Neuerer Clip", "neu", false, true},
                        {"Älterer Clip", "alt", false, true}}));
}

TEST_F(VoiceGenerationTest, ANamedTextWithoutFieldsIsPastedAtOnceAndNeverStored) {
    startSessionOverAWindow();
    const int clipsBefore = int(env->store().recent(100).size());
    controller->presentResult(QStringLiteral("Bahnhofstrasse 1, 8001 Zürich"));
    // The paste runs in timed steps on the fake scheduler, so nothing is pasted until time is
    // moved forward here.
    scheduler.advance(std::chrono::seconds(2));

    EXPECT_EQ(pastedTexts, QStringList{QStringLiteral("Bahnhofstrasse 1, 8001 Zürich")});
    EXPECT_NE(controller->phase().kind, Kind::preview) << "no preview";
    // Makes the watcher look at the clipboard right away. Without this the unchanged count would
    // prove nothing, as the watcher might simply not have looked yet.
    env->watcher()->poll();
    EXPECT_EQ(env->store().recent(100).size(), clipsBefore) << "the pasted clip is not stored";
}

TEST_F(VoiceGenerationTest, ATemplateToFillIsPreviewedWithItsTemplate) {
    struct Case {
        const char* name;
        QString content;
        QString shown;
    };
    // An unknown field stays visible in the text for the user to fill. A first name with no source
    // is replaced by nothing, so "Hallo {{vorname}}" shows as "Hallo ", yet it still stops at the
    // preview.
    const std::vector<Case> cases = {
        {"field the user must fill", QStringLiteral("Projekt {{projekt}} startet"),
         QStringLiteral("Projekt {{projekt}} startet")},
        {"first name nobody copied", QStringLiteral("Hallo {{vorname}}"), QStringLiteral("Hallo ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->presentResult(c.content);
        // The phase keeps the untouched template next to the shown text, so the field can still be
        // found where the shown text no longer contains it.
        EXPECT_EQ(controller->phase(), VoicePhase::preview(c.shown, c.content));
        // Gives a wrongly planned paste the time to happen before the list is checked.
        scheduler.advance(std::chrono::seconds(2));
        EXPECT_TRUE(pastedTexts.isEmpty());
    }
}

TEST_F(VoiceGenerationTest, ARecipientTemplateTheCopiedMailAnswersIsPastedFilled) {
    startSessionOverAWindow();
    Clipboard::Content copied;
    copied.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), kMailFromPeter.toUtf8());
    // Must come before presentResult(), which looks for the recipient in what was copied.
    clipboard.copyFromOtherProgram(copied);
    // Both fields are answered from the signature of the mail: the first name fills the second
    // field and decides between the two forms in the first. With nothing left to ask, the text is
    // pasted without a preview.
    controller->presentResult(QStringLiteral("{{g:Lieber|Liebe}} {{vorname}}, anbei die Offerte."));
    scheduler.advance(std::chrono::seconds(2));
    EXPECT_EQ(pastedTexts, QStringList{QStringLiteral("Lieber Peter, anbei die Offerte.")});
}

TEST_F(VoiceGenerationTest, RecipientSourcesKeepTheClipboardButNotTheCopiesOfTheContent) {
    const QString content = QStringLiteral("Hallo {{vorname}}");
    for (const QString& text : {QStringLiteral("eins"), content, QStringLiteral("zwei"),
                                QStringLiteral("drei"), QStringLiteral("vier")}) {
        env->store().insert(textClip(text, now()));
        // Moves the time on between the clips, so that each has its own and their order from new
        // to old is definite.
        scheduler.advance(std::chrono::seconds(1));
    }
    Clipboard::Content copied;
    copied.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), content.toUtf8());
    clipboard.copyFromOtherProgram(copied);

    // The clipboard comes first even though it equals the content, since the user may have copied
    // it on purpose. The stored clip with the same text is skipped, and the list ends with "zwei",
    // so the oldest clip "eins" is not reached.
    EXPECT_EQ(controller->recipientSources(content),
              (QStringList{content, QStringLiteral("vier"), QStringLiteral("drei"),
                           QStringLiteral("zwei")}));
}

TEST_F(VoiceGenerationTest, InsertFromThePreviewPastesTheEditOrThePreview) {
    startSessionOverAWindow();
    struct Case {
        const char* name;
        std::optional<QString> edited;
        QString pasted;
    };
    // An edit that was emptied counts as no edit, so the preview is inserted and not an empty
    // text.
    const std::vector<Case> cases = {
        {"no edit", std::nullopt, QStringLiteral("Vorschau")},
        {"edit emptied", QString(), QStringLiteral("Vorschau")},
        {"edited", QStringLiteral("Bearbeitet"), QStringLiteral("Bearbeitet")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pastedTexts.clear();
        // Set anew for each case, because inserting ends the preview and a further insertDraft()
        // would then do nothing.
        controller->setPhase(VoicePhase::preview(QStringLiteral("Vorschau"), std::nullopt));
        controller->insertDraft(c.edited);
        scheduler.advance(std::chrono::seconds(2));
        EXPECT_EQ(pastedTexts, QStringList{c.pasted});
    }

    pastedTexts.clear();
    // An edited text is passed in each of these phases, so a missing text cannot be the reason why
    // nothing is pasted. One advance after the loop is enough to reveal a paste from any of them.
    for (const VoicePhase& phase : {VoicePhase::generating(QStringLiteral("x")), VoicePhase::cloudReview(),
                                    VoicePhase::error(QStringLiteral("x")), VoicePhase::transcribing()}) {
        controller->setPhase(phase);
        controller->insertDraft(QStringLiteral("Bearbeitet"));
    }
    scheduler.advance(std::chrono::seconds(2));
    EXPECT_TRUE(pastedTexts.isEmpty()) << "only the preview inserts";
}

// --- With the session around the generation ------------------------------------------------------

TEST_F(VoiceGenerationTest, TheReviewComesInThePanelAndItsCancelSendsNothing) {
    useCloud(true);
    controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Fasse zusammen"),
                         kContext, false);
    EXPECT_TRUE(panel.isVisible());
    ASSERT_NE(controller->cloudReviewModel(), nullptr);

    controller->cloudReviewModel()->cancel();
    // Cancelling is followed by a run of the event loop, as the controller may act on the review's
    // signal only once its queued calls are delivered. The wait also covers a request that might
    // still go out.
    settle();
    EXPECT_EQ(controller->cloudReviewModel(), nullptr);
    EXPECT_FALSE(controller->pendingGeneration().has_value());
    // The cancelled request does not become the last generation, so a later regenerate has nothing
    // to send.
    EXPECT_FALSE(controller->lastGeneration().has_value());
    EXPECT_FALSE(panel.exists());
    EXPECT_EQ(server->requestCount(), 0);
}

TEST_F(VoiceGenerationTest, ANewSessionWhileAnAnswerStreamsIsNotOverwrittenByTheOldAnswer) {
    useCloud(false);
    respond(slowAnswer(QStringLiteral("alte "), QStringLiteral("Antwort")));
    controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Fasse zusammen"),
                         kContext, false);
    ASSERT_TRUE(pumpUntil([&] { return server->requestCount() >= 1; }));
    settle(50);

    controller->startVoiceSession(VoiceController::Mode::command, QStringLiteral("Neu"),
                                  QStringLiteral("Auswahl: Neu"));
    settle(50);
    // The phase is taken as found instead of being spelled out. What matters is only that it is
    // not the old generation's and that it stays the same until the old stream is gone.
    const VoicePhase newSession = controller->phase();
    ASSERT_NE(newSession.kind, Kind::generating);

    // The old answer's rest arrives meanwhile, or, when its first piece came only after the new
    // session had started, the controller dropped it at that piece and the server never finished
    // it. Once the controller holds no stream, nothing of the old answer can arrive any more.
    ASSERT_TRUE(pumpUntil([&] { return controller->findChildren<TextPieceStream*>().isEmpty(); }));
    EXPECT_EQ(controller->phase(), newSession);
}

TEST_F(VoiceGenerationTest, CancelWhileAnAnswerStreamsChangesNothingAfterwards) {
    useCloud(false);
    respond(slowAnswer(QStringLiteral("halb"), QStringLiteral(" fertig")));
    // The shown instruction differs from the one in the prompt, so the final check recognises the
    // phase of exactly this generation.
    controller->generate(QStringLiteral("Fasse zusammen"), QStringLiteral("Zusammenfassen"),
                         kContext, false);
    ASSERT_TRUE(pumpUntil([&] { return server->requestCount() >= 1; }));
    settle(50);

    controller->cancelVoiceSession();
    // Cancelling also forgets a request that was already sent, unlike a finished answer, which can
    // be regenerated.
    EXPECT_FALSE(controller->lastGeneration().has_value());
    EXPECT_TRUE(pumpUntil([&] { return server->clientDisconnects() >= 1; }));
    settle(1500);
    // Cancel keeps the phase; nothing the old request could still send shows.
    EXPECT_EQ(controller->phase(), VoicePhase::generating(QStringLiteral("Zusammenfassen")));
    EXPECT_FALSE(panel.exists());
}

TEST_F(VoiceGenerationTest, InsertClosesThePanelAndPastesIntoTheSessionsWindow) {
    const WindowSystem::WindowHandle editor{42};
    windowSystem.setFrontmostWindow(editor);
    controller->startVoiceSession(VoiceController::Mode::command, QStringLiteral("Kontext"),
                                  QStringLiteral("Auswahl: Kontext"));
    settle(50);
    // Another window comes to the front during the session. The paste must still go to the editor,
    // so the target is the one noted at the start and not the one in front at the time of
    // inserting.
    windowSystem.setFrontmostWindow(WindowSystem::WindowHandle{7});

    // A text with an open field is needed here, because one without fields would be pasted at once
    // and no preview would be there to insert from.
    controller->presentResult(QStringLiteral("Projekt {{projekt}} startet"));
    EXPECT_TRUE(panel.isVisible()) << "the preview is shown in the panel";
    controller->insertDraft(QStringLiteral("Projekt Nord startet"));
    EXPECT_FALSE(panel.exists());
    scheduler.advance(std::chrono::seconds(2));
    EXPECT_EQ(pastedTexts, QStringList{QStringLiteral("Projekt Nord startet")});
    // constLast() must not be called on an empty list, so this check has to stop the test first.
    ASSERT_FALSE(windowSystem.activations().isEmpty());
    EXPECT_EQ(windowSystem.activations().constLast(), editor);
}

}  // namespace
