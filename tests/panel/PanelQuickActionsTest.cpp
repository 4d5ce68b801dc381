// The quick actions of the selected row: which are offered for which text, in which order,
// with the AI on and off; and the chips and link button of the panel's preview.
#include "PanelTestSupport.h"

#include <AIService.h>
#include <FakeUrlOpener.h>
#include <PanelPreview.h>
#include <PanelQuickActions.h>

#include <SmartActions.h>
#include <TextHelpers.h>

#include <QLocale>
#include <QSignalSpy>
#include <QTimeZone>

#include <utility>

namespace {

// Six lines, two of them blank, with a greeting, a question and a closing. The table below uses it
// twice: with the AI on it must be offered a reply, with the AI off the same text falls back to
// the line actions.
const QString kMessage = QStringLiteral(
    "Hallo Anna,\n\nkönnen wir das Treffen am Donnerstag auf 15 Uhr verschieben? Es passt mir "
    "sonst leider nicht.\n\nViele Grüße\nBen");

// Appends whole pieces until the length is reached, then cuts to exactly that many UTF-16 units.
// The piece must not be empty, or the loop would never end. For "wort " and 401, 81 pieces give
// 405 units and the cut leaves 401, ending in a lone "w"; for 400, 80 pieces fit without a cut.
QString repeated(const QString& piece, int characters) {
    QString text;
    while (text.size() < characters) text += piece;
    return text.left(characters);
}

// Keeps the order of the list, so comparing its result checks the order of the actions as well as
// which ones there are.
QStringList titlesOf(const QList<QuickAction>& actions) {
    QStringList titles;
    for (const QuickAction& action : actions) titles << action.title;
    return titles;
}

TEST(PanelQuickActionsTest, WhichActionsForWhichText) {
    using Kind = QuickAction::Kind;
    // Taken from SmartActions instead of being spelled out, so the row checks that this conversion
    // reaches both the title and the pasted text, not how a date is written.
    const QString date = *SmartActions::unixTimestampToDateText(QStringLiteral("1700000000"));
    // Holds two addresses and two links, and its padding alone has 400 characters. With the AI on
    // it is therefore long enough for a summary, and what keeps the summary away is that three
    // local actions already fill the list.
    const QString json = QStringLiteral(
        "{\"a\": \"x@example.org\", \"b\": \"y@example.org\", \"c\": \"https://a.example/p\", "
        "\"d\": \"https://b.example/q\", \"pad\": \"%1\"}")
                             .arg(repeated(QStringLiteral("lorem "), 400));
    // Each full line carries two links, which in the short row above the messages is enough for an
    // extraction. At 20,001 characters only the two line actions may remain.
    const QString linksPastLimit =
        repeated(QStringLiteral("siehe https://example.org/seite und https://example.net/x\n"), 20001);
    // One call of forText and its expected outcome. An empty title list means that nothing at all
    // may be offered.
    struct Row {
        const char* name;
        std::optional<QString> text;
        bool aiOn;
        QStringList titles;
        std::optional<std::pair<Kind, QString>> first;  // kind and text of the first action
    };
    // For paste and draft rows the action's text is already the result: 2+3*4 gives 14, and the
    // tracked link loses utm_source but keeps id=1. For colorAsRGB, sortedLines and formattedJSON
    // it is still the source text, converted only when the action runs. The colour's title shows
    // the result anyway: hex 33, 66 and CC are 51, 102 and 204. The rows with 400 and 401
    // characters sit on either side of the summary's lower limit.
    const std::vector<Row> rows = {
        {"no plain text (image or file)", std::nullopt, true, {}, std::nullopt},
        {"a calculation", QStringLiteral("2+3*4"), false, {"= 14 einfügen"},
         std::pair(Kind::paste, QStringLiteral("14"))},
        {"a timestamp only", QStringLiteral("1700000000"), true, {date + " einfügen"},
         std::pair(Kind::paste, date)},
        {"Base64", QStringLiteral("SGFsbG8gV2VsdA=="), false, {"Base64 dekodieren"},
         std::pair(Kind::draft, QStringLiteral("Hallo Welt"))},
        {"percent-encoded", QStringLiteral("Hallo%20Welt"), false, {"URL dekodiert einfügen"},
         std::pair(Kind::paste, QStringLiteral("Hallo Welt"))},
        {"a link with tracking", QStringLiteral("https://example.org/a?utm_source=x&id=1"), false,
         {"Ohne Tracking einfügen"}, std::pair(Kind::paste, QStringLiteral("https://example.org/a?id=1"))},
        {"a colour", QStringLiteral("#3366CC"), false, {"Als rgb(51, 102, 204)"},
         std::pair(Kind::colorAsRGB, QStringLiteral("#3366CC"))},
        {"one address", QStringLiteral("Schreib an anna@example.org, bitte."), false, {}, std::nullopt},
        {"two addresses", QStringLiteral("anna@example.org und ben@example.org"), false,
         {"2 E-Mail-Adressen"},
         std::pair(Kind::draft, QStringLiteral("anna@example.org\nben@example.org"))},
        {"three plain lines", QStringLiteral("Kirschen\nÄpfel\nBirnen"), false,
         {"Zeilen sortieren", "Duplikate entfernen"},
         std::pair(Kind::sortedLines, QStringLiteral("Kirschen\nÄpfel\nBirnen"))},
        {"the lines with two links", QStringLiteral("Kirschen https://a.example/k\nÄpfel https://b.example/a\nBirnen"),
         false, {"2 Links extrahieren"},
         std::pair(Kind::draft, QStringLiteral("https://a.example/k\nhttps://b.example/a"))},
        {"a message, AI on: reply", kMessage, true, {"Antwort verfassen"},
         std::pair(Kind::reply, kMessage)},
        {"a message, AI off: its lines", kMessage, false,
         {"Zeilen sortieren", "Duplikate entfernen"}, std::nullopt},
        {"400 characters, AI on: no summary", repeated(QStringLiteral("wort "), 400), true, {},
         std::nullopt},
        {"401 characters, AI on: summary", repeated(QStringLiteral("wort "), 401), true,
         {"Zusammenfassen"}, std::pair(Kind::summary, repeated(QStringLiteral("wort "), 401))},
        {"401 characters, AI off: nothing", repeated(QStringLiteral("wort "), 401), false, {},
         std::nullopt},
        {"three local actions already: no summary", json, true,
         {"JSON formatieren", "2 E-Mail-Adressen", "2 Links extrahieren"},
         std::pair(Kind::formattedJSON, json)},
        {"20,001 characters with many links: no extraction", linksPastLimit, false,
         {"Zeilen sortieren", "Duplikate entfernen"}, std::nullopt},
    };
    for (const Row& row : rows) {
        // Adds the row's name to each failure in this round, since all rows share the same
        // expectations.
        SCOPED_TRACE(row.name);
        const QList<QuickAction> actions =
            PanelQuickActions::forText(row.text, row.aiOn, AppLanguage::german);
        EXPECT_EQ(titlesOf(actions), row.titles);
        // An empty list has no first element to read, and the comparison of titles has already
        // reported it if one was expected. Rows without a first action are checked by their titles
        // alone.
        if (row.first && !actions.isEmpty()) {
            EXPECT_EQ(actions.first().kind, row.first->first);
            EXPECT_EQ(actions.first().text, row.first->second);
        }
    }
}

TEST(PanelQuickActionsTest, TitlesInEnglish) {
    // The same text as the German row with two addresses. Only the language argument differs, so
    // the wording of the title must follow from it.
    const QList<QuickAction> actions = PanelQuickActions::forText(
        QStringLiteral("anna@example.org und ben@example.org"), false, AppLanguage::english);
    EXPECT_EQ(titlesOf(actions), QStringList({"2 Email Addresses"}));
}

class PanelPreviewTest : public PanelTest {
protected:
    FakeUrlOpener urlOpener;

    // Replaces the base fixture's SetUp without calling it, so everything the panel needs is set
    // here. The settings backend is made the standard one first, so that whatever is built
    // afterwards and reads the standard settings finds the test's own.
    void SetUp() override {
        SettingsBackend::setStandard(&settingsBackend);
        AppEnvironmentParts p = fakeParts();
        p.ownerAuth = &ownerAuth;
        p.urlOpener = &urlOpener;
        // Diagnostics are swallowed, so these tests write none anywhere.
        p.writeDiagnostic = [](const QString&) {};
        buildPanel(std::move(p));
    }

    // Showing the panel only schedules part of its work. The scheduler's time moves by hand, so
    // without the 100 ms step a test could read a preview that has not yet caught up with the
    // selection.
    void showPanel() {
        panel->resetForShow();
        scheduler.advance(std::chrono::milliseconds(100));
    }
};

// The selection stays the same throughout; only the AI provider changes, and that alone must bring
// the chip.
TEST_F(PanelPreviewTest, ChipsFollowTheSelectionAndTheAiProvider) {
    storeText(repeated(QStringLiteral("wort "), 401));
    showPanel();
    PanelPreview& preview = *panel->preview();
    // No provider has been chosen yet, and 401 characters of plain words on a single line give no
    // local action either.
    EXPECT_FALSE(preview.presentation().showsChips);

    // Attached after the panel is shown, so the signals of the first preview are not counted and
    // any signal seen comes from the switch of provider.
    QSignalSpy changed(&preview, &PanelPreview::changed);
    env->aiService().setProvider(AIProviderKind::local);
    // At least one signal is required; how often the preview announces the change is left open.
    EXPECT_GE(changed.count(), 1);
    // Fetched anew after the switch, because a presentation is a value and one taken earlier would
    // still show no chips.
    const PreviewPresentation p = preview.presentation();
    ASSERT_EQ(p.chips.size(), 1);
    EXPECT_EQ(p.chips[0].toMap().value("title").toString(), QStringLiteral("Zusammenfassen"));
    EXPECT_EQ(p.chips[0].toMap().value("symbol").toString(), QStringLiteral("text.alignleft"));
    // The panel's pane: cut text, one point below the display size.
    EXPECT_EQ(p.fontSize, env->displayFontSize() - 1);
}

// A file list is kept with its paths as text, but paths are not a text to act on: sorting them
// or pulling links out of them would paste something the user never copied as text.
TEST_F(PanelPreviewTest, FileAndImageClipsOfferNoChips) {
    // As plain text these two lines would be enough for sorting. Only the kind set below makes
    // them a file list, which is what has to suppress the chips.
    ClipItem files = textClip(QStringLiteral("/home/anna/b.txt\n/home/anna/a.txt"), now());
    files.kind = ClipItemKind::file;
    clips().insert(files);
    showPanel();
    EXPECT_TRUE(panel->preview()->quickActions().isEmpty());
    EXPECT_FALSE(panel->preview()->presentation().showsChips);

    storeImage(QByteArray("png"));
    // Shown a second time so that the preview can move on from the file list to the image just
    // stored.
    showPanel();
    EXPECT_TRUE(panel->preview()->quickActions().isEmpty());
}

// A select-all in a large folder: the pane gets the first rows of the list only, and neither a
// reload of the list with the same row selected (a copy arriving, a search cleared) nor a
// change of the AI provider, which offers a file list no chips, makes the preview anew.
TEST_F(PanelPreviewTest, AHundredThousandFilesArePreviewedOnceAndOnlyAsFarAsShown) {
    QStringList paths;
    for (int i = 0; i < 100000; ++i) {
        paths.append(QStringLiteral("/home/anna/Ordner/Datei %1.txt").arg(i));
    }
    // The clip carries the list twice, as joined text and as separate paths, and is inserted
    // directly because it needs its kind and paths set beforehand.
    ClipItem files = textClip(paths.join(QLatin1Char('\n')), now());
    files.kind = ClipItemKind::file;
    files.fileURLs = paths;
    clips().insert(files);
    showPanel();
    PanelPreview& preview = *panel->preview();
    EXPECT_EQ(preview.presentation().files.size(), PreviewPresentation::kMaxFileRows);

    // Created once the first preview is complete, so its count covers only the reload and the
    // switch of provider below.
    QSignalSpy changed(&preview, &PanelPreview::changed);
    panel->reloadItems(true);
    // A rebuild that was merely delayed would run in this step, so the count of zero below also
    // rules that out.
    scheduler.advance(std::chrono::milliseconds(100));
    env->aiService().setProvider(AIProviderKind::local);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(preview.presentation().files.size(), PreviewPresentation::kMaxFileRows);
}

TEST_F(PanelPreviewTest, QuickLookShowsUpToTwentyThousandCharactersWithoutChips) {
    // The piece has 10 characters, so this is 2,500 lines. Having several lines is what earns the
    // text chips in the panel's own pane.
    storeText(repeated(QStringLiteral("Zeile {x}\n"), 25000));
    showPanel();
    const DisplayItem row = panel->items().first();
    // The panel's own pane: cut by the panel to 2000, with the full count.
    const PreviewPresentation inPanel = panel->preview()->presentation();
    // The text is cut to 2000 while the notice still names 25,000, so the full count has to be
    // kept apart from the cut text. The separator depends on the language, hence the three
    // accepted spellings.
    EXPECT_EQ(TextHelpers::characterCount(inPanel.text), 2000);
    EXPECT_TRUE(inPanel.notice.contains(QStringLiteral("25.000")) ||
                inPanel.notice.contains(QStringLiteral("25,000")) ||
                inPanel.notice.contains(QStringLiteral("25000")))
        << inPanel.notice.toStdString();
    EXPECT_TRUE(inPanel.showsChips);

    // Quick look of the same clip differs from the pane in three ways: it cuts at 20,000 instead
    // of 2000, offers no chips, and uses the full display size instead of one point less.
    const PreviewPresentation look = panel->preview()->quickLookPresentation(row.clip, row.id);
    EXPECT_EQ(TextHelpers::characterCount(look.text), 20000);
    EXPECT_TRUE(look.truncated);
    EXPECT_FALSE(look.showsChips);
    EXPECT_EQ(look.fontSize, env->displayFontSize());

    const ClipItem shortClip = textClip(QStringLiteral("kurz"), now());
    // The id still belongs to the long row, so the flag must come from the text of the clip passed
    // in.
    EXPECT_FALSE(panel->preview()->quickLookPresentation(shortClip, row.id).truncated);
}

// The tests run under the C locale: a footer, quick look or cut notice written with the
// system's locale would read English in a German interface.
TEST_F(PanelPreviewTest, DatesSizesAndCountsAreWrittenTheInterfaceLanguagesWay) {
    struct Row {
        AppLanguage language;
        QString created;
        QString size;
        QString count;
    };
    // The English time has a narrow no-break space before PM, written as an escape because it
    // looks like an ordinary space. The 34 bytes are the meeting text, whose 34 characters are all
    // ASCII.
    const std::vector<Row> rows = {
        {AppLanguage::german, QStringLiteral("01.03.2026, 23:40"), QStringLiteral("34 Bytes"),
         QStringLiteral("25.000")},
        {AppLanguage::english, QStringLiteral("Mar 1, 2026, 11:40\u202FPM"),
         QStringLiteral("34 bytes"), QStringLiteral("25,000")},
    };
    // An hour late in the evening tells the clocks apart: 23:40 in German, 11:40 PM in English.
    const QDateTime created(QDate(2026, 3, 1), QTime(23, 40), QTimeZone("Europe/Zurich"));
    // Stored one minute older than the meeting, which puts the long text second in the list. The
    // loop relies on that when it reads the rows by position.
    storeText(repeated(QStringLiteral("Zeile {x}\n"), 25000), std::nullopt, created.addSecs(-60));
    const ClipItem meeting = storeText(QStringLiteral("Termin am Dienstag um 15 Uhr, Saal"),
                                       std::nullopt, created);
    for (const Row& row : rows) {
        SCOPED_TRACE(AppLanguages::rawValue(row.language).toStdString());
        // The language changes on a running environment, and the panel is shown again so that its
        // texts are made in the new one.
        env->setAppLanguage(row.language);
        showPanel();
        const DisplayItem newest = panel->items().first();
        // Makes sure the first row is the meeting before its date and size are compared; otherwise
        // a wrong order would look like wrong formatting.
        ASSERT_EQ(newest.clip.plainText, meeting.plainText);
        const PreviewPresentation pane = panel->preview()->presentation();
        EXPECT_EQ(pane.createdText, row.created);
        EXPECT_EQ(pane.sizeText, row.size);
        const PreviewPresentation look =
            panel->preview()->quickLookPresentation(newest.clip, newest.id);
        EXPECT_EQ(look.createdText, row.created);
        EXPECT_EQ(look.sizeText, row.size);

        const DisplayItem longest = panel->items().at(1);
        const PreviewPresentation cut =
            panel->preview()->quickLookPresentation(longest.clip, longest.id);
        EXPECT_TRUE(cut.notice.contains(row.count)) << cut.notice.toStdString();
    }
}

TEST_F(PanelPreviewTest, OnlyWebLinksWithAHostAreOpened) {
    PanelPreview& preview = *panel->preview();
    const QStringList refused = {"file:///etc/passwd", "javascript:alert(1)", "slack://x.example/y",
                                 "https://", "ftp://example.org/a", "mailto:a@example.org"};
    for (const QString& link : refused) {
        EXPECT_FALSE(preview.openLink(QUrl(link))) << link.toStdString();
    }
    // The return values alone would not show that nothing was opened, so the fake is asked as
    // well.
    EXPECT_TRUE(urlOpener.openedUrls().isEmpty());
    EXPECT_TRUE(preview.openLink(QUrl(QStringLiteral("https://www.example.org/a"))));
    // QUrl turns the scheme into lower case when parsing, so this counts as http.
    EXPECT_TRUE(preview.openLink(QUrl(QStringLiteral("HTTP://example.org"))));
    EXPECT_EQ(urlOpener.openedUrls().size(), 2);
}

TEST_F(PanelPreviewTest, AClickRunsTheActionOnTheTextOfItsList) {
    struct Row {
        const char* name;
        QString text;
        bool aiOn;
        // The text pasted, or none.
        std::optional<QString> pasted;
        // The overlay opened, as its key's case, and its text, or none.
        std::optional<QString> overlayText;
    };
    const QString date = *SmartActions::unixTimestampToDateText(QStringLiteral("1700000000"));
    // Formatting the JSON sorts its keys and leaves the slash unescaped. Sorting the lines goes by
    // character code, so "B" (66) comes before "a" (97) and "b" (98).
    const std::vector<Row> rows = {
        {"timestamp pastes the date", QStringLiteral("1700000000"), false, date, std::nullopt},
        {"colour pastes rgb()", QStringLiteral("#3366CC"), false, QStringLiteral("rgb(51, 102, 204)"),
         std::nullopt},
        {"JSON opens the formatted text, pastes nothing", QStringLiteral("{\"b\":1,\"a\":\"x/y\"}"), false,
         std::nullopt, QStringLiteral("{\n  \"a\" : \"x/y\",\n  \"b\" : 1\n}")},
        {"lines open sorted", QStringLiteral("b\na\nB"), false, std::nullopt, QStringLiteral("B\na\nb")},
        {"summary opens the AI task", repeated(QStringLiteral("wort "), 401), true, std::nullopt,
         repeated(QStringLiteral("wort "), 401)},
    };
    // All rows share one panel, so each round first closes the overlay and clears the pasted clips
    // of the round before.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        panel->closeOverlay();
        neighbours.pasted.clear();
        env->aiService().setProvider(row.aiOn ? AIProviderKind::local : AIProviderKind::off);
        storeText(row.text);
        showPanel();
        // Stops here if nothing is offered, since index 0 would then name no action.
        ASSERT_FALSE(panel->preview()->quickActions().isEmpty());
        panel->preview()->runQuickAction(0);
        if (row.pasted) {
            ASSERT_EQ(neighbours.pasted.size(), 1);
            EXPECT_EQ(neighbours.pasted[0].plainText, row.pasted);
            // Unlike the pasted clips, this list is not cleared between rows, so the entry of this
            // round is the last one.
            EXPECT_TRUE(neighbours.pastedPlain.last());
            EXPECT_FALSE(panel->overlay().has_value());
        } else {
            EXPECT_TRUE(neighbours.pasted.isEmpty());
            ASSERT_TRUE(panel->overlay().has_value());
            const auto& value = panel->overlay()->value;
            // Finished text, such as formatted JSON or sorted lines, opens as a draft. A summary
            // opens as an AI task holding the unchanged source text. Any other overlay is a
            // failure.
            if (const auto* draft = std::get_if<PanelOverlay::Draft>(&value)) {
                EXPECT_EQ(draft->text, row.overlayText);
            } else if (const auto* task = std::get_if<PanelOverlay::AITask>(&value)) {
                EXPECT_EQ(task->sourceText, row.overlayText);
                EXPECT_EQ(task->title, QStringLiteral("Zusammenfassen"));
            } else {
                ADD_FAILURE() << "unexpected overlay " << panel->overlay()->key().toStdString();
            }
        }
    }
    // An index outside the list does nothing.
    panel->closeOverlay();
    // The summary row left its overlay open. It is closed just before this call, so an overlay
    // found afterwards could only come from the call itself.
    panel->preview()->runQuickAction(7);
    EXPECT_FALSE(panel->overlay().has_value());
}

}  // namespace
