// The reply card loads offscreen without a single warning in the states its form shows, and its
// controls reach the rules: the prefilled recipient, the warning that holds back "Entwurf
// erstellen" while Return in the instruction still starts the draft, mention and tone chips.
#include "PanelViewTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <AIService.h>
#include <AppEnvironment.h>
#include <MaskingSession.h>
#include <IconTable.h>
#include <OverlayCardTypes.h>
#include <PanelTexts.h>
#include <RecipientValues.h>
#include <ReplyComposerModel.h>
#include <SettingsStore.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <EventLoopWait.h>

namespace {

// Puts a real ReplyComposerModel behind the QML card and drives it with mouse and keyboard,
// checking the model and the visible items side by side. A test takes its model from model(),
// hands it to loadCard() and then acts through click() and typeText(), which let the event loop
// settle before anything is checked. The provider has to be set before the action that depends on
// it. This mail supplies the recipient: its signature carries the writer's name.
const QString kMailFromPeter = QStringLiteral(
    "Hallo Anna,\n\ndanke für die Unterlagen, ich schaue sie mir bis morgen an.\n\n"
    "Viele Grüße\nPeter Muster");

class ReplyComposerViewTest : public PanelCardViewTest {
protected:
    ReplyComposerViewTest() : PanelCardViewTest(QSize(600, 640)) {}

    // The models go last. The card holds them as plain pointers, so freeing them before the base
    // teardown could leave live bindings on a deleted object.
    void TearDown() override {
        PanelViewTest::TearDown();
        models.clear();
    }

    // The fixture keeps ownership; the returned pointer is good until TearDown. The two snippets
    // are what the mention test picks from, so renaming one changes which chips it finds.
    ReplyComposerModel* model(const QString& source) {
        // Captured by value in the lambda below, which asks for the salutation forms at each call
        // instead of keeping those from the model's creation.
        SettingsStore* settings = &env->settings();
        models.push_back(std::make_unique<ReplyComposerModel>(
            ReplyComposerModel::Services{env->aiService(), nullptr,
                                         [settings] { return settings->salutationForms(); },
                                         AIDraftModel::Services{clipboard, scheduler, AIDraftModel::reviewIn(*env)}},
            source,
            QList<PromptSnippet>{{QStringLiteral("Adresse"), QStringLiteral("Bahnhofstrasse 1")},
                                 {QStringLiteral("Preisliste"), QStringLiteral("120 CHF")}}));
        return models.back().get();
    }

    QQuickItem* loadCard(ReplyComposerModel* reply) {
        QQuickItem* card = create(QStringLiteral("ReplyComposerOverlay.qml"),
                                  {{"model", QVariant::fromValue<QObject*>(reply)},
                                   {"icons", QVariant::fromValue(&icons)},
                                   {"texts", QVariant::fromValue(texts.get())}});
        // A card that failed to load is passed on as null; the ASSERT_NE in the tests then ends
        // them before an item is looked up in it. The size equals the one given to the fixture's
        // constructor.
        if (card) {
            card->setSize(QSizeF(600, 640));
        }
        settle(150);
        return card;
    }

    // The point is worked out anew for each click, because warnings and chips that come and go can
    // move the items below them.
    void click(QQuickItem* item) {
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreAfterNextFrame(window.get(), item));
        settle();
    }

    void typeText(const char* text) {
        // Sends one key per byte, so the text must be ASCII: an umlaut is two bytes in UTF-8 and
        // would arrive as two wrong characters. The keys go to the window, thus to whichever item
        // has the focus at that moment.
        for (const char* c = text; *c; ++c) QTest::keyClick(window.get(), *c);
        settle();
    }

    // Held by unique_ptr so that a growing vector moves only the pointers; a model already bound
    // to a card keeps its address.
    std::vector<std::unique_ptr<ReplyComposerModel>> models;
};

TEST_F(ReplyComposerViewTest, TheFormShowsThePrefilledRecipientAndTakesTheKeyboard) {
    env->aiService().setProvider(AIProviderKind::local);
    ReplyComposerModel* reply = model(kMailFromPeter);
    QQuickItem* card = loadCard(reply);
    ASSERT_NE(card, nullptr);
    // Both names come from the closing "Peter Muster". The "Anna" of the first line is the one
    // addressed and must not end up here.
    EXPECT_EQ(find(card, "firstNameField")->property("text").toString(), QStringLiteral("Peter"));
    EXPECT_EQ(find(card, "lastNameField")->property("text").toString(), QStringLiteral("Muster"));
    EXPECT_TRUE(shown(find(card, "greetingPreview")));
    EXPECT_EQ(find(card, "greetingLine")->property("text").toString(), QStringLiteral("„Hallo Peter“"));
    EXPECT_FALSE(shown(find(card, "genderWarning")));
    EXPECT_FALSE(shown(find(card, "mentionChips")));
    EXPECT_FALSE(shown(find(card, "mentionFooter")));
    EXPECT_EQ(find(card, "badgeLabel")->property("text").toString(), QStringLiteral("Lokal"));
    EXPECT_EQ(find(card, "instructionField")->property("placeholderText").toString(),
              QStringLiteral("Anweisung … (@ erwähnt Snippets, Diktat via Umschalt+Super)"));
    QQuickItem* instruction = find(card, "instructionField");
    // Focus arrives a moment after the form shows. The loop stops as soon as it is there and gives
    // up after 50 rounds, so a card that never focuses the field fails at the check below instead
    // of hanging.
    for (int i = 0; i < 50 && !instruction->hasActiveFocus(); ++i) settle(20);
    EXPECT_TRUE(instruction->hasActiveFocus()) << "typing starts in the instruction";
    // The item's focus alone is not enough: the card must also have told the model.
    EXPECT_TRUE(reply->instructionFocused());
    expectNoWarnings("the form");
}

TEST_F(ReplyComposerViewTest, MentionAndToneChipsReachTheRules) {
    env->aiService().setProvider(AIProviderKind::cloud);
    ReplyComposerModel* reply = model(kMailFromPeter);
    QQuickItem* card = loadCard(reply);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(find(card, "badgeLabel")->property("text").toString(), QStringLiteral("Cloud"));
    QQuickItem* instruction = find(card, "instructionField");
    // Typing has to wait for the focus, or the first keys would miss the instruction.
    for (int i = 0; i < 50 && !instruction->hasActiveFocus(); ++i) settle(20);
    // The lower-case "pr" finds "Preisliste", so case does not matter, while "Adresse" contains no
    // "pr" and gets no chip.
    typeText("Danke @pr");
    EXPECT_EQ(reply->instruction(), QStringLiteral("Danke @pr"));
    ASSERT_TRUE(shown(find(card, "mentionChips")));
    QQuickItem* chip = find(card, "mention_Preisliste");
    ASSERT_TRUE(shown(chip));
    EXPECT_FALSE(find(card, "mention_Adresse"));
    click(chip);
    // The chip replaces the typed "@pr" instead of adding to it, and appends a blank. With the
    // mention complete, the chips give way to the footer.
    EXPECT_EQ(reply->instruction(), QStringLiteral("Danke @Preisliste "));
    // The model changed the text this time, so the field has to follow it and not only the other
    // way round.
    EXPECT_EQ(instruction->property("text").toString(), QStringLiteral("Danke @Preisliste "));
    EXPECT_FALSE(shown(find(card, "mentionChips")));
    ASSERT_TRUE(shown(find(card, "mentionFooter")));

    QQuickItem* brief = find(card, "tone_brief");
    ASSERT_TRUE(shown(brief));
    click(brief);
    EXPECT_EQ(reply->toneRaw(), QStringLiteral("brief"));
    // A second click on the chosen tone takes it back, leaving no tone at all.
    click(brief);
    EXPECT_EQ(reply->toneRaw(), QString());
    expectNoWarnings("chips");
}

TEST_F(ReplyComposerViewTest, ANameWithoutSalutationHoldsTheButtonButNotReturn) {
    // With neither greeting nor signature there is nobody to prefill. No name also means no
    // missing salutation, which is why the button starts enabled.
    ReplyComposerModel* reply = model(QStringLiteral("Können wir den Termin verschieben?"));
    QSignalSpy cancelled(reply, &ReplyComposerModel::cancelled);
    QQuickItem* card = loadCard(reply);
    ASSERT_NE(card, nullptr);
    // The signal is declared in QML and has no C++ member to point to, so the spy needs the string
    // form.
    QSignalSpy cardCancelled(card, SIGNAL(cancel()));
    QQuickItem* start = find(card, "startButton");
    ASSERT_TRUE(shown(start));
    EXPECT_TRUE(start->isEnabled());

    click(find(card, "firstNameField"));
    typeText("Jana");
    EXPECT_EQ(reply->recipient().firstName(), QStringLiteral("Jana"));
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(shown(find(card, "genderWarning")));
    EXPECT_FALSE(shown(find(card, "greetingPreview")));

    click(find(find(card, "genderPicker"), "segment_female"));
    EXPECT_EQ(reply->recipient().gender(), SalutationGender::female);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(shown(find(card, "genderWarning")));
    EXPECT_TRUE(shown(find(card, "greetingPreview")));
    expectNoWarnings("recipient");

    // Cancelling only emits the signals here, as no host is there to close the card. The test goes
    // on with the same card and model.
    click(find(card, "cancelButton"));
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_EQ(cardCancelled.size(), 1);

    // Return in the instruction starts the draft although the button waits.
    reply->chooseGender(QString());
    // The empty choice undoes the pick made above while "Jana" still stands in the field, so the
    // button is held again.
    ASSERT_FALSE(start->isEnabled());
    click(find(card, "instructionField"));
    typeText("Zusagen");
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    EXPECT_EQ(reply->phase(), ReplyComposerModel::Phase::draft);
    EXPECT_FALSE(shown(find(card, "composeForm")));
    // The draft card takes the window and begins at once: with AI off it says so.
    ASSERT_NE(reply->draftModel(), nullptr);
    // The error arrives through the event loop, not within the key press, hence the wait of up to
    // 2000 ms.
    EXPECT_TRUE(waitUntil([&] { return reply->draftModel()->hasError(); }, 2000));
    EXPECT_EQ(reply->draftModel()->errorTextValue(), QStringLiteral("KI ist ausgeschaltet."));
    QQuickItem* draftLoader = find(card, "draftLoader");
    ASSERT_TRUE(shown(draftLoader));
    // A visible loader can still be empty; its item is null when the draft's QML did not load.
    EXPECT_NE(draftLoader->property("item").value<QObject*>(), nullptr);
    expectNoWarnings("the draft phase");

    // Its discard closes the composer through the host.
    reply->draftModel()->discard();
    settle();
    // The spies were not cleared: one signal from the cancel button, the second from this discard.
    EXPECT_EQ(cancelled.size(), 2);
    EXPECT_EQ(cardCancelled.size(), 2);
}

// The instruction takes the keyboard a moment after the form shows. On a busy machine that
// moment can come after a click into a name field: the name typed there stays whole.
TEST_F(ReplyComposerViewTest, AFieldClickedBeforeTheInstructionTookTheKeyboardKeepsIt) {
    ReplyComposerModel* reply = model(QStringLiteral("Können wir den Termin verschieben?"));
    QQuickItem* card = loadCard(reply);
    ASSERT_NE(card, nullptr);
    // Found by its object name, so renaming the timer in the QML breaks this test at the check
    // below.
    auto* instructionFocus = card->findChild<QObject*>(QStringLiteral("instructionFocusTimer"));
    ASSERT_NE(instructionFocus, nullptr);
    click(find(card, "firstNameField"));
    typeText("Ja");
    // Emits the timer's signal by hand between the two halves of the name, so the late moment does
    // not depend on the machine's speed. If the handler took the focus, the name would stay "Ja"
    // and "na" would land in the instruction.
    QMetaObject::invokeMethod(instructionFocus, "triggered");
    settle();
    typeText("na");
    EXPECT_EQ(reply->recipient().firstName(), QStringLiteral("Jana"));
    EXPECT_EQ(reply->instruction(), QString());
    EXPECT_FALSE(reply->instructionFocused());
    expectNoWarnings("a late moment");
}

TEST_F(ReplyComposerViewTest, UnderCloudProtectionTheDraftOpensWithTheReview) {
    env->aiService().setProvider(AIProviderKind::cloud);
    env->aiService().setCloudMaskingEnabled(true);
    // Set before the draft starts, so that the session created for it can be seen to carry this
    // choice in includeAmounts().
    env->aiService().setMaskAmountsEnabled(false);
    ReplyComposerModel* reply = model(kMailFromPeter);
    QQuickItem* card = loadCard(reply);
    ASSERT_NE(card, nullptr);
    QQuickItem* start = find(card, "startButton");
    ASSERT_TRUE(start->isEnabled());
    // The session and the draft model are checked only after this click, which moves the composer
    // into its draft phase.
    click(start);
    ASSERT_EQ(reply->phase(), ReplyComposerModel::Phase::draft);
    ASSERT_NE(reply->maskingSession(), nullptr);
    EXPECT_FALSE(reply->maskingSession()->includeAmounts());
    AIDraftModel* draft = reply->draftModel();
    ASSERT_NE(draft, nullptr);
    EXPECT_TRUE(draft->isCloud());
    EXPECT_TRUE(draft->isReviewing()) << "nothing is sent before the review";
    EXPECT_FALSE(draft->hasError());
    expectNoWarnings("the review in the reply's draft");
}

}  // namespace
