// The masking review sheet offscreen: it loads without a single warning in every state it shows
// (no personal data, chips and the residual warning, a name in the instruction, no separator),
// marks the placeholders in its text, keeps the user's selection when the text changes, masks
// a selection with Ctrl+M and the button, releases an item from its chip, reports send and
// cancel, and holds the capture pause exactly while it exists.
#include "PanelViewTestSupport.h"

#include <MaskingSession.h>
#include <OverlayCardTypes.h>
#include <PIIMatch.h>
#include <PIIReviewModel.h>
#include <PasteboardWatcher.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>
#include <vector>

namespace {

// Splits a prompt into the instruction before it and the text after it, which the sheet shows in
// separate items. A prompt without it is shown as text as a whole, as the "no separator" case
// below expects.
const QString kSeparator = QStringLiteral("\n\n---\n");

// Stands in for the detectors: every listed text found in the text, in list order; `residual`
// only in a text that already holds a placeholder.
MaskingSession::Detector fixedDetector(QList<PIIMatch> found, QList<PIIMatch> residual = {}) {
    // Both lists are captured by value, so the detector stays usable after the caller's lists are
    // gone. A listed match is reported once, however often its text occurs: "Anna Keller" twice in
    // a prompt still gives one match.
    return [found, residual](const QString& text, bool) {
        QList<PIIMatch> result;
        for (const PIIMatch& match : found) {
            if (text.contains(match.original)) result.append(match);
        }
        // A bracket is taken as the sign of an already masked text. With kAnna found and kPhone
        // residual, the raw prompt yields the name only; once "[NAME_1]" stands in the text, the
        // phone number is reported too. A test prompt must therefore hold no "[" of its own, or
        // the residual matches would be reported from the raw text as well.
        if (text.contains(QLatin1Char('['))) {
            for (const PIIMatch& match : residual) {
                if (text.contains(match.original)) result.append(match);
            }
        }
        return result;
    };
}

// The category decides the placeholder's label: the tests below expect "[NAME_1]" for this one and
// "[MAIL_1]" for kMail.
const PIIMatch kAnna{QStringLiteral("Anna Keller"), PIICategory::name};
const PIIMatch kMail{QStringLiteral("anna.keller@example.ch"), PIICategory::email};
const PIIMatch kIban{QStringLiteral("CH93 0076 2011 6238 5295 7"), PIICategory::iban};
const PIIMatch kPhone{QStringLiteral("044 123 45 67"), PIICategory::phone};

// Fixture that owns the review models, while the sheets made from them are kept in the base's list
// of loaded items. A sheet only gets a plain pointer to its model, so the order in which the two
// go away matters.
class PIIReviewViewTest : public PanelCardViewTest {
protected:
    // Leaves room for the sheet that loadSheet() places: at (16, 16) with 520 by 560 it ends at
    // (536, 576), inside the window, so that clicks on its items land in the window.
    PIIReviewViewTest() : PanelCardViewTest(QSize(560, 600)) {}

    // The base is torn down first, so the models are still alive while it runs and no sheet loses
    // its model before its own end.
    void TearDown() override {
        PanelViewTest::TearDown();
        models.clear();
    }

    // The fixture keeps ownership; the returned pointer holds until `models` is cleared. Further
    // calls do not invalidate it, because the vector holds pointers and its growth does not move
    // the models themselves.
    PIIReviewModel* model(MaskingSession::Detector detector, const QString& prompt) {
        models.push_back(std::make_unique<PIIReviewModel>(
            *env, std::make_shared<MaskingSession>(true, std::move(detector)), prompt));
        return models.back().get();
    }

    // Hands the sheet its model, icons and texts as initial properties, then gives it a place and
    // a size, since there is no host here to do so. Returns null if the sheet could not be
    // created, so callers assert on it before use.
    QQuickItem* loadSheet(PIIReviewModel* review) {
        QQuickItem* sheet = create(QStringLiteral("PIIReviewView.qml"),
                                   {{"model", QVariant::fromValue<QObject*>(review)},
                                    {"icons", QVariant::fromValue(&icons)},
                                    {"texts", QVariant::fromValue(texts.get())}});
        if (sheet != nullptr) {
            sheet->setPosition(QPointF(16, 16));
            sheet->setSize(QSizeF(520, 560));
        }
        settle(80);
        return sheet;
    }

    // Removes a sheet as its host would.
    void unload(QQuickItem* sheet) {
        // Taken off the list before it is deleted, or the fixture would keep a dangling pointer.
        // The plain delete ends the sheet at once; settle() then lets the follow-up events run.
        loaded.removeAll(sheet);
        delete sheet;
        settle();
    }

    static QString textOf(QQuickItem* sheet, const char* name) {
        QQuickItem* item = findItemNamed(sheet, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // Asks the highlighter object how many places it has marked. The result -1 means there is no
    // such object or the call failed, which keeps it apart from 0, a highlighter that marked
    // nothing.
    static int marked(QQuickItem* sheet, const char* highlighter) {
        QObject* object = sheet->findChild<QObject*>(QString::fromLatin1(highlighter));
        if (object == nullptr) return -1;
        int count = -1;
        QMetaObject::invokeMethod(object, "markedCount", Q_RETURN_ARG(int, count));
        return count;
    }

    // Clicks through the window, in scene coordinates, so the event takes the same way as a real
    // click and whatever lies on top receives it. The item must not be null and must lie within
    // the window.
    void clickCenterOf(QQuickItem* item) {
        const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, center.toPoint());
        settle();
    }

    // Keeps models of earlier sheets alive until teardown, even after unload().
    std::vector<std::unique_ptr<PIIReviewModel>> models;
};

TEST_F(PIIReviewViewTest, TheSheetLoadsInEveryStateItShows) {
    struct Case {
        const char* name;
        QList<PIIMatch> found;
        QList<PIIMatch> residual;
        QString prompt;
        QString countText;
        bool chips;
        bool warning;
        QString instructionTitle;
        bool instructionOpen;
        // Counts marked occurrences in the text part, not distinct items. In the second case the
        // name stands there twice, with one mail address and one IBAN: 4 marks for 3 masked items.
        // A name in the instruction is not counted here.
        int markedInText;
    };
    // The instruction box is expected open, with its own title, only in the case where the
    // instruction itself holds a masked name; in the others it stays folded behind the generic
    // title.
    const std::vector<Case> cases = {
        {"no personal data", {}, {}, "Kürzer." + kSeparator + "Danke für die Unterlagen.",
         "Maskierte Stellen: 0", false, false, "KI-Anweisung anzeigen (wird mitgesendet)", false,
         0},
        {"chips and a residual", {kAnna, kMail, kIban}, {kPhone},
         "Formeller." + kSeparator +
             "Anna Keller (anna.keller@example.ch) zahlt auf CH93 0076 2011 6238 5295 7, "
             "Rückruf 044 123 45 67. Danke, Anna Keller",
         "Maskierte Stellen: 3", true, true, "KI-Anweisung anzeigen (wird mitgesendet)", false, 4},
        {"a name in the instruction", {kAnna}, {},
         "Antworte Anna Keller höflich." + kSeparator + "Hallo Anna Keller",
         "Maskierte Stellen: 1", true, false, "Deine Anweisung – maskierte Stellen: 1", true, 1},
        {"no separator", {kAnna}, {}, "Grüße an Anna Keller", "Maskierte Stellen: 1", true, false,
         "KI-Anweisung anzeigen (wird mitgesendet)", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PIIReviewModel* review = model(fixedDetector(c.found, c.residual), c.prompt);
        QQuickItem* sheet = loadSheet(review);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(textOf(sheet, "maskCount"), c.countText);
        EXPECT_EQ(textOf(sheet, "maskedText"), review->textPart());
        EXPECT_EQ(shown(findItemNamed(sheet, "chipRow")), c.chips);
        EXPECT_EQ(shown(findItemNamed(sheet, "residualWarning")), c.warning);
        EXPECT_EQ(textOf(sheet, "instructionTitle"), c.instructionTitle);
        EXPECT_EQ(shown(findItemNamed(sheet, "instructionBox")), c.instructionOpen);
        EXPECT_EQ(textOf(sheet, "instructionText"), review->instructionPart());
        EXPECT_EQ(marked(sheet, "maskedTextHighlighter"), c.markedInText);
        // Chips are named after their placeholder, so this ties the row to the model item by item.
        // Without personal data the loop has nothing to do, and the chipRow check above covers
        // that case.
        for (const QString& placeholder : review->placeholders()) {
            EXPECT_TRUE(shown(findItemNamed(sheet, "chip_" + placeholder)))
                << placeholder.toStdString();
        }
        expectNoWarnings(c.name);
        // Removed before the next case, so that only one sheet at a time is in the window and
        // warnings are put down to the right case.
        unload(sheet);
    }
}

TEST_F(PIIReviewViewTest, TheHintsAndTheResidualWarningReadAsOnLinux) {
    // The name is needed for the warning to appear at all: the detector reports the phone number
    // only once "[NAME_1]" has put a bracket into the text.
    PIIReviewModel* review =
        model(fixedDetector({kAnna}, {kPhone}), "Anna Keller, 044 123 45 67");
    QQuickItem* sheet = loadSheet(review);
    ASSERT_NE(sheet, nullptr);
    QQuickItem* warning = findItemNamed(sheet, "residualWarning");
    ASSERT_TRUE(shown(warning));
    bool found = false;
    // Looks at the direct children only; a label nested deeper in the warning would not be found.
    for (QQuickItem* child : warning->childItems()) {
        if (child->property("text").toString() ==
            QStringLiteral("Noch mögliche sensible Stellen: 1 – bitte prüfen")) {
            found = true;
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(findItemNamed(sheet, "maskSelectionButton")->property("hint").toString(),
              QStringLiteral("Markierte Textstelle zusätzlich maskieren (Strg+M)"));
    EXPECT_EQ(findItemNamed(sheet, "cloudLabel")->property("hint").toString(),
              QStringLiteral("Nur diese maskierte Fassung verlässt deinen Computer"));
    // The key is named in the interface language, also after a switch while the sheet is open.
    env->setAppLanguage(AppLanguage::english);
    // Gives the open sheet time to evaluate its hint again; the sheet is not reloaded, so a hint
    // that was fixed at load would fail here.
    settle();
    EXPECT_TRUE(findItemNamed(sheet, "maskSelectionButton")
                    ->property("hint")
                    .toString()
                    .endsWith(QStringLiteral("(Ctrl+M)")));
    env->setAppLanguage(AppLanguage::german);
    expectNoWarnings("hints");
}

TEST_F(PIIReviewViewTest, CtrlMMasksTheSelectionAndBlankSelectionsChangeNothing) {
    const QString prompt = "Kürzer." + kSeparator +
                           "Projekt Lindenhof startet im Mai. Lindenhof bleibt intern. Anna Keller";
    PIIReviewModel* review = model(fixedDetector({kAnna}), prompt);
    QQuickItem* sheet = loadSheet(review);
    ASSERT_NE(sheet, nullptr);
    QQuickItem* text = findItemNamed(sheet, "maskedText");
    ASSERT_NE(text, nullptr);
    // This local hides the fixture's shown() for the rest of the test, which is why the call
    // further down is written with the class name.
    const QString shown = text->property("text").toString();

    // Only spaces selected.
    const int spaceAt = int(shown.indexOf(QStringLiteral(" ")));
    // The first space follows "Projekt", so the range is 7 to 8: a selection that is not empty but
    // holds nothing to mask.
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, spaceAt), Q_ARG(int, spaceAt + 1));
    QTest::keyClick(window.get(), Qt::Key_M, Qt::ControlModifier);
    settle();
    EXPECT_EQ(review->mappingCount(), 1);
    // Compares with a fresh masking of the prompt by the same session: a blank term taken in by
    // mistake would show here even if the count had stayed the same.
    EXPECT_EQ(review->maskedPrompt(), review->session().mask(prompt));

    // A word: masked everywhere, a chip for it.
    const int wordAt = int(shown.indexOf(QStringLiteral("Lindenhof")));
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, wordAt), Q_ARG(int, wordAt + 9));
    QTest::keyClick(window.get(), Qt::Key_M, Qt::ControlModifier);
    settle();
    // Both occurrences of the word share one placeholder, so there are two items but three marks:
    // "[EXTRA_1]" twice and "[NAME_1]" once.
    EXPECT_EQ(review->placeholders(), QStringList({"[NAME_1]", "[EXTRA_1]"}));
    EXPECT_EQ(text->property("text").toString(),
              QStringLiteral("Projekt [EXTRA_1] startet im Mai. [EXTRA_1] bleibt intern. [NAME_1]"));
    EXPECT_TRUE(PIIReviewViewTest::shown(findItemNamed(sheet, "chip_[EXTRA_1]")));
    EXPECT_EQ(marked(sheet, "maskedTextHighlighter"), 3);

    // The button does the same with what is selected now.
    const int monthAt = int(text->property("text").toString().indexOf(QStringLiteral("Mai")));
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, monthAt), Q_ARG(int, monthAt + 3));
    clickCenterOf(findItemNamed(sheet, "maskSelectionButton"));
    EXPECT_EQ(review->placeholders(), QStringList({"[NAME_1]", "[EXTRA_1]", "[EXTRA_2]"}));
    expectNoWarnings("masking");
}

TEST_F(PIIReviewViewTest, TheSelectionIsKeptWhileTheTextUpToItsEndStays) {
    const QString prompt = QStringLiteral("Anna Keller schreibt: Das Angebot gilt bis Freitag.");
    PIIReviewModel* review = model(fixedDetector({kAnna}), prompt);
    QQuickItem* sheet = loadSheet(review);
    ASSERT_NE(sheet, nullptr);
    QQuickItem* text = findItemNamed(sheet, "maskedText");
    ASSERT_EQ(text->property("text").toString(),
              QStringLiteral("[NAME_1] schreibt: Das Angebot gilt bis Freitag."));
    // A change after the selection keeps it.
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, 9), Q_ARG(int, 17));
    // "[NAME_1]" takes 0 to 8 and the space ends at 9, so 9 to 17 is "schreibt". Checked first, so
    // that the later offsets are known to stand for this word.
    ASSERT_EQ(text->property("selectedText").toString(), QStringLiteral("schreibt"));

    // Changed through the model, not the sheet, so the text is replaced without any key or click
    // that could touch the selection itself.
    review->addCustomTerm(QStringLiteral("Freitag"));
    settle();
    EXPECT_EQ(text->property("text").toString(),
              QStringLiteral("[NAME_1] schreibt: Das Angebot gilt bis [EXTRA_1]."));
    EXPECT_EQ(text->property("selectionStart").toInt(), 9);
    EXPECT_EQ(text->property("selectionEnd").toInt(), 17);

    // A change before it moves the words under its offsets ("[NAME_1]" and "Anna Keller"
    // differ in length): it is dropped rather than left on letters the user did not choose.
    const int length = int(text->property("text").toString().size());
    // The last ten characters are "[EXTRA_1].", nine for the placeholder and one for the full
    // stop.
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, length - 10), Q_ARG(int, length));
    // Releasing the name puts 11 characters where 8 stood, so what follows moves by three. With
    // the second release the text is the prompt again, which is checked below.
    review->release(QStringLiteral("[NAME_1]"));
    review->release(QStringLiteral("[EXTRA_1]"));
    settle();
    EXPECT_EQ(text->property("text").toString(), prompt);
    EXPECT_EQ(text->property("selectedText").toString(), QString());
    // The new term gets "[EXTRA_2]" although "[EXTRA_1]" was released: a number is not given out
    // again within a session.
    review->addCustomTerm(QStringLiteral("Das Angebot gilt bis Freitag."));
    settle();
    EXPECT_EQ(text->property("text").toString(),
              QStringLiteral("Anna Keller schreibt: [EXTRA_2]"));
    EXPECT_EQ(text->property("selectedText").toString(), QString());
    expectNoWarnings("selection");
}

// An open sheet with nothing changing leaves its text alone: laying the line spacing on is
// itself a change of the document, which must not lay it on again (the sheet kept a core busy
// for as long as it was open).
TEST_F(PIIReviewViewTest, AnOpenSheetLeavesItsTextAlone) {
    QQuickItem* sheet = loadSheet(model(fixedDetector({kAnna}),
                                        "Anna Keller schreibt:\nDas Angebot gilt bis Freitag."));
    ASSERT_NE(sheet, nullptr);
    QQuickItem* text = findItemNamed(sheet, "maskedText");
    ASSERT_NE(text, nullptr);
    auto* quickDocument = qvariant_cast<QQuickTextDocument*>(text->property("textDocument"));
    ASSERT_NE(quickDocument, nullptr);
    QTextDocument* document = quickDocument->textDocument();
    // Connected only after loadSheet() has settled, so changes made while loading do not count.
    // The signal also reports pure format changes, which the text property would not reveal.
    QSignalSpy changes(document, &QTextDocument::contentsChange);
    settle(200);
    EXPECT_EQ(changes.count(), 0);
    // No changes would also be seen if the line spacing had never been applied. This checks that
    // it is there, on the blocks of both lines of the prompt.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
        EXPECT_GT(block.blockFormat().lineHeight(), 0.0);
    }
    expectNoWarnings("open sheet");
}

TEST_F(PIIReviewViewTest, TheMaskedTextCanBeCopiedButNotEdited) {
    PIIReviewModel* review = model(fixedDetector({kAnna}), "Danke, Anna Keller");
    QSignalSpy sent(review, &PIIReviewModel::sendRequested);
    QQuickItem* sheet = loadSheet(review);
    ASSERT_NE(sheet, nullptr);
    QQuickItem* text = findItemNamed(sheet, "maskedText");
    // The keys below must reach the text itself; otherwise it would prove nothing that they leave
    // it unchanged.
    text->forceActiveFocus();
    // "Danke, " is seven characters long, so 7 to 15 is exactly "[NAME_1]". The selection also
    // makes the next keys telling: in an editable text, X would replace it and Backspace would
    // delete it.
    QMetaObject::invokeMethod(text, "select", Q_ARG(int, 7), Q_ARG(int, 15));
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_X);
    QTest::keyClick(window.get(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("[NAME_1]"));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Danke, [NAME_1]"));
    // Return in the text is the sheet's: the reviewed prompt is sent.
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    // Exactly one signal: the text must neither swallow the key nor let it be handled twice.
    EXPECT_EQ(sent.size(), 1);
    expectNoWarnings("copy");
}

TEST_F(PIIReviewViewTest, TheCrossOfAChipReleasesItsItem) {
    PIIReviewModel* review =
        model(fixedDetector({kAnna, kMail}), "Anna Keller, anna.keller@example.ch");
    QQuickItem* sheet = loadSheet(review);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(textOf(sheet, "maskCount"), QStringLiteral("Maskierte Stellen: 2"));
    QQuickItem* cross = findItemNamed(sheet, "release_[NAME_1]");
    ASSERT_TRUE(shown(cross));
    clickCenterOf(cross);
    // The remaining item keeps its placeholder; releasing one does not renumber the others.
    EXPECT_EQ(review->placeholders(), QStringList({"[MAIL_1]"}));
    EXPECT_EQ(textOf(sheet, "maskCount"), QStringLiteral("Maskierte Stellen: 1"));
    EXPECT_EQ(textOf(sheet, "maskedText"), QStringLiteral("Anna Keller, [MAIL_1]"));
    // The detector would still find "Anna Keller" in the text that shows the name again. What the
    // user released on purpose must not come back as a residual warning.
    EXPECT_FALSE(shown(findItemNamed(sheet, "residualWarning")));
    // The chip must be gone from the item tree, not just hidden.
    EXPECT_EQ(findItemNamed(sheet, "chip_[NAME_1]"), nullptr);
    expectNoWarnings("release");
}

TEST_F(PIIReviewViewTest, TheButtonsAndReturnReportSendAndCancel) {
    PIIReviewModel* review = model(fixedDetector({kAnna}), "Anna Keller");
    QSignalSpy sent(review, &PIIReviewModel::sendRequested);
    QSignalSpy cancelled(review, &PIIReviewModel::cancelRequested);
    QQuickItem* sheet = loadSheet(review);
    ASSERT_NE(sheet, nullptr);

    // Cancelling only emits the signal; closing is up to the receiver. With nobody acting on it,
    // the same sheet can go on to test sending.
    clickCenterOf(findItemNamed(sheet, "cancelButton"));
    EXPECT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(sent.isEmpty());

    clickCenterOf(findItemNamed(sheet, "sendButton"));
    ASSERT_EQ(sent.size(), 1);
    // The signal carries the masked prompt, not the one the model was made with.
    EXPECT_EQ(sent.first().at(0).toString(), QStringLiteral("[NAME_1]"));

    // Puts the focus on the sheet, so that Return does not depend on where the clicks above left
    // it.
    sheet->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Return);
    settle();
    EXPECT_EQ(sent.size(), 2);
    EXPECT_EQ(cancelled.size(), 1);
    expectNoWarnings("buttons");
}

TEST_F(PIIReviewViewTest, CaptureIsPausedWhileAnySheetIsOnScreen) {
    // The checks below call the watcher directly, so the test stops here if the environment has
    // none.
    ASSERT_NE(env->watcher(), nullptr);
    PIIReviewModel* first = model(fixedDetector({kAnna}), "Anna Keller");
    PIIReviewModel* second = model(fixedDetector({kAnna}), "Anna Keller");
    // Models alone do not pause anything; the count rises with the sheets.
    EXPECT_EQ(env->maskingReviewCount(), 0);

    QQuickItem* one = loadSheet(first);
    QQuickItem* two = loadSheet(second);
    EXPECT_EQ(env->maskingReviewCount(), 2);
    EXPECT_TRUE(env->watcher()->isSuspended());

    unload(one);
    // The pause is counted, not switched: going from 2 to 1 must leave the watcher suspended, and
    // only the step to 0 resumes it.
    EXPECT_EQ(env->maskingReviewCount(), 1);
    EXPECT_TRUE(env->watcher()->isSuspended());

    unload(two);
    EXPECT_EQ(env->maskingReviewCount(), 0);
    EXPECT_FALSE(env->watcher()->isSuspended());
    expectNoWarnings("pause");
}

TEST_F(PIIReviewViewTest, AHiddenSheetIsNotOnScreenAndOneLeftWithoutItsModelStaysQuiet) {
    models.push_back(std::make_unique<PIIReviewModel>(
        *env, std::make_shared<MaskingSession>(true, fixedDetector({kAnna})),
        QStringLiteral("Antworte Anna Keller.") + kSeparator + QStringLiteral("Hallo")));
    PIIReviewModel* review = models.back().get();
    QQuickItem* sheet = loadSheet(review);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(env->maskingReviewCount(), 1);
    // Hiding ends the pause although the sheet and its model still exist; showing it again must
    // count it once more, and only once.
    sheet->setVisible(false);
    settle();
    EXPECT_EQ(env->maskingReviewCount(), 0);
    EXPECT_FALSE(env->watcher()->isSuspended());
    sheet->setVisible(true);
    settle();
    EXPECT_EQ(env->maskingReviewCount(), 1);

    // The host lets the model go first: the pause ends with it, the sheet shows nothing.
    models.clear();
    // From here on `review` points to a deleted model and must not be used; only the sheet and the
    // environment are asked.
    settle();
    EXPECT_EQ(env->maskingReviewCount(), 0);
    EXPECT_EQ(textOf(sheet, "maskedText"), QString());
    EXPECT_FALSE(shown(findItemNamed(sheet, "chipRow")));
    unload(sheet);
    // The pause has already ended with the model, so removing the sheet must not count down a
    // second time.
    EXPECT_EQ(env->maskingReviewCount(), 0);
    expectNoWarnings("hidden and orphaned");
}

}  // namespace
