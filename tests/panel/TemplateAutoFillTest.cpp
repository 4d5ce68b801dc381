// Pasting a board template from the panel: filled at once from the recipient detected in the
// clipboard and the latest copies when "salutationAutoInsert" is on and nothing is left to ask,
// else handed to the template card; and the card's own paste.
#include "PanelTestSupport.h"

#include <Clipboard.h>
#include <PanelOverlay.h>
#include <RecipientFieldsView.h>
#include <RecipientValues.h>
#include <TemplateAutoFill.h>
#include <TemplateFillModel.h>

#include <QCoreApplication>

namespace {

// Sends template pastes through the panel and reads the outcome from the recording neighbours, the
// overlay and the board store. A test usually sets the auto-insert setting, fills the clipboard
// with copy(), places the template with showBoardItem() and pastes the returned row; the clipboard
// must be filled before the paste, as the recipient is detected from it. The last test skips the
// panel and calls the rendering directly with a ready guess. In this mail the signature names the
// writer, Anna Schmidt.
const QString kMailFromAnna = QStringLiteral(
    "Hallo Tom,\n\nanbei die Unterlagen für nächste Woche.\n\nViele Grüße\nAnna Schmidt");

class TemplateAutoFillTest : public PanelTest {
protected:
    // Offers plain UTF-8 text only, and marks it as coming from another program rather than from
    // the panel's own paste.
    void copy(const QString& text) {
        Clipboard::Content content;
        content.setData(QString::fromUtf8(Clipboard::kPlainTextUtf8Type), text.toUtf8());
        clipboard.copyFromOtherProgram(content);
    }

    void setAutoInsert(bool on) { env->settings().setSalutationAutoInsert(on); }

    // A board holding `text`, shown in the panel; the row's id.
    QString showBoardItem(const QString& text) {
        const Board board = makeBoard(QStringLiteral("Vorlagen"));
        item = addItem(board, text);
        // The board and its item were added behind the panel's back, so it has to reload before
        // the new board can be selected.
        panel->reload(false);
        panel->selectBoard(*board.id);
        return b(*item);
    }

    // Set by showBoardItem() and empty until then. Tests use its boardID to read the stored item
    // again after a paste.
    std::optional<BoardItem> item;
};

TEST_F(TemplateAutoFillTest, PasteOfABoardTemplate) {
    struct Case {
        const char* name;
        QString templateText;
        bool autoInsert;
        QString clipboardText;
        // Pasted at once as plain text; none: the card opens (or, with `ordinary`, the row's
        // own clip is pasted).
        std::optional<QString> pasted;
        // Tells the two cases without a filled text apart: false expects the card, true expects
        // the row's own clip. It counts only when `pasted` is empty.
        bool ordinary = false;
    };
    // Followed through for the second case: the signature yields "Anna", {{vorname}} is the only
    // question, so "Hallo Anna," is pasted without a card. {{projekt}} can be answered by no
    // recipient, so the card opens even with the setting on. {{datum}} asks nothing about a person
    // and leaves the paste to the ordinary way.
    const std::vector<Case> cases = {
        {"first name, setting off: the card", "Hallo {{vorname}},", false, kMailFromAnna,
         std::nullopt},
        {"first name, setting on, name detected: pasted at once", "Hallo {{vorname}},", true,
         kMailFromAnna, QStringLiteral("Hallo Anna,")},
        {"first name, setting on, nothing detected: the card", "Hallo {{vorname}},", true,
         QStringLiteral("ok"), std::nullopt},
        {"a gender switch alone, off: the card", "{{g:Lieber Kunde|Liebe Kundin}}", false,
         kMailFromAnna, std::nullopt},
        {"a gender switch alone, no gender detected: the card", "{{g:Lieber Kunde|Liebe Kundin}}",
         true, QStringLiteral("Bis morgen"), std::nullopt},
        {"a user field: the card whatever the setting", "Hallo {{vorname}}, {{projekt}}", true,
         kMailFromAnna, std::nullopt},
        {"only the date: not intercepted", "Stand {{datum}}", true, kMailFromAnna,
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own environment, so boards and settings of one case cannot reach the
        // next. gtest has already run SetUp once before the first round.
        SetUp();
        setAutoInsert(c.autoInsert);
        copy(c.clipboardText);
        const QString row = showBoardItem(c.templateText);
        panel->pasteRow(row, false);
        if (c.ordinary) {
            EXPECT_FALSE(panel->hasOverlay());
            ASSERT_EQ(neighbours.pasted.size(), 1);
            // The text is handed over with {{datum}} still unfilled, which shows that the template
            // code did not touch it.
            EXPECT_EQ(neighbours.pasted[0].plainText, c.templateText);
        } else if (c.pasted) {
            EXPECT_FALSE(panel->hasOverlay());
            ASSERT_EQ(neighbours.pasted.size(), 1);
            EXPECT_EQ(neighbours.pasted[0].plainText, *c.pasted);
            EXPECT_EQ(neighbours.pasted[0].kind, ClipItemKind::text);
            EXPECT_FALSE(neighbours.pasted[0].id) << "a new clip, not the board item";
            EXPECT_TRUE(neighbours.pastedPlain[0]);
            // The pasted clip has no id of its own, yet the board item it came from is marked as
            // used.
            EXPECT_TRUE(boardStore().items(item->boardID)[0].lastUsedAt);
        } else {
            EXPECT_EQ(panel->overlayKeyValue(), QStringLiteral("template"));
            EXPECT_TRUE(neighbours.pasted.isEmpty());
            EXPECT_FALSE(boardStore().items(item->boardID)[0].lastUsedAt);
        }
        TearDown();
        // Emptied by hand along with the environment; otherwise the pastes of earlier cases would
        // add up and the expected size of 1 would fail.
        neighbours = RecordingNeighbours();
    }
    // The loop ended with a TearDown, and gtest runs another after the test body. This gives that
    // one an environment to take down.
    SetUp();
}

TEST_F(TemplateAutoFillTest, KeepingThePanelOpenToastsAndKeepsTheSelection) {
    setAutoInsert(true);
    copy(kMailFromAnna);
    const Board board = makeBoard(QStringLiteral("Vorlagen"));
    const BoardItem below = addItem(board, QStringLiteral("Zweite Zeile"));
    const BoardItem templateItem = addItem(board, QStringLiteral("Hallo {{vorname}}!"));
    panel->reload(false);
    panel->selectBoard(*board.id);
    panel->setSelectedID(b(templateItem));
    // The item added last stands on top, so the template is row 0 although it was added second;
    // the check below guards that order.
    const std::optional<DisplayItem> row = panel->items()[0];
    ASSERT_EQ(row->id, b(templateItem));
    // The return value says that the paste was taken over. The second argument keeps the panel
    // open, so the clip must appear in keptOpen and not in pasted.
    ASSERT_TRUE(panel->interceptPaste(*row, true));
    ASSERT_EQ(neighbours.keptOpen.size(), 1);
    EXPECT_EQ(neighbours.keptOpen[0].plainText, QStringLiteral("Hallo Anna!"));
    EXPECT_TRUE(neighbours.keptOpenPlain[0]);
    EXPECT_TRUE(neighbours.pasted.isEmpty());
    EXPECT_EQ(panel->toast()->message(), QStringLiteral("Eingefügt – Panel bleibt offen"));
    EXPECT_EQ(panel->selectedID(), b(templateItem)) << "the selection stays on the row";
    EXPECT_EQ(boardStore().items(*board.id).size(), 2) << "nothing is stored";
    (void)below;
}

TEST_F(TemplateAutoFillTest, RecentCopiesEqualToTheTemplateAreSkippedTheClipboardIsNot) {
    setAutoInsert(true);
    // The template itself names someone: read as a source it would win.
    const QString templateText = QStringLiteral("Hallo {{vorname}},\n\nViele Grüße\nMax Muster");
    storeText(kMailFromAnna, std::nullopt, now().addSecs(-60));
    // Newer than the mail, 10 seconds against 60, so it would be the first choice among the
    // copies. Being equal to the template it is passed over, and the older mail supplies "Anna".
    storeText(templateText, std::nullopt, now().addSecs(-10));
    const QString row = showBoardItem(templateText);
    panel->pasteRow(row, false);
    ASSERT_EQ(neighbours.pasted.size(), 1);
    EXPECT_TRUE(neighbours.pasted[0].plainText->startsWith(QStringLiteral("Hallo Anna,")))
        << neighbours.pasted[0].plainText->toStdString();

    // The same text as before, now in the clipboard itself, where it does count: its signature
    // gives "Max", ahead of the mail among the latest copies.
    copy(templateText);
    panel->pasteRow(row, false);
    ASSERT_EQ(neighbours.pasted.size(), 2);
    EXPECT_TRUE(neighbours.pasted[1].plainText->startsWith(QStringLiteral("Hallo Max,")))
        << neighbours.pasted[1].plainText->toStdString();
}

TEST_F(TemplateAutoFillTest, StoreFailuresStillPaste) {
    setAutoInsert(true);
    copy(kMailFromAnna);
    const QString row = showBoardItem(QStringLiteral("Hallo {{vorname}}"));
    // Neither the latest copies nor the last-used mark can be read or written now.
    executeSql(QStringLiteral("ALTER TABLE clipItem RENAME TO clipItemAway"));
    // Renamed only after showBoardItem(), which still needs the table to store and list the row.
    // From here on, statements that name either table fail, and the name has to come from the
    // clipboard alone.
    executeSql(QStringLiteral("ALTER TABLE boardItem RENAME TO boardItemAway"));
    panel->pasteRow(row, false);
    ASSERT_EQ(neighbours.pasted.size(), 1);
    EXPECT_EQ(neighbours.pasted[0].plainText, QStringLiteral("Hallo Anna"));
}

TEST_F(TemplateAutoFillTest, TheCardOfTheTemplateOverlayPastesAndCloses) {
    copy(kMailFromAnna);
    const QString row = showBoardItem(QStringLiteral("Hallo {{vorname}}, zu {{projekt}}"));
    EXPECT_EQ(panel->templateFillCard(), nullptr) << "no card without the template overlay";
    // {{projekt}} is a user field, so the card opens whatever the auto-insert setting is; the test
    // need not set it.
    panel->pasteRow(row, false);
    auto* card = qobject_cast<TemplateFillModel*>(panel->templateFillCard());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(panel->templateFillCard(), card) << "one card while the overlay stays";
    // Has to come before the values are read: the prefilled recipient is expected from here on.
    card->appear();
    EXPECT_EQ(card->values().firstName(), QStringLiteral("Anna"));
    // The one field the recipient could not answer. With it filled, submitting pastes the finished
    // text and closes the overlay.
    card->setValue(QStringLiteral("projekt"), QStringLiteral("Umbau"));
    card->submit();
    EXPECT_FALSE(panel->hasOverlay());
    ASSERT_EQ(neighbours.pasted.size(), 1);
    EXPECT_EQ(neighbours.pasted[0].plainText, QStringLiteral("Hallo Anna, zu Umbau"));
    EXPECT_TRUE(neighbours.pastedPlain[0]);
    EXPECT_FALSE(boardStore().items(item->boardID)[0].lastUsedAt)
        << "the card's paste does not mark the item used";

    // Each opening starts afresh; cancel only closes.
    panel->pasteRow(row, false);
    auto* second = qobject_cast<TemplateFillModel*>(panel->templateFillCard());
    ASSERT_NE(second, nullptr);
    // The "Umbau" typed into the first card must not come back.
    EXPECT_EQ(second->value(QStringLiteral("projekt")), QString());
    second->cancel();
    EXPECT_FALSE(panel->hasOverlay());
    // Still the one paste of the first card; cancelling added none.
    EXPECT_EQ(neighbours.pasted.size(), 1);
    // Objects released with deleteLater() wait for the event loop, which this test does not run.
    // Delivering the deletions here lets them go while the fixture is still up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TemplateAutoFill, RendersOnlyWhatTheGuessAnswers) {
    // A fixed moment handed to the rendering, so the results do not depend on the day the test
    // runs.
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0));
    RecipientGuess anna;
    anna.firstName = QStringLiteral("Anna");
    anna.lastName = QStringLiteral("Roth");
    anna.gender = SalutationGender::female;
    anna.language = SalutationLanguage::english;
    // Has a gender but no name, which is enough for a switch and not for {{vorname}}.
    RecipientGuess nameless;
    nameless.gender = SalutationGender::male;
    struct Case {
        const char* name;
        QString templateText;
        RecipientGuess guess;
        std::optional<QString> expected;
    };
    // The first case joins three parts of the guess: English gives "Dear", female gives "Ms.", and
    // the last name is "Roth"; the comma is the template's own. In a switch the first choice is
    // the male form and the second the female one, hence "Liebe" for Anna. One unanswered field
    // makes the whole result empty, so a half-filled text is not returned.
    const std::vector<Case> cases = {
        {"salutation in the guessed language", "{{anrede}},", anna, "Dear Ms. Roth,"},
        {"a switch with the guessed gender", "{{g:Lieber|Liebe}} {{vorname}}", anna, "Liebe Anna"},
        {"no name for a name field", "Hallo {{vorname}}", nameless, std::nullopt},
        {"no gender for a salutation", "{{anrede}}", RecipientGuess{}, std::nullopt},
        {"the clipboard value", "{{vorname}}: {{zwischenablage}}", anna, "Anna: kopiert"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TemplateAutoFill::render(c.templateText, c.guess, SalutationForms(), now,
                                           QStringLiteral("kopiert")),
                  c.expected)
            << c.name;
    }
}

}  // namespace
