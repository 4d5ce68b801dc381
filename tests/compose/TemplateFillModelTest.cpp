// The template card's rules without a window, over the composition root with fakes: what it
// shows for a template, the recipient prefill from the clipboard and the latest copies, moving
// through the custom fields, and the filled text it reports.
#include <FakeEnvironmentTest.h>
#include <QtApplicationEnvironment.h>

#include <AppEnvironment.h>
#include <ClipStore.h>
#include <Clipboard.h>
#include <RecipientFieldsView.h>
#include <RecipientValues.h>
#include <SettingsBackend.h>
#include <TemplateFillModel.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Each test builds a fresh environment from fakes, seeds the clipboard and the store, makes a card
// for a template text and drives it through `appear`, the focus calls, the setters and then
// `submit` or `advance`. The card's result is its `paste` signal, which `submitted` turns into a
// text or nothing. The settings backend is shared by the whole process, so it is registered before
// the environment is built and cleared after it is gone. The Qt application object comes from this
// global test environment, which GoogleTest owns once it is added.
const ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("tavrin-compose-test"));

// The greeting names Tom and the sign-off names Anna Schmidt. The tests expect Anna, so the
// prefill has to take the sender of the copied mail and not the person it was written to.
const QString kMailFromAnna = QStringLiteral(
    "Hallo Tom,\n\nanbei die Unterlagen für nächste Woche.\n\nViele Grüße\nAnna Schmidt");

class TemplateFillModelTest : public FakeEnvironmentTest {
protected:
    void SetUp() override {
        // As in the program: the text lookup reads the language from these settings.
        SettingsBackend::setStandard(&settingsBackend);
        AppEnvironmentParts p = fakeParts();
        // Diagnostics are dropped, so a test that breaks the store on purpose writes no noise.
        p.writeDiagnostic = [](const QString&) {};
        // The parts are moved into the environment, so `p` must not be used after this. Changes to
        // the parts belong above this line.
        env = std::make_unique<AppEnvironment>(std::move(p));
    }

    // The environment goes first, while the settings backend is still registered. The backend is a
    // member of the fixture, so leaving its pointer registered would let the next test reach a
    // destroyed object.
    void TearDown() override {
        env.reset();
        SettingsBackend::setStandard(nullptr);
    }

    // The model is built on `*env` and must not outlive it. The tests keep it in a local variable,
    // which is destroyed when the test body ends, before `TearDown` resets the environment.
    std::unique_ptr<TemplateFillModel> card(const QString& templateText) {
        return std::make_unique<TemplateFillModel>(*env, templateText);
    }

    // Replaces the clipboard content with the text in a single format, UTF-8 plain text, as if it
    // came from another program.
    void copy(const QString& text) {
        Clipboard::Content content;
        content.setData(QString::fromUtf8(Clipboard::kPlainTextUtf8Type), text.toUtf8());
        clipboard.copyFromOtherProgram(content);
    }

    // Inserts a text clip whose age decides its place among the recent ones: a larger `secondsAgo`
    // means an older clip, so 60 ranks behind 20.
    ClipItem store(const QString& text, int secondsAgo) {
        return env->store().insert(textClip(text, now().addSecs(-secondsAgo)));
    }

    // What the card reports when it pastes; none when it did not.
    static std::optional<QString> submitted(TemplateFillModel& model,
                                            const std::function<void()>& action) {
        // The spy is attached before the action, so it counts just the signals this action causes.
        // It is read right after, without running an event loop, so `paste` has to be emitted
        // before the action returns.
        QSignalSpy spy(&model, &TemplateFillModel::paste);
        action();
        // No signal gives `nullopt`, which stays distinct from a paste of an empty text.
        if (spy.isEmpty()) return std::nullopt;
        // `EXPECT` and not `ASSERT`, because GoogleTest's `ASSERT` macros return without a value
        // and this function returns one. A second paste fails the test, but the first text is
        // still handed back.
        EXPECT_EQ(spy.size(), 1);
        return spy.takeFirst().at(0).toString();
    }
};

TEST_F(TemplateFillModelTest, WhatTheCardShowsForATemplate) {
    struct Case {
        const char* name;
        QString templateText;
        bool needsRecipient;
        bool needsGender;
        int width;
        QString symbol;
        QString title;
        QStringList fields;
        QStringList labels;
        QString hint;
    };
    // Field names are trimmed, lowercased and listed once: `{{ Projekt-Name }} {{ORT}} {{ort}}`
    // gives `projekt-name` and `ort`. The labels are built separately for display. Needing a
    // recipient changes width, symbol and title together, while the Tab part of the hint depends
    // on there being a custom field.
    const std::vector<Case> cases = {
        {"a custom field and a built-in value", "{{firma}} am {{datum}}", false, false, 380,
         "curlybraces", "Felder ausfüllen", {"firma"}, {"Firma"}, "⇥ nächstes Feld · ↩ einfügen"},
        {"first name only", "Hallo {{vorname}}", true, false, 420, "person.text.rectangle",
         "Empfänger & Felder", {}, {}, "↩ einfügen"},
        {"salutation and fields", "{{anrede}}, {{ Projekt-Name }} {{ORT}} {{ort}}", true, true, 420,
         "person.text.rectangle", "Empfänger & Felder", {"projekt-name", "ort"},
         {"Projekt-Name", "Ort"}, "⇥ nächstes Feld · ↩ einfügen"},
        {"a gender switch alone", "{{g:Lieber|Liebe}} Kunde", true, true, 420,
         "person.text.rectangle", "Empfänger & Felder", {}, {}, "↩ einfügen"},
        {"last name only", "Frau {{nachname}}", true, false, 420, "person.text.rectangle",
         "Empfänger & Felder", {}, {}, "↩ einfügen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = card(c.templateText);
        EXPECT_EQ(model->needsRecipient(), c.needsRecipient);
        EXPECT_EQ(model->needsGender(), c.needsGender);
        EXPECT_EQ(model->cardWidth(), c.width);
        EXPECT_EQ(model->symbol(), c.symbol);
        EXPECT_EQ(model->title(), c.title);
        EXPECT_EQ(model->customFields(), c.fields);
        EXPECT_EQ(model->fieldLabels(), c.labels);
        EXPECT_EQ(model->hint(), c.hint);
        // On a fresh card no gender is chosen yet, so a template that needs one cannot be pasted,
        // and the others can be at once, even with empty fields.
        EXPECT_EQ(model->canPaste(), !c.needsGender);
    }
    // Each word gets a capital first letter and small letters after it, and the separators are
    // kept: `lIEFER  datum` becomes `Liefer  Datum` with both blanks. Underscore, hyphen and
    // middle dot start a new word. A digit counts as the start of its word, so `2te` keeps its
    // small t.
    const std::vector<std::pair<QString, QString>> labels = {
        {"firma", "Firma"}, {"lIEFER  datum", "Liefer  Datum"}, {"kunden_nr", "Kunden_Nr"},
        {"2te-adresse", "2te-Adresse"}, {"straße·nr", "Straße·Nr"}, {"ünterschrift", "Ünterschrift"}};
    for (const auto& [name, label] : labels) {
        EXPECT_EQ(TemplateFillModel::capitalizedLabel(name), label) << name.toStdString();
    }
}

// The mail is both on the clipboard and in the store, and the prefill would find Anna in it. Empty
// sources therefore show that the card does not look when the template asks for no recipient.
TEST_F(TemplateFillModelTest, ATemplateWithoutRecipientIsNotPrefilled) {
    copy(kMailFromAnna);
    store(kMailFromAnna, 10);
    const auto model = card(QStringLiteral("{{firma}} am {{datum}}"));
    model->appear();
    EXPECT_TRUE(model->recipientSources().isEmpty());
    EXPECT_EQ(model->values().firstName(), QString());
    model->setValue(QStringLiteral("firma"), QStringLiteral("ACME"));
    const std::optional<QString> text = submitted(*model, [&] { model->submit(); });
    ASSERT_TRUE(text);
    // The date depends on the day of the run, so only the text before it is compared. The next
    // check shows that no placeholder is left.
    EXPECT_TRUE(text->startsWith(QStringLiteral("ACME am "))) << text->toStdString();
    EXPECT_FALSE(text->contains(QStringLiteral("{{"))) << "the date is filled";
}

// From newest to oldest the store holds erste (20 s), the template (30), the image (35), zweite
// (40), dritte (50) and älteste (60). The template and the image are skipped without using up one
// of the three places, so dritte still gets in and älteste does not.
TEST_F(TemplateFillModelTest, PrefillReadsTheClipboardAndAtMostThreeRecentTexts) {
    const QString templateText = QStringLiteral("Hallo {{vorname}}");
    store(QStringLiteral("älteste"), 60);
    store(QStringLiteral("dritte"), 50);
    store(QStringLiteral("zweite"), 40);
    ClipItem image;
    image.kind = ClipItemKind::image;
    image.imageData = QByteArray("png");
    image.thumbnailData = QByteArray("thumb");
    image.createdAt = now().addSecs(-35);
    env->store().insert(image);
    store(templateText, 30);
    store(QStringLiteral("erste"), 20);
    copy(QStringLiteral("erste"));

    const auto model = card(templateText);
    model->appear();
    EXPECT_EQ(model->recipientSources(),
              QStringList({"erste", "erste", "zweite", "dritte"}))
        << "the clipboard text is used even when it equals the newest clip; the template, the "
           "image and the sixth clip are not";
}

TEST_F(TemplateFillModelTest, PrefillSetsTheDetectedRecipient) {
    copy(kMailFromAnna);
    const auto model = card(QStringLiteral("Hallo {{vorname}}"));
    // Attached before `appear`, which runs the prefill; a spy created later would miss the change.
    QSignalSpy detected(model.get(), &TemplateFillModel::detectedFromCopyChanged);
    model->appear();
    EXPECT_EQ(model->values().firstName(), QStringLiteral("Anna"));
    EXPECT_EQ(model->values().lastName(), QStringLiteral("Schmidt"));
    EXPECT_TRUE(model->detectedFromCopy());
    EXPECT_TRUE(model->recipient().detectedFromCopy());
    EXPECT_FALSE(model->recipient().expanded()) << "a detected recipient starts compact";
    EXPECT_EQ(model->recipient().aiSources(), QStringList({kMailFromAnna}));
    EXPECT_EQ(detected.size(), 1);
    // No gender is needed: pastes at once, the name without blanks around it.
    EXPECT_EQ(submitted(*model, [&] { model->submit(); }), QStringLiteral("Hallo Anna"));
}

TEST_F(TemplateFillModelTest, ALanguageAloneIsNoDetectedRecipient) {
    copy(QStringLiteral("Thank you for the quick reply.\nSee you tomorrow at the office, and regards to the team!"));
    const auto model = card(QStringLiteral("{{anrede}}"));
    // Leftover values are set before the prefill runs. It has to clear the gender and the names
    // even though the text yields nothing but a language; otherwise the old name would end up in
    // the new letter.
    model->values().setGender(SalutationGender::male);
    model->values().setFirstName(QStringLiteral("Alt"));
    model->appear();
    EXPECT_EQ(model->values().language(), SalutationLanguage::english);
    EXPECT_EQ(model->values().gender(), std::nullopt);
    EXPECT_EQ(model->values().firstName(), QString());
    EXPECT_EQ(model->values().lastName(), QString());
    EXPECT_FALSE(model->detectedFromCopy());
    // With no person found there is nothing to show in compact form, so the fields stay open for
    // typing.
    EXPECT_TRUE(model->recipient().expanded());
}

TEST_F(TemplateFillModelTest, AFailingStoreLeavesTheClipboardText) {
    copy(kMailFromAnna);
    // With the table renamed, the card's query for recent clips fails. The prefill must treat that
    // as no recent clips and go on with the clipboard text, including the detection of the name.
    executeSql(QStringLiteral("ALTER TABLE clipItem RENAME TO clipItemAway"));
    const auto model = card(QStringLiteral("Hallo {{vorname}}"));
    model->appear();
    EXPECT_EQ(model->recipientSources(), QStringList({kMailFromAnna}));
    EXPECT_EQ(model->values().firstName(), QStringLiteral("Anna"));
}

TEST_F(TemplateFillModelTest, SecretsAreNotHandedToTheModel) {
    ClipItem code = textClip(QStringLiteral("Ihr Code: 482913"), now().addSecs(-5));
    // The expiry lies a minute ahead, so the clip has not run out when the prefill reads the
    // store.
    code.expiresAt = now().addSecs(60);
    env->store().insert(code);
    store(kMailFromAnna, 10);
    const auto model = card(QStringLiteral("Hallo {{vorname}}"));
    model->appear();
    // Both texts are sources for the card's own detection, but the list meant for the language
    // model leaves out the code. A change that feeds `aiSources` straight from `recipientSources`
    // would break this.
    EXPECT_EQ(model->recipientSources(), QStringList({"Ihr Code: 482913", kMailFromAnna}));
    EXPECT_EQ(model->recipient().aiSources(), QStringList({kMailFromAnna}));
}

TEST_F(TemplateFillModelTest, ANeededGenderHoldsThePasteBack) {
    // `projekt` is the one custom field, so it is first and last at once, and `advance` in it
    // tries to paste instead of moving on.
    const auto model = card(QStringLiteral("{{anrede}},\n{{projekt}}"));
    model->appear();
    EXPECT_FALSE(model->canPaste());
    model->focusFirstField();
    EXPECT_EQ(model->focusedField(), QStringLiteral("projekt"));
    EXPECT_EQ(submitted(*model, [&] { model->advance(); }), std::nullopt)
        << "Return in the last field does nothing without a gender";
    EXPECT_EQ(submitted(*model, [&] { model->submit(); }), std::nullopt);

    // Created after the blocked attempts, so it records just what the choice of a gender sets off.
    QSignalSpy canPaste(model.get(), &TemplateFillModel::canPasteChanged);
    model->recipient().chooseGender(QStringLiteral("neutral"));
    EXPECT_FALSE(canPaste.isEmpty());
    EXPECT_TRUE(model->canPaste());
    model->recipient().setLastName(QStringLiteral("Kim"));
    model->setValue(QStringLiteral("projekt"), QStringLiteral("Umbau"));
    // The neutral choice gives a greeting without Herr or Frau. The comma and the line break come
    // from the template, not from the salutation.
    EXPECT_EQ(submitted(*model, [&] { model->advance(); }), QStringLiteral("Guten Tag Kim,\nUmbau"));
}

// `advance` moves the focus from a to b to c without pasting, and pastes when the last field has
// it. The card does not insist on filled fields: an empty one keeps its placeholder in the text.
TEST_F(TemplateFillModelTest, ReturnMovesThroughTheFieldsAndPastesFromTheLast) {
    const auto model = card(QStringLiteral("{{a}} {{b}} {{c}}"));
    model->appear();
    model->focusFirstField();
    EXPECT_EQ(model->focusedField(), QStringLiteral("a"));
    EXPECT_EQ(submitted(*model, [&] { model->advance(); }), std::nullopt);
    EXPECT_EQ(model->focusedField(), QStringLiteral("b"));
    EXPECT_EQ(submitted(*model, [&] { model->advance(); }), std::nullopt);
    EXPECT_EQ(model->focusedField(), QStringLiteral("c"));
    EXPECT_EQ(submitted(*model, [&] { model->advance(); }), QStringLiteral("{{a}} {{b}} {{c}}"))
        << "empty fields stay as written";

    // `appear` is not called here; focus and values work without the prefill.
    const auto single = card(QStringLiteral("Firma: {{firma}}"));
    single->focusFirstField();
    single->setValue(QStringLiteral("firma"), QStringLiteral(" ACME "));
    EXPECT_EQ(submitted(*single, [&] { single->advance(); }), QStringLiteral("Firma:  ACME "))
        << "values are pasted as typed";

    const auto unfocused = card(QStringLiteral("{{a}} {{b}}"));
    unfocused->focusFirstField();
    // An empty name takes the focus away from the custom fields. `advance` then has no next field
    // to go to, so it pastes even though b was not visited.
    unfocused->setFocusedField(QString());
    EXPECT_TRUE(submitted(*unfocused, [&] { unfocused->advance(); }))
        << "with no custom field focused, Return pastes";

    // `vorname` belongs to the recipient and is not a custom field, so there is nothing to focus
    // and the focused name stays empty.
    const auto none = card(QStringLiteral("Hallo {{vorname}}"));
    none->focusFirstField();
    EXPECT_EQ(none->focusedField(), QString());
}

// The lowercase name is the key for reading and writing a value. One value under `firma` fills
// `{{Firma}}` and `{{FIRMA}}`, while `{{ort}}` has none and stays as written.
TEST_F(TemplateFillModelTest, FieldsDifferingInCaseShareOneValue) {
    const auto model = card(QStringLiteral("{{Firma}} / {{FIRMA}} / {{ort}}"));
    EXPECT_EQ(model->customFields(), QStringList({"firma", "ort"}));
    model->setValue(QStringLiteral("firma"), QStringLiteral("ACME"));
    EXPECT_EQ(model->value(QStringLiteral("firma")), QStringLiteral("ACME"));
    EXPECT_EQ(model->value(QStringLiteral("ort")), QString());
    EXPECT_EQ(submitted(*model, [&] { model->submit(); }), QStringLiteral("ACME / ACME / {{ort}}"));
}

// The clipboard changes after `appear`, and the later text must win. Keeping the text read for the
// prefill would paste an outdated one.
TEST_F(TemplateFillModelTest, TheClipboardValueIsReadWhenPasting) {
    const auto model = card(QStringLiteral("{{x}}: {{zwischenablage}}"));
    copy(QStringLiteral("vorher"));
    model->appear();
    copy(QStringLiteral("jetzt"));
    EXPECT_EQ(submitted(*model, [&] { model->submit(); }), QStringLiteral("{{x}}: jetzt"));
}

// `cancel` emits its own signal once and no `paste`, so closing the card is left to whoever
// listens.
TEST_F(TemplateFillModelTest, CancelOnlyReports) {
    const auto model = card(QStringLiteral("{{x}}"));
    QSignalSpy cancelled(model.get(), &TemplateFillModel::cancelled);
    QSignalSpy pasted(model.get(), &TemplateFillModel::paste);
    model->cancel();
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(pasted.isEmpty());
}

// A language switch while the card is open reaches every text built in C++, with a signal the
// view's bindings follow.
TEST_F(TemplateFillModelTest, TextsFollowALanguageSwitchWhileOpen) {
    const auto model = card(QStringLiteral("{{anrede}}\n\n{{projekt}}"));
    RecipientFieldsView& fields = model->recipient();
    // Set directly on the shared values, without a prefill, so that the summary line has a
    // salutation word that differs between the languages.
    model->values().setGender(SalutationGender::female);
    model->values().setLastName(QStringLiteral("Berger"));
    // `ASSERT`, because the comparison after the switch means nothing unless the texts were German
    // before it.
    ASSERT_EQ(model->title(), QStringLiteral("Empfänger & Felder"));
    ASSERT_TRUE(fields.summaryLine().startsWith(QStringLiteral("Frau")));
    QSignalSpy texts(model.get(), &TemplateFillModel::textsChanged);
    QSignalSpy derived(&fields, &RecipientFieldsView::derivedChanged);
    QSignalSpy ai(&fields, &RecipientFieldsView::aiStateChanged);

    env->setAppLanguage(AppLanguage::english);

    // The card's own texts share one signal, sent once for the switch. The recipient part may
    // signal more than once, so for it just the lower bound is checked.
    EXPECT_EQ(texts.size(), 1);
    EXPECT_GE(derived.size(), 1);
    EXPECT_GE(ai.size(), 1);
    EXPECT_EQ(model->title(), QStringLiteral("Recipient & Fields"));
    EXPECT_EQ(model->hint(), QStringLiteral("⇥ next field · ↩ paste"));
    EXPECT_TRUE(fields.summaryLine().startsWith(QStringLiteral("Ms."))) << fields.summaryLine().toStdString();
}

}  // namespace
