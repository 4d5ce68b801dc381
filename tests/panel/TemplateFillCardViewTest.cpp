// The template card and its recipient block load offscreen without a single warning in every
// state they show, and their controls reach the rules: typed values, Return through the
// fields, the gender picker, the disabled paste.
#include "PanelViewTestSupport.h"

#include <QmlWarnings.h>
#include <QuickTestSupport.h>

#include <AIService.h>
#include <Clipboard.h>
#include <IconTable.h>
#include <OverlayCardTypes.h>
#include <PanelTexts.h>
#include <RecipientFieldsView.h>
#include <RecipientValues.h>
#include <TemplateFillModel.h>

#include <QAnimationDriver>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <list>

namespace {

// Loads the template card, its recipient block and the overlay host from QML and drives them with
// real key and mouse events. A test builds a model or the recipient rules, hands them to the view
// as properties, and then checks both sides: what the view shows and what the rules now hold. The
// helpers put the models and rules they make into the fixture, because the views go on reading
// them after the helper returns. Events are handled only while settle() or a similar wait runs, so
// a wait stands between an action and the check of its effect. Tests that walk through cases check
// for warnings after each one, so that a warning is reported under the case that caused it.
class TemplateFillCardViewTest : public PanelCardViewTest {
protected:
    TemplateFillCardViewTest() : PanelCardViewTest(QSize(560, 520)) {}

    // The base is torn down first, while everything the views were given still exists. The
    // recipient rules go before the values, since each RecipientFieldsView works on the
    // RecipientValues it was built with.
    void TearDown() override {
        PanelViewTest::TearDown();
        models.clear();
        recipientFields.clear();
        recipientValues.clear();
    }

    // The fixture keeps ownership and the caller gets a plain pointer. It stays good when a later
    // call makes the vector grow, because only the unique_ptrs move, not the models.
    TemplateFillModel* model(const QString& templateText) {
        models.push_back(std::make_unique<TemplateFillModel>(*env, templateText));
        return models.back().get();
    }

    // The card drawn, its first field focused.
    QQuickItem* loadCard(TemplateFillModel* fill) {
        QQuickItem* card = createCard(fill);
        settle(120);
        return card;
    }

    // Returns without waiting, so a test can still reach the card before its delayed first focus.
    // Use loadCard() where that moment does not matter.
    QQuickItem* createCard(TemplateFillModel* fill) {
        return create(QStringLiteral("TemplateFillOverlay.qml"),
                      {{"model", QVariant::fromValue<QObject*>(fill)},
                       {"icons", QVariant::fromValue(&icons)},
                       {"texts", QVariant::fromValue(texts.get())}});
    }

    QQuickItem* loadBlock(RecipientFieldsView& fields) {
        QQuickItem* block = create(QStringLiteral("RecipientFields.qml"),
                                   {{"fields", QVariant::fromValue<QObject*>(&fields)},
                                    {"icons", QVariant::fromValue(&icons)},
                                    {"texts", QVariant::fromValue(texts.get())}});
        // The width is set before the wait so that the layout is done at 388. A block that failed
        // to load is passed on as null for the caller's ASSERT_NE to report.
        if (block) block->setWidth(388);
        settle();
        return block;
    }

    // The rules of a block whose copy gave "Frau Schmidt" to a template greeting by salutation
    // and first name. They live to the end of the test, as the views read them until then.
    RecipientFieldsView& detectedRecipient() {
        RecipientValues& values = recipientValues.emplace_back();
        values.setGender(SalutationGender::female);
        values.setLastName(QStringLiteral("Schmidt"));
        RecipientFieldsView& fields = recipientFields.emplace_back(
            env->aiService(), [] { return SalutationForms(); }, values);
        // The template asks for a first name, but the values hold only a gender and a last name,
        // so one name is still missing.
        fields.setTemplateText(QStringLiteral("{{anrede}} {{vorname}}"));
        fields.setDetectedFromCopy(true);
        return fields;
    }

    // The keys go to the window and so to whichever item has the focus. One key is sent per char,
    // which limits the text to ASCII: an umlaut would arrive as two broken keys.
    void typeText(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(window.get(), *c);
        settle();
    }

    std::vector<std::unique_ptr<TemplateFillModel>> models;
    // A list, not a vector: detectedRecipient() hands out references and may run several times in
    // a test, and list elements keep their address when more are added.
    std::list<RecipientValues> recipientValues;
    std::list<RecipientFieldsView> recipientFields;
};

TEST_F(TemplateFillCardViewTest, TheCardLoadsForEveryKindOfTemplate) {
    env->aiService().setProvider(AIProviderKind::local);
    Clipboard::Content content;
    content.setData(QString::fromUtf8(Clipboard::kPlainTextUtf8Type),
                    QByteArray("Hallo,\n\nbis morgen.\n\nViele Grüße\nAnna Schmidt"));
    clipboard.copyFromOtherProgram(content);
    struct Case {
        const char* name;
        QString templateText;
        int width;
        bool recipient;
        QStringList fields;
        QString hint;
    };
    // The width follows the recipient block: 380 without it, 420 with it. The hint names the step
    // to the next field only where the card has a field of its own, so "Hallo {{vorname}}" expects
    // just the Return part. The fields column lists what must be shown; {{datum}} is left out of
    // it, and the loop does not look for it.
    const std::vector<Case> cases = {
        {"fields only", "{{firma}} am {{datum}}", 380, false, {"firma"},
         "⇥ nächstes Feld · ↩ einfügen"},
        {"first name only", "Hallo {{vorname}}", 420, true, {}, "↩ einfügen"},
        {"salutation and two fields", "{{anrede}},\n{{projekt}} am {{termin}}", 420, true,
         {"projekt", "termin"}, "⇥ nächstes Feld · ↩ einfügen"},
        {"switch in Italian", "{{g:Caro|Cara}} {{anrede-it}}", 420, true, {}, "↩ einfügen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* card = loadCard(model(c.templateText));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->width(), c.width);
        EXPECT_EQ(shown(find(card, "recipientFields")), c.recipient);
        for (const QString& field : c.fields) {
            QQuickItem* item = find(card, "field_" + field);
            ASSERT_TRUE(shown(item)) << field.toStdString();
            EXPECT_EQ(item->property("placeholderText").toString(),
                      TemplateFillModel::capitalizedLabel(field));
        }
        EXPECT_EQ(find(card, "hint")->property("text").toString(), c.hint);
        expectNoWarnings(c.name);
        // Earlier cards are hidden rather than deleted here, so the next one is drawn and focused
        // without this one in its way.
        card->setVisible(false);
    }
}

TEST_F(TemplateFillCardViewTest, ReturnMovesThroughTheFieldsAndPastesFromTheLast) {
    TemplateFillModel* fill = model(QStringLiteral("{{firma}}, {{ort}}"));
    QSignalSpy pasted(fill, &TemplateFillModel::paste);
    QQuickItem* card = loadCard(fill);
    ASSERT_NE(card, nullptr);
    QQuickItem* firma = find(card, "field_firma");
    QQuickItem* ort = find(card, "field_ort");
    ASSERT_TRUE(firma && ort);
    // The focus comes with a delay, so this polls in up to 100 rounds of 20 ms and stops as soon
    // as the field has it.
    for (int i = 0; i < 100 && !firma->hasActiveFocus(); ++i) settle(20);
    ASSERT_TRUE(firma->hasActiveFocus()) << "typing starts in the first field";
    typeText("ACME");
    EXPECT_EQ(fill->value(QStringLiteral("firma")), QStringLiteral("ACME"));
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(ort->hasActiveFocus());
    // The first Return may only move the focus. A paste here would send the text with {{ort}}
    // still empty.
    EXPECT_TRUE(pasted.isEmpty());
    typeText("Bern");
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    // Stops the test unless there was exactly one paste, since the next line reads the first
    // entry.
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted[0][0].toString(), QStringLiteral("ACME, Bern"));
    expectNoWarnings("typing");
}

// The first field takes the keyboard a moment after the card shows. On a busy machine that
// moment can come after a click into another field: what is typed there stays whole.
TEST_F(TemplateFillCardViewTest, AFieldClickedBeforeTheFirstFieldTookTheKeyboardKeepsIt) {
    struct Case {
        const char* name;
        QString templateText;
        const char* clicked;
        // Reads back what was typed from the model, not from the field: a template field through
        // value(), a recipient's name through values().
        std::function<QString(const TemplateFillModel&)> typed;
    };
    const auto firstName = [](const TemplateFillModel& fill) { return fill.values().firstName(); };
    const std::vector<Case> cases = {
        {"a later field", "{{firma}}, {{ort}}", "field_ort",
         [](const TemplateFillModel& fill) { return fill.value(QStringLiteral("ort")); }},
        {"the recipient's name before a field", "Hallo {{vorname}}, {{firma}}", "firstNameField",
         firstName},
        {"the recipient's name without a field", "Hallo {{vorname}}", "firstNameField",
         firstName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateFillModel* fill = model(c.templateText);
        // Not loadCard(), whose wait could let the focus timer fire before the test has stopped
        // it.
        QQuickItem* card = createCard(fill);
        ASSERT_NE(card, nullptr);
        // Looked up as a plain QObject because a QML timer is not a visual item.
        auto* firstFocus = card->findChild<QObject*>(QStringLiteral("firstFocusTimer"));
        ASSERT_NE(firstFocus, nullptr);
        firstFocus->setProperty("running", false);  // its moment comes only after the click
        settle(120);
        QQuickItem* clicked = find(card, c.clicked);
        ASSERT_TRUE(shown(clicked));
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          centreAfterNextFrame(window.get(), clicked));
        settle();
        typeText("Ja");
        // Emits the stopped timer's signal by hand, which puts the late focus exactly between two
        // halves of a word. If it took the keyboard away, "na" would land elsewhere and the
        // clicked field would hold only "Ja".
        QMetaObject::invokeMethod(firstFocus, "triggered");
        settle();
        typeText("na");
        EXPECT_EQ(c.typed(*fill), QStringLiteral("Jana"));
        EXPECT_TRUE(clicked->hasActiveFocus());
        expectNoWarnings(c.name);
        card->setVisible(false);
    }
}

TEST_F(TemplateFillCardViewTest, PasteWaitsForAGenderWhereTheSalutationNeedsOne) {
    TemplateFillModel* fill = model(QStringLiteral("{{anrede}},\n{{projekt}}"));
    QSignalSpy pasted(fill, &TemplateFillModel::paste);
    QQuickItem* card = loadCard(fill);
    ASSERT_NE(card, nullptr);
    QQuickItem* pasteButton = find(card, "pasteButton");
    ASSERT_NE(pasteButton, nullptr);
    EXPECT_FALSE(pasteButton->isEnabled());
    EXPECT_TRUE(shown(find(card, "genderWarning")));
    // {{projekt}} is the card's only field of its own, so it is also the last one, where Return
    // would otherwise paste.
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(pasted.isEmpty()) << "Return in the last field does nothing yet";

    // Searched inside genderPicker, because the block also has a compact gender picker whose
    // segments could carry the same names.
    QQuickItem* neutral = find(find(card, "genderPicker"), "segment_neutral");
    ASSERT_TRUE(shown(neutral));
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      neutral->mapToScene(QPointF(neutral->width() / 2, neutral->height() / 2))
                          .toPoint());
    settle();
    // Neutral counts as a chosen gender and is enough to allow the paste; only an unset gender
    // holds it back.
    EXPECT_EQ(fill->values().gender(), SalutationGender::neutral);
    EXPECT_TRUE(pasteButton->isEnabled());
    EXPECT_FALSE(shown(find(card, "genderWarning")));
    EXPECT_TRUE(shown(find(card, "salutationPreview")));
    expectNoWarnings("gender");
}

TEST_F(TemplateFillCardViewTest, TheRecipientBlockInEachState) {
    RecipientValues values;
    SalutationForms forms;
    RecipientFieldsView fields(env->aiService(), [&] { return forms; }, values);
    struct Case {
        const char* name;
        std::function<void()> set;
        QStringList shownNames;
        QStringList hiddenNames;
    };
    // The cases build on each other, so their order matters: each one changes only part of the
    // state the previous one left. In the second, for example, the gender and last name are
    // cleared but "Anna" stays, which is why only the last name field appears.
    const std::vector<Case> cases = {
        {"compact, detected",
         [&] {
             fields.setTemplateText(QStringLiteral("{{anrede}}"));
             fields.setDetectedFromCopy(true);
             values.setGender(SalutationGender::female);
             values.setFirstName(QStringLiteral("Anna"));
             values.setLastName(QStringLiteral("Schmidt"));
         },
         {"detectedHint", "expandButton", "summaryLine", "salutationPreview"},
         {"genderPicker", "firstNameField", "compactFirstNameField", "genderWarning", "aiButton"}},
        {"compact, a name missing, no gender",
         [&] {
             values.setGender(std::nullopt);
             values.setLastName(QString());
         },
         {"compactGenderPicker", "compactLastNameField", "genderWarning"},
         {"compactFirstNameField", "salutationPreview"}},
        {"AI on, local",
         [&] {
             env->aiService().setProvider(AIProviderKind::local);
             fields.setAISources({QStringLiteral("Gruß, Anna")});
         },
         {"aiButton"}, {"aiProgress"}},
        {"AI on, cloud, protected", [&] {
             // The AI source set in the previous case is still there, so here and in the next case
             // the provider and the masking alone decide about the button: hidden with masking on,
             // shown with it off.
             env->aiService().setProvider(AIProviderKind::cloud);
             env->aiService().setCloudMaskingEnabled(true);
         }, {}, {"aiButton"}},
        {"AI on, cloud, unprotected", [&] { env->aiService().setCloudMaskingEnabled(false); },
         {"aiButton"}, {}},
        {"expanded",
         [&] {
             // A plain {{anrede}} leaves the language open and brings the language picker. The
             // next case stays expanded but names the language in the placeholder, so the picker
             // goes.
             fields.setTemplateText(QStringLiteral("{{anrede}} {{vorname}}"));
             fields.expand();
         },
         {"genderPicker", "languagePicker", "firstNameField", "lastNameField"},
         {"detectedHint", "expandButton", "summaryLine", "compactGenderPicker"}},
        {"expanded, suffixed salutation",
         [&] { fields.setTemplateText(QStringLiteral("{{anrede-fr}}")); },
         {"genderPicker"}, {"languagePicker"}},
    };
    QQuickItem* block = loadBlock(fields);
    ASSERT_NE(block, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Applied to the block that is already loaded, so this also proves that the view follows
        // later changes of the rules.
        c.set();
        settle();
        for (const QString& name : c.shownNames) {
            EXPECT_TRUE(shown(find(block, name))) << name.toStdString();
        }
        for (const QString& name : c.hiddenNames) {
            EXPECT_FALSE(shown(find(block, name))) << name.toStdString();
        }
        expectNoWarnings(c.name);
    }
}

TEST_F(TemplateFillCardViewTest, TheHostShowsTheCardOfTheTemplateOverlay) {
    QQuickItem* host = create(QStringLiteral("OverlayHost.qml"),
                              {{"panel", QVariant::fromValue<QObject*>(panel.get())},
                               {"icons", QVariant::fromValue(&icons)},
                               {"texts", QVariant::fromValue(texts.get())}});
    ASSERT_NE(host, nullptr);
    // The host was created without a size, so it is given the window's before an overlay is set.
    host->setSize(QSizeF(window->width(), window->height()));
    panel->setOverlay(PanelOverlay{PanelOverlay::TemplateFill{QStringLiteral("Hallo {{vorname}}, {{projekt}}")}});
    settle(250);
    auto* card = host->property("card").value<QQuickItem*>();
    ASSERT_NE(card, nullptr);
    // The wide card, because {{vorname}} brings the recipient block along with the projekt field.
    EXPECT_EQ(card->width(), 420);
    ASSERT_NE(find(card, "field_projekt"), nullptr);
    // Emits the button's signal directly. The check below is on the panel's own state, so the
    // cancel must get through to it and not merely hide the card.
    QMetaObject::invokeMethod(find(card, "cancelButton"), "clicked");
    settle(250);
    EXPECT_FALSE(panel->hasOverlay());
    expectNoWarnings("host");
}

// The compact block shows a name field only while the name is missing; the field being typed
// in must not vanish after its first letter.
TEST_F(TemplateFillCardViewTest, AMissingNameFieldStaysWhileItIsTypedIn) {
    RecipientValues values;
    // With the gender set, the first name is the only thing the block still lacks.
    values.setGender(SalutationGender::male);
    RecipientFieldsView fields(env->aiService(), [] { return SalutationForms(); }, values);
    fields.setTemplateText(QStringLiteral("Hallo {{vorname}}"));
    fields.setDetectedFromCopy(true);
    fields.appear();
    QQuickItem* block = loadBlock(fields);
    ASSERT_NE(block, nullptr);
    QQuickItem* field = find(block, "compactFirstNameField");
    ASSERT_TRUE(shown(field));
    field->forceActiveFocus();
    settle();
    // Two letters are needed: "J" already makes the name no longer missing, and "o" arrives only
    // if the field is still there and focused.
    typeText("Jo");
    EXPECT_EQ(values.firstName(), QStringLiteral("Jo"));
    EXPECT_TRUE(shown(field)) << "the field keeps the keyboard while the name is typed";
    EXPECT_TRUE(field->hasActiveFocus());
    expectNoWarnings("typing a name");
}

// With local AI on and a detected recipient, the header holds the hint, the AI button and the
// pencil: at the block's narrowest width the pencil stays whole inside it, in both languages,
// and a click on it opens the controls.
TEST_F(TemplateFillCardViewTest, ThePencilStaysReachableBesideTheAIButton) {
    for (AppLanguage language : kAllAppLanguages) {
        SCOPED_TRACE(AppLanguages::rawValue(language).toStdString());
        // Set before the block is created, so that it is laid out with this language's texts from
        // the start.
        env->setAppLanguage(language);
        RecipientFieldsView& fields = detectedRecipient();
        env->aiService().setProvider(AIProviderKind::local);
        // The AI button needs both a usable provider and a source text; without it the header
        // would not be at its fullest.
        fields.setAISources({QStringLiteral("Gruß, Anna")});
        QQuickItem* block = loadBlock(fields);
        ASSERT_NE(block, nullptr);
        QQuickItem* pencil = find(block, "expandButton");
        ASSERT_TRUE(shown(pencil) && shown(find(block, "aiButton")));
        const QRectF place = pencil->mapRectToItem(block, pencil->boundingRect());
        // At a width of 388 the pencil's right edge may lie at 378.5 at most: ten pixels stay
        // free, and half a pixel is allowed for rounding.
        EXPECT_LE(place.right(), block->width() - 10 + 0.5) << "cut by the block's edge";
        EXPECT_GE(place.left(), 0);
        // A real click at the pencil's place, not an emitted signal, so the test fails if another
        // item lies on top and takes it.
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                          pencil->mapToScene(QPointF(pencil->width() / 2, pencil->height() / 2)).toPoint());
        settle();
        EXPECT_TRUE(fields.expanded()) << "the click reached the pencil";
        block->setVisible(false);
        expectNoWarnings("pencil beside the AI button");
    }
}

// The pencil opens the controls with a short ease-out: the block grows through heights between
// the compact and the expanded one. The animation clock is stepped by hand, so a busy machine
// cannot skip the middle; the growth begins only with the frame that lays the opened controls
// out, which a busy machine may deliver late (here: the window is hidden meanwhile).
TEST_F(TemplateFillCardViewTest, ThePencilOpensTheControlsWithAShortAnimation) {
    class SteppedClock : public QAnimationDriver {
    public:
        qint64 elapsed() const override { return now; }
        // The time is raised before advance(), because advance() makes the running animations read
        // elapsed().
        void step(qint64 milliseconds) {
            now += milliseconds;
            advance();
        }
        qint64 now = 0;
    };
    struct Case {
        const char* name;
        int frameLateByMs;
    };
    const std::vector<Case> cases = {{"frame at once", 0}, {"frame late", 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecipientFieldsView& fields = detectedRecipient();
        fields.appear();
        QQuickItem* block = loadBlock(fields);
        ASSERT_NE(block, nullptr);
        // Measured before the click, as the height from which the growth must start.
        const qreal compact = block->height();

        SteppedClock clock;
        // Installed before the click, so that the growth starts on this clock and not on Qt's own
        // timer.
        clock.install();
        if (c.frameLateByMs > 0) window->hide();
        // Emitted directly, since in the late case the window is hidden and could not take a mouse
        // click.
        QMetaObject::invokeMethod(find(block, "expandButton"), "clicked");
        EXPECT_TRUE(fields.expanded());
        if (c.frameLateByMs > 0) {
            settle(c.frameLateByMs);
            window->show();
        }
        // The stepped clock runs once it has the growth to drive; stepped before, it moves
        // nothing.
        const bool grows = waitUntil([&] { return clock.isRunning(); });
        // The checks from here to uninstall() are EXPECTs on purpose of flow: a failed one does
        // not leave the test with the stepped clock still installed.
        EXPECT_TRUE(grows) << "the block took its new height without growing";
        EXPECT_EQ(block->height(), compact) << "no time has passed on the animation clock";
        // The clock stands at 40 ms now and at 340 after the next step. The height read here must
        // lie strictly between the compact one and the one at 340, so a block that jumps at once
        // fails.
        clock.step(40);
        const qreal early = block->height();
        clock.step(300);
        settle();
        const qreal expanded = block->height();
        // Uninstalled before the clock goes out of scope, so the next case starts with Qt's own
        // timing and a new clock at zero.
        clock.uninstall();

        EXPECT_GT(early, compact);
        EXPECT_LT(early, expanded);
        EXPECT_TRUE(block->clip()) << "controls must not spill out while the block grows";
        block->setVisible(false);
        expectNoWarnings(c.name);
    }
}

}  // namespace
