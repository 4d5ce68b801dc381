// The voice bar offscreen, in the desktop host's window: it loads without a single warning in
// every phase and in both colour schemes, shows what its model says (titles, the review sheet,
// recipient fields, the follow-up row and the buttons only where they belong), edits the draft
// through the model, hands Escape to the controller's handler, and each new panel gets a new
// bar.
#include "VoicePanelTestSupport.h"

#include <QtApplicationEnvironment.h>

#include <Clipboard.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

[[maybe_unused]] const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QGuiApplication>(
        "voice-bar-view-test", QtTestPlatform::fromEnvironment, [] { useSoftwareQuickRenderer(); }));

class VoiceBarViewTest : public VoicePanelTest {
protected:
    QQuickItem* item(const char* name) {
        QQuickItem* root = host->barItem();
        return root != nullptr ? findItemNamed(root, QString::fromLatin1(name)) : nullptr;
    }
    bool shown(const char* name) {
        QQuickItem* found = item(name);
        return found != nullptr && found->isVisible();
    }
    // Types ASCII `text` into the window's focused item, key by key.
    static void typeInto(QWindow* window, const char* text) {
        for (const char* key = text; *key != 0; ++key) QTest::keyClick(window, *key);
    }
    // The flickable that scrolls `item`.
    static QQuickItem* flickableOf(QQuickItem* item) {
        for (QQuickItem* parent = item->parentItem(); parent; parent = parent->parentItem()) {
            if (parent->inherits("QQuickFlickable")) return parent;
        }
        return nullptr;
    }
    // The item shows its text on one line, nothing of it elided, ending with `ending`.
    void expectOneWholeLine(const char* name, const QString& ending) {
        QQuickItem* found = item(name);
        ASSERT_NE(found, nullptr) << name;
        const QString text = found->property("text").toString();
        EXPECT_EQ(found->property("lineCount").toInt(), 1) << text.toStdString();
        EXPECT_FALSE(found->property("truncated").toBool()) << text.toStdString();
        EXPECT_TRUE(text.endsWith(ending)) << text.toStdString();
    }
    QString textOf(const char* name) {
        QQuickItem* found = item(name);
        return found != nullptr ? found->property("text").toString() : QString();
    }
};

struct PhaseCase {
    const char* name;
    VoicePhase phase;
    bool lastGeneration = false;
    bool withReview = false;
};

std::vector<PhaseCase> everyPhase() {
    return {
        {"recording", VoicePhase::recording()},
        {"transcribing", VoicePhase::transcribing()},
        {"generating", VoicePhase::generating(QStringLiteral(
                           "antworte freundlich und sag zu, dass ich am Donnerstag komme"))},
        {"review", VoicePhase::cloudReview(), false, true},
        {"review without a model", VoicePhase::cloudReview()},
        {"preview", VoicePhase::preview(QStringLiteral("Liebe Anna\n\ngern, bis Donnerstag."),
                                        std::nullopt),
         true},
        {"preview of a template",
         VoicePhase::preview(QStringLiteral("Hallo \n\nDanke."),
                             QStringLiteral("Hallo {{vorname}}\n\nDanke.")),
         false},
        {"error", VoicePhase::error(QStringLiteral("Nichts verstanden – nochmal versuchen."))},
    };
}

TEST_F(VoiceBarViewTest, EveryPhaseLoadsWithoutWarningsInBothSchemes) {
    for (const ColorScheme colors : {ColorScheme::light, ColorScheme::dark}) {
        scheme.setScheme(colors);
        for (const PhaseCase& c : everyPhase()) {
            const std::string what =
                std::string(c.name) + (colors == ColorScheme::dark ? " dark" : " light");
            SCOPED_TRACE(what);
            controller->setLastGeneration(
                c.lastGeneration ? std::optional(VoiceSessionController::LastGeneration{})
                                 : std::nullopt);
            controller->setCloudReviewModel(c.withReview ? review() : nullptr);
            VoiceBarModel* bar = openPanel();
            ASSERT_NE(bar, nullptr);
            ASSERT_NE(host->barItem(), nullptr);
            controller->setPhase(VoicePhase::transcribing());
            controller->setPhase(c.phase);
            runEventLoopFor(60);

            EXPECT_EQ(textOf("phaseTitle"), bar->title());
            EXPECT_EQ(shown("equalizer"), c.phase.kind == VoicePhase::Kind::recording);
            EXPECT_EQ(shown("reviewLoader"), c.withReview);
            const bool preview = c.phase.kind == VoicePhase::Kind::preview;
            EXPECT_EQ(shown("draftArea"), preview);
            EXPECT_EQ(shown("buttonRow"), preview);
            EXPECT_EQ(shown("followUpRow"), preview && c.lastGeneration);
            EXPECT_EQ(shown("regenerateButton"), preview && c.lastGeneration);
            EXPECT_EQ(shown("recipientLoader"), preview && c.phase.templateText.has_value());
            EXPECT_TRUE(shown("footer"));
            EXPECT_EQ(textOf("providerText"), "Lokal");
            EXPECT_EQ(host->barItem()->property("compositing").toBool(), true);
            expectNoWarnings(what);

            host->destroy();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            controller->setCloudReviewModel(nullptr);
            expectNoWarnings(what + " closing");
        }
    }
}

// The generating phase's title is one line of the view: an instruction of several lines (a
// preset's with the words said after its name) shows all of them there, with its closing
// quotation mark, instead of its first line cut off.
TEST_F(VoiceBarViewTest, AnInstructionOfSeveralLinesShowsWholeInTheTitle) {
    const QString instructions[] = {
        QStringLiteral("Antworte kurz.\nZusätzlich: per Du"),
        QStringLiteral("Antworte kurz.\r\n\r\nper Du"),
    };
    for (const QString& instruction : instructions) {
        SCOPED_TRACE(instruction.toStdString());
        VoiceBarModel* bar = openPanel();
        ASSERT_NE(bar, nullptr);
        controller->setPhase(VoicePhase::generating(instruction));
        runEventLoopFor(60);
        expectOneWholeLine("phaseTitle", QStringLiteral("per Du“"));
        host->destroy();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    expectNoWarnings("several lines");
}

// The footer's context is one line of the view: the newest copy, a mail with Windows line
// ends, shows its second line there too instead of its first line and "…".
TEST_F(VoiceBarViewTest, AContextOfSeveralLinesShowsOnTheFootersLine) {
    env->store().insert(textClip(
        QStringLiteral("Hallo Anna,\r\nich komme gern am Donnerstag.\r\nLea"), now()));
    controller->startVoiceSession(VoiceController::Mode::command, std::nullopt, std::nullopt);
    controller->setPhase(VoicePhase::preview(QStringLiteral("Liebe Anna, gern."), std::nullopt));
    VoiceBarModel* bar = openPanel();
    ASSERT_NE(bar, nullptr);
    runEventLoopFor(60);
    expectOneWholeLine("contextLabel", QStringLiteral("ich komme gern am Donner…"));
    expectNoWarnings("context of several lines");
}

TEST_F(VoiceBarViewTest, TheEditorEditsTheDraftThroughTheModel) {
    VoiceBarModel* bar = openPanel();
    ASSERT_NE(bar, nullptr);
    controller->setPhase(VoicePhase::transcribing());
    controller->setPhase(VoicePhase::preview(QStringLiteral("Erster Entwurf"), std::nullopt));
    runEventLoopFor(30);
    QQuickItem* editor = item("draftEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->property("text").toString(), "Erster Entwurf");
    EXPECT_FALSE(bar->draftEdited());

    editor->setProperty("text", QStringLiteral("Erster Entwurf, geändert"));
    EXPECT_EQ(bar->draftText(), "Erster Entwurf, geändert");
    EXPECT_TRUE(bar->draftEdited());
    EXPECT_EQ(lastRequest, std::make_pair(false, 320.0));

    // "Kopieren" writes the edited draft.
    QQuickItem* copy = item("copyButton");
    ASSERT_NE(copy, nullptr);
    QMetaObject::invokeMethod(copy, "clicked");
    EXPECT_EQ(clipboard.current().plainText(), QStringLiteral("Erster Entwurf, geändert"));

    // An empty draft disables "Kopieren" and "Einfügen".
    editor->setProperty("text", QString());
    EXPECT_FALSE(copy->property("enabled").toBool());
    EXPECT_FALSE(item("insertButton")->property("enabled").toBool());
    expectNoWarnings("editing");
}

TEST_F(VoiceBarViewTest, TheTintFollowsASchemeChangeWhileShown) {
    VoiceBarModel* bar = openPanel();
    ASSERT_NE(bar, nullptr);
    runEventLoopFor(30);
    QQuickItem* background = item("voiceCardBackground");
    ASSERT_NE(background, nullptr);
    EXPECT_DOUBLE_EQ(background->property("tintOpacity").toDouble(), 0.04);
    scheme.setScheme(ColorScheme::dark);
    EXPECT_DOUBLE_EQ(background->property("tintOpacity").toDouble(), 0.28);
    scheme.setScheme(ColorScheme::light);
    EXPECT_DOUBLE_EQ(background->property("tintOpacity").toDouble(), 0.04);
    expectNoWarnings("scheme");
}

TEST_F(VoiceBarViewTest, EscapeGoesToTheControllersHandler) {
    ASSERT_NE(openPanel(), nullptr);
    QQuickWindow* window = host->window();
    ASSERT_NE(window, nullptr);
    runEventLoopFor(30);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);

    // Also while the draft editor has the keyboard.
    controller->setPhase(VoicePhase::preview(QStringLiteral("Entwurf"), std::nullopt));
    runEventLoopFor(30);
    QQuickItem* editor = item("draftEditor");
    ASSERT_NE(editor, nullptr);
    editor->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(escapes, 2);

    // A panel that goes forgets the handler.
    host->destroy();
    EXPECT_FALSE(host->exists());
    EXPECT_FALSE(host->isVisible());
    expectNoWarnings("escape");
}

TEST_F(VoiceBarViewTest, ReturnInTheEditorInsertsAndShiftReturnBreaksTheLine) {
    VoiceBarModel* bar = openPanel();
    ASSERT_NE(bar, nullptr);
    controller->setPhase(VoicePhase::preview(QStringLiteral("Gern"), std::nullopt));
    QQuickWindow* window = host->window();
    runEventLoopFor(30);
    QQuickItem* editor = item("draftEditor");
    ASSERT_NE(editor, nullptr);
    editor->forceActiveFocus();
    QMetaObject::invokeMethod(editor, "select", Q_ARG(int, 4), Q_ARG(int, 4));
    QTest::keyClick(window, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar->draftText(), "Gern\n");
    EXPECT_TRUE(host->exists());

    // Return: the draft goes to the target and the panel closes (the window goes later, so the
    // key's own handler finishes in a living window).
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_FALSE(host->exists());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectNoWarnings("return");
}

// A draft the editor holds in its own form (a no-break space, a carriage return, a line
// separator) is the draft as it came: showing it is no edit, and nothing runs in a loop.
TEST_F(VoiceBarViewTest, ADraftTheEditorHoldsInItsOwnFormIsNoEdit) {
    const std::vector<std::pair<const char*, QString>> drafts = {
        {"no-break space", QStringLiteral("Am 12.\u00a0März um 15\u00a0Uhr.")},
        {"carriage return", QStringLiteral("Liebe Anna\r\n\r\ngern.")},
        {"line separator", QStringLiteral("Liebe Anna\u2028gern.")},
    };
    for (const auto& [name, draft] : drafts) {
        SCOPED_TRACE(name);
        VoiceBarModel* bar = openPanel();
        ASSERT_NE(bar, nullptr);
        controller->setPhase(VoicePhase::transcribing());
        controller->setPhase(VoicePhase::preview(draft, std::nullopt));
        runEventLoopFor(30);
        EXPECT_EQ(bar->draftText(), draft);
        EXPECT_FALSE(bar->draftEdited());
        expectNoWarnings(name);
        host->destroy();
        controller->setPhase(VoicePhase::recording());
    }
}

TEST_F(VoiceBarViewTest, DiscardClosesThePanelFromItsOwnButton) {
    ASSERT_NE(openPanel(), nullptr);
    controller->setPhase(VoicePhase::preview(QStringLiteral("Entwurf"), std::nullopt));
    runEventLoopFor(30);
    QQuickItem* discard = item("discardButton");
    ASSERT_NE(discard, nullptr);
    QMetaObject::invokeMethod(discard, "clicked");
    EXPECT_FALSE(host->exists());
    runEventLoopFor(30);
    // The session keeps its phase; only the panel went.
    EXPECT_EQ(controller->phase().kind, VoicePhase::Kind::preview);
    expectNoWarnings("discard");
}

TEST_F(VoiceBarViewTest, EachPanelGetsANewBar) {
    VoiceBarModel* first = openPanel();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(host->exists());
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->frame(), kFrame);
    controller->setPhase(VoicePhase::preview(QStringLiteral("Alt"), std::nullopt));
    first->setFollowUp(QStringLiteral("kürzer"));
    first->setDraftText(QStringLiteral("Alt, bearbeitet"));
    // The controller placed the preview in the middle of the screen, at the height asked for.
    EXPECT_DOUBLE_EQ(host->frame().height(), 320);
    QPointer<VoiceBarModel> gone(first);
    host->destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The closed panel's bar no longer reaches the session.
    first->insert();
    EXPECT_EQ(controller->phase().kind, VoicePhase::Kind::preview);

    VoiceBarModel* second = openPanel(QRectF(100, 200, 640, 150));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << "the last panel's bar is released once replaced";
    // Nothing of the old bar: the preview still up is loaded afresh, unedited.
    EXPECT_EQ(second->followUp(), "");
    EXPECT_EQ(second->draftText(), "Alt");
    EXPECT_FALSE(second->draftEdited());
    EXPECT_EQ(host->frame(), QRectF(100, 200, 640, 150));
    host->setFrame(QRectF(100, 150, 640, 320), true);
    EXPECT_EQ(host->frame(), QRectF(100, 150, 640, 320));
    ASSERT_TRUE(host->mainScreenArea().has_value());
    expectNoWarnings("new bar");
}

// The host keeps one window and view for every panel; the prepared one is what the first panel
// shows.
TEST_F(VoiceBarViewTest, OneWindowServesEveryPanelFromThePreparedOne) {
    const auto voicePanels = [] {
        QList<VoicePanel*> panels;
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (auto* panel = qobject_cast<VoicePanel*>(window)) panels.append(panel);
        }
        return panels;
    };
    host->prepare();
    EXPECT_FALSE(host->exists());
    const QList<VoicePanel*> prepared = voicePanels();
    ASSERT_EQ(prepared.size(), 1);
    // Its first frame is drawn unseen; then it hides again, with its own flags back.
    const Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    for (int waited = 0; waited < 3000 && prepared.front()->isVisible(); waited += 10) {
        runEventLoopFor(10);
    }
    EXPECT_FALSE(prepared.front()->isVisible());
    EXPECT_EQ(prepared.front()->flags() & ~Qt::WindowType_Mask, flags & ~Qt::WindowType_Mask);

    for (int panel = 1; panel <= 3; ++panel) {
        SCOPED_TRACE(panel);
        ASSERT_NE(openPanel(), nullptr);
        EXPECT_EQ(host->window(), prepared.front());
        EXPECT_TRUE(host->window()->isVisible());
        controller->setPhase(VoicePhase::transcribing());
        QQuickItem* spinner = item("spinner");
        ASSERT_NE(spinner, nullptr);
        EXPECT_TRUE(spinner->property("running").toBool());
        host->destroy();
        EXPECT_FALSE(prepared.front()->isVisible());
        EXPECT_EQ(host->window(), nullptr);
        // The hidden view keeps the closed panel's bar, but runs none of its animations.
        EXPECT_FALSE(spinner->property("running").toBool());
        controller->setPhase(VoicePhase::recording());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(voicePanels(), prepared);
    }
    expectNoWarnings("one window");
}

// A key pressed while the prepared window draws its first frame unseen: the panel shows as a
// panel (managed, taking the keyboard) where the controller put it.
TEST_F(VoiceBarViewTest, APanelAskedForDuringThePreparationShowsAsAPanel) {
    host->prepare();
    ASSERT_NE(openPanel(), nullptr);
    QQuickWindow* window = host->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->flags().testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_FALSE(window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(window->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(host->frame(), kFrame);
    runEventLoopFor(100);
    EXPECT_TRUE(window->isVisible()) << "the end of the preparation leaves the panel alone";
    EXPECT_EQ(host->frame(), kFrame);
    expectNoWarnings("during the preparation");
}

// What a panel leaves behind when it closes, for the next panel of the same view.
struct LeftBehindCase {
    const char* name;
    std::function<void()> leave;
};

// The last panel's draft, follow-up, undo history, keyboard focus, review sheet, phase or scroll
// position never shows in the next one: it starts as a new view would.
TEST_F(VoiceBarViewTest, ANewPanelKeepsNothingOfTheLastOne) {
    const QString longDraft = QStringLiteral("Zeile\n").repeated(80);
    const std::vector<LeftBehindCase> cases = {
        {"an edited draft with its undo history",
         [this] {
             controller->setPhase(VoicePhase::preview(QStringLiteral("Alt"), std::nullopt));
             runEventLoopFor(30);
             QQuickItem* editor = item("draftEditor");
             editor->forceActiveFocus();
             typeInto(host->window(), " und bearbeitet");
         }},
        {"a typed follow-up that has the keyboard",
         [this] {
             controller->setLastGeneration(VoiceSessionController::LastGeneration{});
             controller->setPhase(VoicePhase::preview(QStringLiteral("Alt"), std::nullopt));
             runEventLoopFor(30);
             item("followUpField")->forceActiveFocus();
             typeInto(host->window(), "kuerzer");
         }},
        {"the review sheet",
         [this] {
             controller->setCloudReviewModel(review());
             controller->setPhase(VoicePhase::cloudReview());
         }},
        {"an error",
         [this] {
             controller->setPhase(
                 VoicePhase::error(QStringLiteral("Nichts verstanden – nochmal versuchen.")));
         }},
        {"a long draft scrolled to its end",
         [this, &longDraft] {
             controller->setPhase(VoicePhase::preview(longDraft, std::nullopt));
             runEventLoopFor(30);
             QQuickItem* editor = item("draftEditor");
             editor->setProperty("cursorPosition", longDraft.size());
             flickableOf(editor)->setProperty("contentY", 400);
         }},
    };
    for (const LeftBehindCase& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceBarModel* last = openPanel();
        ASSERT_NE(last, nullptr);
        runEventLoopFor(30);
        c.leave();
        runEventLoopFor(30);
        host->destroy();
        controller->setCloudReviewModel(nullptr);
        controller->setLastGeneration(std::nullopt);
        controller->setPhase(VoicePhase::recording());

        // The next session's panel, recording.
        VoiceBarModel* bar = openPanel();
        ASSERT_NE(bar, nullptr);
        QQuickItem* card = item("voiceCard");
        ASSERT_NE(card, nullptr);
        EXPECT_DOUBLE_EQ(card->opacity(), 0) << "the card grows in again";
        // The grow-in starts once the panel has appeared: on a busy machine that and the
        // animation's last frame come later than its duration after the panel opens.
        EXPECT_TRUE(QTest::qWaitFor([card] { return card->opacity() == 1; }, 5000))
            << "the card grew in only to " << card->opacity();
        EXPECT_EQ(textOf("phaseTitle"), bar->title());
        EXPECT_TRUE(shown("equalizer"));
        EXPECT_FALSE(shown("reviewLoader"));
        EXPECT_FALSE(shown("draftArea"));
        QQuickItem* editor = item("draftEditor");
        QQuickItem* followUp = item("followUpField");
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(followUp, nullptr);
        for (QQuickItem* field : {editor, followUp}) {
            EXPECT_EQ(field->property("text").toString(), QString()) << field->objectName().toStdString();
            EXPECT_FALSE(field->property("canUndo").toBool()) << field->objectName().toStdString();
            EXPECT_FALSE(field->hasActiveFocus()) << field->objectName().toStdString();
        }

        // Its draft arrives: the editor holds it alone, unscrolled.
        controller->setLastGeneration(VoiceSessionController::LastGeneration{});
        controller->setPhase(VoicePhase::transcribing());
        controller->setPhase(VoicePhase::preview(QStringLiteral("Neu"), std::nullopt));
        runEventLoopFor(30);
        EXPECT_EQ(editor->property("text").toString(), QStringLiteral("Neu"));
        EXPECT_FALSE(editor->property("canUndo").toBool());
        EXPECT_FALSE(bar->draftEdited());
        EXPECT_DOUBLE_EQ(flickableOf(editor)->property("contentY").toDouble(), 0);
        // The keyboard is where a new view has it: in neither field (the follow-up's focus
        // would take the typing meant for the new draft).
        EXPECT_EQ(followUp->property("text").toString(), QString());
        EXPECT_FALSE(followUp->hasActiveFocus());
        expectNoWarnings(c.name);

        host->destroy();
        controller->setLastGeneration(std::nullopt);
        controller->setPhase(VoicePhase::recording());
    }
}

}  // namespace
