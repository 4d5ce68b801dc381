// The paste service over in-memory fakes: what reaches the clipboard (and PRIMARY), whether,
// when and which paste keystroke is sent, and what is put back afterwards. The scheduler's
// clock moves only when told.
#include "PasteService.h"

#include <FakeClipboard.h>
#include <FakeSyntheticInput.h>
#include <FakeWindowSystem.h>
#include <FileListJson.h>
#include <ManualScheduler.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The `Clipboard` type names turned into `QString`, because `setData`, `dataFor` and `hasType` are
// called with them throughout the tests and the expected type lists are compared as strings.
const QString kUtf8 = QString::fromLatin1(Clipboard::kPlainTextUtf8Type);
const QString kRtf = QString::fromLatin1(Clipboard::kRtfType);
const QString kPng = QString::fromLatin1(Clipboard::kPngType);
const QString kUriList = QString::fromLatin1(Clipboard::kUriListType);
const QString kGnomeCopiedFiles = QString::fromLatin1(Clipboard::kGnomeCopiedFilesType);
const QString kHtml = QString::fromLatin1(Clipboard::kHtmlType);

// Two different windows, so that a test can tell where a key went. `kOtherWindow` starts in front
// and `kTarget` is the one handed to `paste`; a key recorded in `kTarget` therefore proves that
// the service brought it forward first.
const WindowSystem::WindowHandle kTarget{0x2a00007};
const WindowSystem::WindowHandle kOtherWindow{0x1c00003};

using Keystroke = SyntheticInput::PasteKeystroke;

// Fills both fields of the application with the same string, so a test that picks a terminal by
// its window class needs to give just one name.
WindowSystem::Application application(const QString& windowClass) {
    return {windowClass, windowClass};
}

// Sets the kind and the plain text and leaves the other fields at their defaults. Tests for colors
// and URLs pass their kind here, since those clips carry nothing but text as well.
ClipItem textClip(const QString& text, ClipItemKind kind = ClipItemKind::text) {
    ClipItem item;
    item.kind = kind;
    item.plainText = text;
    return item;
}

// Adds RTF bytes that embed the same text, for example `{\rtf1 fett}` for "fett". A test can then
// tell whether the rich form went out beside the plain text or was dropped.
ClipItem richClip(const QString& text) {
    ClipItem item = textClip(text, ClipItemKind::richText);
    item.rtfData = QByteArray("{\\rtf1 ") + text.toUtf8() + "}";
    return item;
}

// What another program left on the clipboard before the paste.
Clipboard::Content userContent(const QByteArray& text = "vorher") {
    Clipboard::Content content;
    content.setData(kUtf8, text);
    content.setData(kHtml, "<p>" + text + "</p>");
    return content;
}

// Yields no value when the selection offers no UTF-8 text, which is different from empty text. The
// tests on PRIMARY rely on this to see that a selection was emptied.
std::optional<QByteArray> textOn(const FakeClipboard& clipboard) {
    return clipboard.current().dataFor(kUtf8);
}

// A missing marker compares unequal to the expected bytes, so content without the format counts as
// unmarked and needs no check of its own.
bool isMarked(const Clipboard::Content& content) {
    return content.dataFor(internalMarkerType()) == QByteArray(kInternalMarkerValue);
}

// Wires a real `PasteService` to the fakes and records what it does. A test sets up windows and
// clipboard, calls `paste`, then moves `m_scheduler` forward. On the way the key callback notes
// the window and the text at the moment of the keystroke, and the outcome callback fills
// `m_outcomes`. Tests with several cases clear the records they check and call `makeService`
// before the next paste.
class PasteServiceTest : public ::testing::Test {
protected:
    // Every test starts with a foreign window in front and the user's text and HTML on the
    // clipboard, so there is something to put back and a window to switch away from.
    PasteServiceTest() {
        m_windows.setFrontmostWindow(kOtherWindow);
        m_clipboard.copyFromOtherProgram(userContent());
        makeService();
    }

    // Replaces the service with a fresh one, so that no snapshot or waiting paste of an earlier
    // case carries over. The callbacks are set again because they belong to the service just
    // replaced. The one on `m_input` is set here too, since some tests assign a new
    // `FakeSyntheticInput` and lose it; they must call this afterwards.
    void makeService() {
        m_service = std::make_unique<PasteService>(
            m_clipboard, m_windows, m_input, m_scheduler,
            [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 30)); });
        m_service->setOnPasteWithoutPermission([this] { ++m_permissionRequests; });
        m_service->setOnPasteWithoutWindow([this] { ++m_windowNotices; });
        // The value is read when the service asks, not when the callback is set. A test can
        // therefore change `m_restore` between two pastes of the same service, as the overlapping
        // cases do.
        m_service->setShouldRestorePasteboard([this] { return m_restore; });
        m_service->setCustomPlaceholders([this] { return m_placeholders; });
        // The window the key lands in, and the text the target would paste: from PRIMARY for
        // Shift+Insert, from the clipboard otherwise.
        m_input.setOnPasteKeystroke([this] {
            // Both facts have to be taken while the key is being sent. A second later the restore
            // has replaced the clipboard, and a test may have changed the window in front.
            m_keyLandedIn.push_back(m_windows.frontmostWindow());
            // The last entry of the fake's list is the key being sent right now, so it tells which
            // selection the target would read.
            const bool fromPrimary = m_input.keystrokes().back() == Keystroke::shiftInsert;
            m_pastedText.push_back(
                textOn(fromPrimary ? m_clipboard.primary() : m_clipboard).value_or("<none>"));
        });
    }

    // Starts a paste; its outcome lands in m_outcomes.
    void paste(const ClipItem& item, std::optional<WindowSystem::WindowHandle> target,
               bool asPlainText = false) {
        // Outcomes are collected rather than overwritten, so a callback that runs twice, or not at
        // all, shows in the size of the list.
        m_service->paste(item, asPlainText, target,
                         [this](PasteOutcome outcome) { m_outcomes.push_back(outcome); });
    }

    // The service is built with these four objects, so they are declared before `m_service`:
    // members are destroyed in reverse order, and the service goes first.
    FakeClipboard m_clipboard;
    FakeWindowSystem m_windows;
    FakeSyntheticInput m_input;
    ManualScheduler m_scheduler;
    // Held by pointer so that a test can destroy the service in the middle of a paste with
    // `reset()`, or swap it through `makeService`.
    std::unique_ptr<PasteService> m_service;
    bool m_restore = true;
    QMap<QString, QString> m_placeholders;
    int m_permissionRequests = 0;
    int m_windowNotices = 0;  // pastes that told the user no window took the key
    std::vector<PasteOutcome> m_outcomes;
    // The entries are optional because there may be no window in front when the key goes out; that
    // would be recorded as an empty value and not be lost.
    std::vector<std::optional<WindowSystem::WindowHandle>> m_keyLandedIn;
    std::vector<QByteArray> m_pastedText;
};

// Runs one paste per combination of permission, target, activation, key sending and restore
// setting. The rule behind the table: the old content comes back just in the row where a key was
// sent and restoring is on. In the rows ending as `writtenOnly` the clip stays, and the user gets
// either a permission request or a window notice, not both.
TEST_F(PasteServiceTest, MainPaths) {
    // `trusted` stands for the permission to send keys, `targetComesToFront` for whether
    // activating the window has any effect, and `sendingFails` for a key that is refused at the
    // very end. The fields after `outcome` are exact counts, so a second notice or key fails the
    // row too.
    struct Case {
        const char* name;
        bool trusted;
        bool withTarget;
        bool targetComesToFront;
        bool sendingFails;
        bool restore;
        PasteOutcome outcome;
        int keys;
        int permissionRequests;
        int windowNotices;
        bool previousBack;  // the user's content is back after the restore delay
    };
    const Case cases[] = {
        {"trusted, target in front", true, true, true, false, true, PasteOutcome::pasted, 1, 0,
         0, true},
        // Regression: the key went to no window (a native Wayland window in front, or nothing
        // focused), the paste counted as done, and the clip was replaced by the old content.
        {"trusted, no target", true, false, false, false, true, PasteOutcome::writtenOnly, 0, 0,
         1, false},
        {"restore off", true, true, true, false, false, PasteOutcome::pasted, 1, 0, 0, false},
        {"not trusted", false, true, true, false, true, PasteOutcome::writtenOnly, 0, 1, 0,
         false},
        {"not trusted, no target", false, false, false, false, true, PasteOutcome::writtenOnly,
         0, 1, 0, false},
        {"target never in front", true, true, false, false, true, PasteOutcome::writtenOnly, 0,
         0, 1, false},
        {"key cannot be sent", true, true, true, true, true, PasteOutcome::writtenOnly, 0, 0, 1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboard still holds the previous row's result, marked by the service. A fresh copy
        // from another program gives each row the same unmarked start.
        m_clipboard.copyFromOtherProgram(userContent());
        m_windows.setFrontmostWindow(kOtherWindow);
        m_windows.setActivationWorks(c.targetComesToFront);
        m_input.setTrusted(c.trusted);
        m_input.setSendingFails(c.sendingFails);
        m_restore = c.restore;
        m_outcomes.clear();
        m_keyLandedIn.clear();
        m_pastedText.clear();
        m_permissionRequests = 0;
        m_windowNotices = 0;
        makeService();

        paste(textClip(QStringLiteral("Grüße")),
              c.withTarget ? std::optional(kTarget) : std::nullopt);
        // Three seconds cover the longest path: up to 15 further looks at 30 ms make 450 ms, then
        // come the short wait before the key and the restore about a second after it.
        m_scheduler.advance(3s);

        ASSERT_EQ(m_outcomes.size(), 1u);
        EXPECT_EQ(m_outcomes.front(), c.outcome);
        EXPECT_EQ(m_pastedText.size(), static_cast<size_t>(c.keys));
        if (c.keys > 0) {
            EXPECT_EQ(m_pastedText.front(), QByteArray("Grüße"));
            if (c.withTarget) {
                EXPECT_EQ(m_keyLandedIn.front(), kTarget);
            }
        }
        EXPECT_EQ(m_permissionRequests, c.permissionRequests);
        EXPECT_EQ(m_windowNotices, c.windowNotices);
        // "vorher" here means that the restore ran; "Grüße" means that the clip was left for the
        // user to paste by hand.
        EXPECT_EQ(textOn(m_clipboard), c.previousBack ? QByteArray("vorher") : "Grüße");
        // Holds in every row, because content that is put back carries the marker just as the clip
        // does.
        EXPECT_TRUE(isMarked(m_clipboard.current()));
        // No look, key or restore may still be scheduled once the paste has ended, whichever way
        // it ended.
        EXPECT_EQ(m_scheduler.pendingCount(), 0);
    }
}

// The permission is checked before the window is touched. Without it no key can follow, so raising
// the target would change the user's focus for nothing.
TEST_F(PasteServiceTest, NotTrustedNeverActivatesTheTarget) {
    m_input.setTrusted(false);
    paste(textClip(QStringLiteral("x")), kTarget);
    m_scheduler.runAll();
    EXPECT_TRUE(m_windows.activations().isEmpty());
    EXPECT_EQ(m_input.pasteKeystrokeCount(), 0);
}

// The target is looked at once at the start and then up to 15 more times, 30 ms apart.
TEST_F(PasteServiceTest, KeyWaitsForTheTargetAndGivesUpAfterTheLastLook) {
    // `looksBeforeFront` is how many looks the fake lets pass before the target shows up in front.
    // With 15, the sixteenth and last look finds it and the key goes out; with 16 it comes one
    // look too late and the paste ends as `writtenOnly`.
    struct Case {
        int looksBeforeFront;
        PasteOutcome outcome;
    };
    for (const Case& c : {Case{0, PasteOutcome::pasted}, Case{7, PasteOutcome::pasted},
                          Case{15, PasteOutcome::pasted}, Case{16, PasteOutcome::writtenOnly}}) {
        SCOPED_TRACE(c.looksBeforeFront);
        m_windows.setFrontmostWindow(kOtherWindow);
        m_windows.setActivationDelay(c.looksBeforeFront);
        m_outcomes.clear();
        m_keyLandedIn.clear();
        makeService();

        paste(textClip(QStringLiteral("x")), kTarget);
        // Checked before the scheduler moves, so the activation has to be requested inside `paste`
        // itself.
        EXPECT_EQ(m_windows.activations().back(), kTarget);
        // Stops one millisecond before the earliest allowed key. For 7 looks that is 7 x 30 ms =
        // 210 ms plus `kKeyDelay` less 1 ms, so the key delay must count from the look that found
        // the target, not from the start of the paste.
        m_scheduler.advance(PasteService::kActivationStep * c.looksBeforeFront +
                            PasteService::kKeyDelay - 1ms);
        EXPECT_TRUE(m_keyLandedIn.empty()) << "key sent before the target was in front";
        m_scheduler.advance(5s);

        ASSERT_EQ(m_outcomes.size(), 1u);
        EXPECT_EQ(m_outcomes.front(), c.outcome);
        // Wherever a key went, it went to the target.
        for (const auto& window : m_keyLandedIn) {
            EXPECT_EQ(window, kTarget);
        }
        EXPECT_EQ(m_keyLandedIn.size(), c.outcome == PasteOutcome::pasted ? 1u : 0u);
    }
}

// Without a key nothing has been pasted, and the clipboard is the one place where the user can
// still get at the clip. So no restore may be scheduled, even long after the looks have run out.
TEST_F(PasteServiceTest, TargetNeverInFrontLeavesTheClipAndRestoresNothing) {
    m_windows.setActivationWorks(false);
    paste(textClip(QStringLiteral("Vorlage")), kTarget);
    m_scheduler.advance(10s);

    EXPECT_EQ(m_outcomes, std::vector{PasteOutcome::writtenOnly});
    EXPECT_EQ(m_input.pasteKeystrokeCount(), 0);
    EXPECT_EQ(textOn(m_clipboard), QByteArray("Vorlage"));
    EXPECT_FALSE(m_service->hasPendingRestore());
}

// The target is in front at the first look, so the service is already waiting out `kKeyDelay` when
// the window changes. It has to look again right before sending; otherwise the key would land in
// `kOtherWindow`.
TEST_F(PasteServiceTest, UserSwitchingAwayJustBeforeTheKeyGetsNoKey) {
    paste(textClip(QStringLiteral("x")), kTarget);
    m_windows.setFrontmostWindow(kOtherWindow);  // during the short wait before the key
    m_scheduler.advance(3s);

    EXPECT_EQ(m_outcomes, std::vector{PasteOutcome::writtenOnly});
    EXPECT_EQ(m_input.pasteKeystrokeCount(), 0);
    EXPECT_EQ(textOn(m_clipboard), QByteArray("x"));
    EXPECT_EQ(m_windowNotices, 1);
}

TEST_F(PasteServiceTest, PreviousContentComesBackOneSecondAfterTheKeyMarked) {
    Clipboard::Content previous = userContent();
    // The length is given because the data begins with a zero byte: as a plain C string it would
    // end there and the array would be empty. The test also shows that a format the service does
    // not know comes back unchanged.
    previous.setData(QStringLiteral("application/x-other-private"), QByteArray("\x00\x01", 2));
    m_clipboard.copyFromOtherProgram(previous);

    paste(textClip(QStringLiteral("x")), kTarget);
    // The restore delay counts from the key, so the last moment with the clip still in place is
    // `kKeyDelay` plus `kRestoreDelay` less 1 ms. The next `advance(1ms)` steps exactly onto the
    // restore.
    m_scheduler.advance(PasteService::kKeyDelay + PasteService::kRestoreDelay - 1ms);
    EXPECT_EQ(textOn(m_clipboard), QByteArray("x"));
    EXPECT_TRUE(m_service->hasPendingRestore());

    m_scheduler.advance(1ms);
    const Clipboard::Content restored = m_clipboard.current();
    EXPECT_TRUE(isMarked(restored));
    // Compares every format the user had, not just the text. The marker is extra and is checked
    // apart, as it was not in the original.
    for (const QString& type : previous.types) {
        EXPECT_EQ(restored.dataFor(type), previous.dataFor(type)) << type.toStdString();
    }
    EXPECT_FALSE(m_service->hasPendingRestore());
}

// The password manager hint marks the old content as concealed. The paste itself goes through, but
// the service does not put such content back, so the clip stays although restoring is on.
TEST_F(PasteServiceTest, ConcealedPreviousContentIsNotPutBack) {
    Clipboard::Content secret = userContent("geheim");
    secret.setData(QString::fromLatin1(Clipboard::kPasswordManagerHintType), "secret");
    m_clipboard.copyFromOtherProgram(secret);

    paste(textClip(QStringLiteral("x")), kTarget);
    m_scheduler.advance(3s);

    EXPECT_EQ(m_outcomes, std::vector{PasteOutcome::pasted});
    EXPECT_EQ(textOn(m_clipboard), QByteArray("x"));
}

// Regression: the restore put the old content over a copy the user made right after the paste.
TEST_F(PasteServiceTest, RestoreDoesNotOverwriteANewerCopy) {
    paste(textClip(QStringLiteral("x")), kTarget);
    // At 400 ms the key has been sent and the restore is still about 600 ms or more away, so the
    // new copy falls into the gap between them.
    m_scheduler.advance(400ms);
    m_clipboard.copyFromOtherProgram(userContent("neu kopiert"));
    m_scheduler.advance(3s);

    EXPECT_EQ(textOn(m_clipboard), QByteArray("neu kopiert"));
}

// This write comes from the service and carries the marker, unlike a copy by another program. The
// marker alone therefore cannot decide whether the clipboard still holds the pasted clip; a direct
// `write` has to end the pending restore too.
TEST_F(PasteServiceTest, OwnWriteDuringPendingRestoreIsNotOverwritten) {
    paste(textClip(QStringLiteral("x")), kTarget);
    m_scheduler.advance(400ms);
    EXPECT_TRUE(m_service->write(textClip(QStringLiteral("vom Stapel")), false));
    m_scheduler.advance(3s);

    EXPECT_EQ(textOn(m_clipboard), QByteArray("vom Stapel"));
}

// Regression: a second paste within the restore delay snapshotted the first clip, so the
// user's own clipboard was lost for good.
TEST_F(PasteServiceTest, OverlappingPastesPutBackTheUsersOriginalClipboardOnce) {
    paste(textClip(QStringLiteral("erster")), kTarget);
    m_scheduler.advance(500ms);
    paste(textClip(QStringLiteral("zweiter")), kTarget);

    // The clock now stands at 1200 ms. The first restore would have been due about a second after
    // the first key; the second key came after 500 ms, so its restore is due after 1500 ms. The
    // clipboard must still show the second clip, which the target may not have read yet.
    m_scheduler.advance(700ms);  // past the first paste's restore time
    EXPECT_EQ(textOn(m_clipboard), QByteArray("zweiter"));
    m_scheduler.advance(3s);

    EXPECT_EQ(m_pastedText, (std::vector<QByteArray>{"erster", "zweiter"}));
    EXPECT_EQ(m_outcomes, (std::vector{PasteOutcome::pasted, PasteOutcome::pasted}));
    EXPECT_EQ(textOn(m_clipboard), QByteArray("vorher"));
    // The HTML form comes back as well, so the snapshot taken before the first paste was carried
    // over whole to the second.
    EXPECT_EQ(m_clipboard.current().dataFor(kHtml), QByteArray("<p>vorher</p>"));
}

// The second paste is asked for its own setting and wins. It has to drop the restore that the
// first left pending, or "vorher" would replace a clip that was meant to stay.
TEST_F(PasteServiceTest, LaterPasteWithoutRestoreCancelsThePendingOne) {
    paste(textClip(QStringLiteral("erster")), kTarget);
    m_scheduler.advance(500ms);
    m_restore = false;
    paste(textClip(QStringLiteral("zweiter")), kTarget);
    m_scheduler.advance(5s);

    EXPECT_EQ(textOn(m_clipboard), QByteArray("zweiter"));
}

TEST_F(PasteServiceTest, LaterPasteTakesOverAPasteStillWaitingForItsWindow) {
    // Ten looks at 30 ms take 300 ms, so at 60 ms the first paste has written its clip and is
    // still waiting for the window.
    m_windows.setActivationDelay(10);
    paste(textClip(QStringLiteral("erster")), kTarget);
    m_scheduler.advance(60ms);
    paste(textClip(QStringLiteral("zweiter")), kTarget);

    // The first learns at once that it sent nothing; the user is told nothing of it.
    EXPECT_EQ(m_outcomes, std::vector{PasteOutcome::writtenOnly});
    m_scheduler.advance(5s);
    EXPECT_EQ(m_outcomes, (std::vector{PasteOutcome::writtenOnly, PasteOutcome::pasted}));
    EXPECT_EQ(m_pastedText, std::vector<QByteArray>{"zweiter"});
    // The first clip was already on the clipboard when the second paste began. That "vorher"
    // returns shows that the second took over the first's snapshot and did not take its own.
    EXPECT_EQ(textOn(m_clipboard), QByteArray("vorher"));
    EXPECT_EQ(m_windowNotices, 0);
}

// Uses a rich clip in each case because the RTF bytes still contain the text before expansion.
// Once a placeholder is replaced, sending them would paste the old wording, so just the plain text
// goes out. Braces that name no placeholder change nothing, and the RTF is kept. Inserted values
// are final: with "{name}" on the clipboard, `{zwischenablage}` gives "{name}" and not the value
// of that placeholder.
TEST_F(PasteServiceTest, PlaceholdersExpandOnceAndDropTheRichForm) {
    struct Case {
        const char* name;
        QString text;
        QByteArray clipboardBefore;
        QMap<QString, QString> placeholders;
        QByteArray pasted;
        bool rtfKept;
    };
    const Case cases[] = {
        {"user placeholder", QStringLiteral("Hallo {name}!"), "vorher",
         {{QStringLiteral("name"), QStringLiteral("Anna")}}, "Hallo Anna!", false},
        {"brace without placeholder", QStringLiteral("if (a) {b}"), "vorher", {}, "if (a) {b}",
         true},
        {"clipboard is the content before the paste", QStringLiteral("<{zwischenablage}>"),
         "vorher", {}, "<vorher>", false},
        {"clipboard value is not expanded again", QStringLiteral("{zwischenablage}"), "{name}",
         {{QStringLiteral("name"), QStringLiteral("Anna")}}, "{name}", false},
        {"user value is not expanded again", QStringLiteral("{gruss}"), "vorher",
         {{QStringLiteral("gruss"), QStringLiteral("{zwischenablage}")}}, "{zwischenablage}",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard.copyFromOtherProgram(userContent(c.clipboardBefore));
        m_placeholders = c.placeholders;

        paste(richClip(c.text), kTarget);
        // Moves just far enough for the key to go out. The formats checked below belong to the
        // clip, which the restore would replace a second later.
        m_scheduler.advance(PasteService::kKeyDelay);

        ASSERT_FALSE(m_pastedText.empty());
        EXPECT_EQ(m_pastedText.back(), c.pasted);
        EXPECT_EQ(m_clipboard.current().hasType(kRtf), c.rtfKept);
        // Lets the restore finish, so that the next case copies its content onto a clipboard with
        // nothing pending.
        m_scheduler.advance(3s);
    }
}

// The service gets a fixed time in `makeService`, so the result does not depend on the day of the
// run. Just the year and the missing placeholder are checked, which leaves the date format open.
TEST_F(PasteServiceTest, DatePlaceholderUsesTheInjectedClock) {
    paste(textClip(QStringLiteral("Stand {datum}")), kTarget);
    m_scheduler.advance(PasteService::kKeyDelay);
    ASSERT_EQ(m_pastedText.size(), 1u);
    EXPECT_TRUE(m_pastedText.front().contains("2024")) << m_pastedText.front().toStdString();
    EXPECT_FALSE(m_pastedText.front().contains("{datum}"));
}

// Checks the exact set of formats and bytes per kind. For files the URI list ends each line with
// CR LF, while the GNOME format starts with "copy", separates lines with LF and has none at the
// end. Spaces, double quotes and umlauts are percent-encoded in the URLs, so "März" becomes
// `M%C3%A4rz`; parentheses and the apostrophe stay. The plain text keeps the paths as they are.
TEST_F(PasteServiceTest, WriteFormatPerKind) {
    ClipItem image;
    image.kind = ClipItemKind::image;
    // An image clip may carry text as well. The expected formats show that it is not offered, even
    // when plain text is asked for.
    image.plainText = QStringLiteral("Bildtext");
    image.imageData = QByteArray("\x89PNG", 4);
    ClipItem files;
    files.kind = ClipItemKind::file;
    files.fileURLs = {QStringLiteral("/home/anna/Mein Bericht (final).txt"),
                      QStringLiteral("/tmp/Übersicht März.pdf"),
                      QStringLiteral("/tmp/it's \"hier\".png")};
    // Holds one path as a string, but a count of three and the encoded list of all three. It must
    // give the same bytes as `files`, so the service has to read the stored list and not
    // `fileURLs`.
    ClipItem cutFiles = files;
    cutFiles.fileURLs = files.fileURLs.mid(0, 1);
    cutFiles.wholeFileCount = files.fileURLs.size();
    cutFiles.wholeFileList = StoredFileList(FileListJson::encode(files.fileURLs));
    // File managers get URLs, text fields the paths.
    const QList<QPair<QString, QByteArray>> filesFormats = {
        {kUriList,
         "file:///home/anna/Mein%20Bericht%20(final).txt\r\n"
         "file:///tmp/%C3%9Cbersicht%20M%C3%A4rz.pdf\r\n"
         "file:///tmp/it's%20%22hier%22.png\r\n"},
        {kGnomeCopiedFiles,
         "copy\n"
         "file:///home/anna/Mein%20Bericht%20(final).txt\n"
         "file:///tmp/%C3%9Cbersicht%20M%C3%A4rz.pdf\n"
         "file:///tmp/it's%20%22hier%22.png"},
        {kUtf8, QStringLiteral("/home/anna/Mein Bericht (final).txt\n/tmp/Übersicht März.pdf\n"
                               "/tmp/it's \"hier\".png")
                    .toUtf8()}};
    // A clip with no text still counts as written: `write` returns true and the clipboard then
    // holds the marker alone, without an empty text format.
    ClipItem emptyText;

    struct Case {
        const char* name;
        ClipItem item;
        bool asPlainText;
        QList<QPair<QString, QByteArray>> expected;  // besides the marker
    };
    const QList<Case> cases = {
        {"text", textClip(QStringLiteral("Grüße")), false, {{kUtf8, "Grüße"}}},
        {"color", textClip(QStringLiteral("#ff0000"), ClipItemKind::color), false,
         {{kUtf8, "#ff0000"}}},
        {"rich text", richClip(QStringLiteral("fett")), false,
         {{kUtf8, "fett"}, {kRtf, "{\\rtf1 fett}"}}},
        {"rich text as plain text", richClip(QStringLiteral("fett")), true, {{kUtf8, "fett"}}},
        {"url", textClip(QStringLiteral("https://example.org/a b"), ClipItemKind::url), false,
         {{kUtf8, "https://example.org/a b"}, {kUriList, "https://example.org/a%20b\r\n"}}},
        {"image as plain text", image, true, {{kPng, QByteArray("\x89PNG", 4)}}},
        {"three files with spaces, umlauts and quotes", files, false, filesFormats},
        // A list a list read cut, with its whole list as the store keeps it, goes out whole.
        {"three files, cut, with the whole list", cutFiles, false, filesFormats},
        {"text without text", emptyText, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard.copyFromOtherProgram(userContent());

        EXPECT_TRUE(m_service->write(c.item, c.asPlainText));

        const Clipboard::Content written = m_clipboard.current();
        EXPECT_TRUE(isMarked(written));
        // The types are compared as sorted lists, since their order does not matter here.
        // Comparing the whole list also catches a format that should not be there, such as RTF
        // beside text that was asked for plain.
        QStringList types;
        for (const auto& [type, bytes] : c.expected) {
            EXPECT_EQ(written.dataFor(type), bytes) << type.toStdString();
            types.append(type);
        }
        types.append(internalMarkerType());
        std::sort(types.begin(), types.end());
        QStringList writtenTypes = written.types;
        std::sort(writtenTypes.begin(), writtenTypes.end());
        EXPECT_EQ(writtenTypes, types);
    }
}

// A clipboard that does not take the write (another program holds on to it).
class RefusingClipboard : public FakeClipboard {
public:
    // Drops the content without a word, as the method returns nothing. The service can learn of
    // the failure only by checking the clipboard afterwards. `copyFromOtherProgram` still works,
    // so the test can put "vorher" there first.
    void write(const Content&) override {}
};

// A plain test rather than one of the fixture, because the service needs a different clipboard. It
// is built without a clock and without callbacks, so both are optional. A failed write has to end
// the paste before the window is activated: a key would paste the old "vorher" into the target.
TEST(PasteServiceFailureTest, ClipboardRefusingTheWriteIsAFailureAndSendsNothing) {
    RefusingClipboard clipboard;
    Clipboard::Content before;
    before.setData(kUtf8, "vorher");
    clipboard.copyFromOtherProgram(before);
    FakeWindowSystem windows;
    FakeSyntheticInput input;
    ManualScheduler scheduler;
    PasteService service(clipboard, windows, input, scheduler);

    EXPECT_FALSE(service.write(textClip(QStringLiteral("x")), false));
    std::vector<PasteOutcome> outcomes;
    service.paste(textClip(QStringLiteral("x")), false, kTarget,
                  [&](PasteOutcome outcome) { outcomes.push_back(outcome); });
    scheduler.runAll();

    EXPECT_EQ(outcomes, std::vector{PasteOutcome::failed});
    EXPECT_EQ(input.pasteKeystrokeCount(), 0);
    EXPECT_TRUE(windows.activations().isEmpty());
    EXPECT_EQ(clipboard.current().dataFor(kUtf8), QByteArray("vorher"));
}

// A file list a list read cut to its first paths (its whole read failed) must not go out as
// if it were the user's choice.
TEST(PasteServiceFailureTest, AFileListCutForAListIsNotPasted) {
    FakeClipboard clipboard;
    Clipboard::Content before;
    before.setData(kUtf8, "vorher");
    clipboard.copyFromOtherProgram(before);
    FakeWindowSystem windows;
    FakeSyntheticInput input;
    ManualScheduler scheduler;
    PasteService service(clipboard, windows, input, scheduler);
    ClipItem cut;
    cut.kind = ClipItemKind::file;
    cut.fileURLs = {QStringLiteral("/home/anna/a.txt"), QStringLiteral("/home/anna/b.txt")};
    // The count says 100000 while two paths are present and no whole list is set. That mismatch is
    // how the service recognizes an incomplete list; with `wholeFileList` filled, the same kind of
    // clip is written whole, as `WriteFormatPerKind` shows.
    cut.wholeFileCount = 100000;

    std::vector<PasteOutcome> outcomes;
    service.paste(cut, false, kTarget, [&](PasteOutcome outcome) { outcomes.push_back(outcome); });
    scheduler.runAll();

    EXPECT_EQ(outcomes, std::vector{PasteOutcome::failed});
    EXPECT_EQ(input.pasteKeystrokeCount(), 0);
    EXPECT_EQ(clipboard.current().dataFor(kUtf8), QByteArray("vorher"));
    // Nor does it go on the clipboard for a paste stack or a copy.
    EXPECT_FALSE(service.write(cut, false));
    // The refusal comes before either selection is changed, which is why the clipboard still reads
    // "vorher" after this call too.
    EXPECT_FALSE(service.writeWithPrimary(cut, false));
    EXPECT_EQ(clipboard.current().dataFor(kUtf8), QByteArray("vorher"));
}

TEST_F(PasteServiceTest, ServiceGoneWhileWaitingSendsAndRestoresNothing) {
    // Five looks at 30 ms take 150 ms, so the service is destroyed at 60 ms while a look is still
    // scheduled. Its destruction has to cancel that look, as the scheduled call would otherwise
    // reach a service that no longer exists. The outcome callback is not run either, and the clip
    // already written stays.
    m_windows.setActivationDelay(5);
    paste(textClip(QStringLiteral("x")), kTarget);
    m_scheduler.advance(60ms);
    m_service.reset();

    EXPECT_EQ(m_scheduler.pendingCount(), 0);
    m_scheduler.advance(5s);
    EXPECT_EQ(m_input.pasteKeystrokeCount(), 0);
    EXPECT_TRUE(m_outcomes.empty());
    EXPECT_EQ(textOn(m_clipboard), QByteArray("x"));
}

// The clipboard (or, for Shift+Insert, PRIMARY) is read in the background before the paste: a
// slow answer holds the paste back, nothing is written or sent meanwhile, and once it comes the
// paste goes on as usual.
TEST_F(PasteServiceTest, PasteWaitsForALateSnapshotAndThenGoesOn) {
    // The two rows differ in how far the paste gets. In an editor the clipboard's own content is
    // still missing, so the clip may not be written yet and "vorher" stays. For xterm that
    // snapshot has arrived and the clip is on the clipboard, but PRIMARY has to wait for its own
    // snapshot, or the user's selection would be lost.
    struct Case {
        const char* name;
        QString windowClass;
        bool primaryLate;  // PRIMARY's answer comes late, the clipboard's at once
        QByteArray clipboardWhileWaiting;
    };
    const Case cases[] = {
        {"editor", QStringLiteral("Gedit"), false, "vorher"},
        {"xterm, PRIMARY late", QStringLiteral("XTerm"), true, "Grüße"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard.copyFromOtherProgram(userContent());
        m_clipboard.primary().copyFromOtherProgram(userContent("markiert"));
        m_windows.setFrontmostWindow(kOtherWindow);
        m_windows.setApplicationOf(kTarget, application(c.windowClass));
        FakeClipboard& late = c.primaryLate ? m_clipboard.primary() : m_clipboard;
        late.setHoldingReads(true);
        m_outcomes.clear();
        m_pastedText.clear();
        makeService();

        paste(textClip(QStringLiteral("Grüße")), kTarget);
        // Much longer than a whole paste normally takes, so this also shows that a late answer
        // does not make the service give up or go on without it.
        m_scheduler.advance(3s);

        EXPECT_TRUE(m_outcomes.empty());
        EXPECT_EQ(m_input.pasteKeystrokeCount(), 0);
        EXPECT_EQ(textOn(m_clipboard), c.clipboardWhileWaiting);
        EXPECT_EQ(textOn(m_clipboard.primary()), QByteArray("markiert"));

        // Holding is switched off before the answers are delivered, so that a read started by the
        // resumed paste is answered at once and does not hang again.
        late.setHoldingReads(false);
        late.deliverHeldReads();
        // Half the restore delay is enough for the key to go out and too short for the restore, so
        // the outcome is seen before the old content returns.
        m_scheduler.advance(PasteService::kRestoreDelay / 2);
        EXPECT_EQ(m_outcomes, std::vector{PasteOutcome::pasted});
        EXPECT_EQ(m_pastedText, std::vector<QByteArray>{"Grüße"});
        m_scheduler.advance(3s);
        EXPECT_EQ(textOn(m_clipboard), QByteArray("vorher"));
        EXPECT_EQ(textOn(m_clipboard.primary()), QByteArray("markiert"));
        EXPECT_FALSE(m_service->hasPendingRestore());
        // The fake's key count would carry into the next row, where no key is expected at first.
        // The new fake has no callback, so `makeService` must follow.
        m_input = FakeSyntheticInput();
        makeService();
    }
}

// A second paste while the first still waits for the clipboard's content takes over: the
// first ends as writtenOnly at once, the one read serves the second, and the user's content
// comes back after it.
TEST_F(PasteServiceTest, SecondPasteWhileTheSnapshotIsOnItsWayTakesOver) {
    // `secondRestores` decides whether the second paste needs the held answer. If it restores, it
    // has to wait for the old content. If not, there is nothing to save, so it writes and sends
    // while the read is still out.
    struct Case {
        const char* name;
        bool secondRestores;
        std::vector<QByteArray> pastedBeforeTheAnswer;
        QByteArray clipboardAtTheEnd;
    };
    const Case cases[] = {
        {"both restore", true, {}, "vorher"},
        {"second without restore: goes on at once", false, {"zweiter"}, "zweiter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard.copyFromOtherProgram(userContent());
        m_clipboard.setHoldingReads(true);
        m_restore = true;
        m_outcomes.clear();
        m_pastedText.clear();
        makeService();
        // The fake counts reads over the whole test, so each row compares against its own starting
        // value.
        const int readsBefore = m_clipboard.readCount();

        paste(textClip(QStringLiteral("erster")), kTarget);
        m_restore = c.secondRestores;
        paste(textClip(QStringLiteral("zweiter")), kTarget);
        m_scheduler.advance(PasteService::kKeyDelay);

        EXPECT_EQ(m_outcomes.front(), PasteOutcome::writtenOnly);
        EXPECT_EQ(m_pastedText, c.pastedBeforeTheAnswer);
        if (c.secondRestores) {
            EXPECT_EQ(m_outcomes.size(), 1u);
            EXPECT_EQ(m_clipboard.readCount() - readsBefore, 1) << "one read serves both";
            EXPECT_EQ(textOn(m_clipboard), QByteArray("vorher"));
        }

        m_clipboard.setHoldingReads(false);
        m_clipboard.deliverHeldReads();
        m_scheduler.advance(3s);

        // In the row without restore the answer arrives after the second paste is done. It must
        // neither send another key nor bring "vorher" back; the clipboard keeps "zweiter".
        EXPECT_EQ(m_outcomes, (std::vector{PasteOutcome::writtenOnly, PasteOutcome::pasted}));
        EXPECT_EQ(m_pastedText, std::vector<QByteArray>{"zweiter"});
        EXPECT_EQ(textOn(m_clipboard), c.clipboardAtTheEnd);
        EXPECT_EQ(m_scheduler.pendingCount(), 0);
    }
}

TEST_F(PasteServiceTest, ServiceGoneWhileTheSnapshotIsOnItsWayWritesAndSendsNothing) {
    struct Case {
        const char* name;
        bool primaryLate;
        QByteArray clipboardAfter;  // the clip is written before PRIMARY is read
    };
    for (const Case& c : {Case{"clipboard late", false, "vorher"},
                          Case{"PRIMARY late (xterm)", true, "x"}}) {
        SCOPED_TRACE(c.name);
        m_clipboard.copyFromOtherProgram(userContent());
        m_clipboard.primary().copyFromOtherProgram(userContent("markiert"));
        // Both rows use xterm, so that the service needs both selections and either one can be the
        // late one.
        m_windows.setApplicationOf(kTarget, application(QStringLiteral("XTerm")));
        FakeClipboard& late = c.primaryLate ? m_clipboard.primary() : m_clipboard;
        late.setHoldingReads(true);
        m_outcomes.clear();
        makeService();

        paste(textClip(QStringLiteral("x")), kTarget);
        // Destroys the service while the read is open, then lets the answer come in. The answer
        // must find nobody to continue the paste: no outcome, no key and no write to PRIMARY. With
        // PRIMARY late, "x" is already on the clipboard, since that read was answered inside
        // `paste`.
        m_service.reset();
        late.setHoldingReads(false);
        late.deliverHeldReads();
        m_scheduler.advance(5s);

        EXPECT_TRUE(m_outcomes.empty());
        EXPECT_EQ(m_input.pasteKeystrokeCount(), 0);
        EXPECT_EQ(textOn(m_clipboard), c.clipboardAfter);
        EXPECT_EQ(textOn(m_clipboard.primary()), QByteArray("markiert"));
        EXPECT_EQ(m_scheduler.pendingCount(), 0);
    }
}

// A copy larger than the snapshot takes is not read into memory, so that format cannot come
// back; the others do. With nothing left to put back, the clip stays.
TEST_F(PasteServiceTest, FormatOverTheSnapshotLimitIsNotPutBack) {
    const QString kPrivate = QStringLiteral("application/x-other-private");
    const QString kBmp = QStringLiteral("image/bmp");
    // One byte over the limit and exactly at the limit, to fix which side the boundary is on: a
    // format of `kMaxSnapshotFormatBytes` bytes still comes back, and one more byte drops it.
    const QByteArray big(kMaxSnapshotFormatBytes + 1, 'a');
    const QByteArray atLimit = big.left(kMaxSnapshotFormatBytes);
    struct Case {
        const char* name;
        QList<QPair<QString, QByteArray>> offered;
        // An empty optional means that the format must be missing after the restore, not that it
        // may hold anything.
        QList<QPair<QString, std::optional<QByteArray>>> afterRestore;
        // Counted per paste and not per format: with two formats over the limit, one notice is
        // expected.
        int notices;
    };
    const QList<Case> cases = {
        {"two formats over, text small",
         {{kUtf8, "vorher"}, {kPrivate, big}, {kBmp, big}},
         {{kUtf8, "vorher"}, {kPrivate, std::nullopt}, {kBmp, std::nullopt}},
         1},
        {"a format at the limit comes back", {{kUtf8, "vorher"}, {kPrivate, atLimit}},
         {{kUtf8, "vorher"}, {kPrivate, atLimit}}, 0},
        {"only format over: the clip stays", {{kUtf8, big}}, {{kUtf8, "x"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clipboard::Content offered;
        for (const auto& [type, bytes] : c.offered) {
            offered.setData(type, bytes);
        }
        m_clipboard.copyFromOtherProgram(offered);
        m_outcomes.clear();
        makeService();

        ::testing::internal::CaptureStderr();
        paste(textClip(QStringLiteral("x")), kTarget);
        m_scheduler.advance(3s);
        const std::string notices = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(m_outcomes, std::vector{PasteOutcome::pasted});
        for (const auto& [type, bytes] : c.afterRestore) {
            EXPECT_EQ(m_clipboard.current().dataFor(type), bytes) << type.toStdString();
        }
        EXPECT_TRUE(isMarked(m_clipboard.current()));
        // Counts the notices by the prefix they start with. Searching on from `at + 1` moves past
        // the match just found, so the loop ends when no further prefix follows.
        int lines = 0;
        for (std::size_t at = notices.find("Tavrin: "); at != std::string::npos;
             at = notices.find("Tavrin: ", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, c.notices) << notices;
        if (c.notices > 0) {
            // In the rows with a notice, the last format offered is one that was too large, so its
            // name must appear in the text. In the first row that is `image/bmp`, the second of
            // the two.
            EXPECT_NE(notices.find(c.offered.back().first.toStdString()), std::string::npos)
                << notices;
        }
    }
}

// Regression: a paste into a terminal sent Ctrl+V, which terminals pass to the program in them,
// and the clip was gone from the clipboard a second later.
TEST_F(PasteServiceTest, KeystrokeAndSelectionFollowTheTargetsWindowClass) {
    // Three ways to paste are told apart by window class: Ctrl+V for ordinary programs and for
    // windows without a class, Ctrl+Shift+V for terminals that read the clipboard, and
    // Shift+Insert for those that read PRIMARY. The class is matched without regard to case, as
    // "URXVT" shows.
    struct Case {
        const char* name;
        std::optional<QString> windowClass;
        Keystroke keystroke;
        bool onPrimary;  // the clip goes on PRIMARY for the paste
    };
    const Case cases[] = {
        {"editor", QStringLiteral("Gedit"), Keystroke::controlV, false},
        {"window without a class", std::nullopt, Keystroke::controlV, false},
        {"GNOME Terminal", QStringLiteral("Gnome-terminal"), Keystroke::controlShiftV, false},
        {"kitty", QStringLiteral("kitty"), Keystroke::controlShiftV, false},
        {"xterm", QStringLiteral("XTerm"), Keystroke::shiftInsert, true},
        {"rxvt-unicode in capitals", QStringLiteral("URXVT"), Keystroke::shiftInsert, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard.copyFromOtherProgram(userContent());
        m_clipboard.primary().copyFromOtherProgram(userContent("markiert"));
        // Taken after the user's selection was set, so that the difference at the end counts just
        // the writes made by the service.
        const int primaryWritesBefore = m_clipboard.primary().writeCount();
        m_windows.setFrontmostWindow(kOtherWindow);
        m_windows.setApplicationOf(kTarget, c.windowClass ? std::optional(application(
                                                                *c.windowClass))
                                                          : std::nullopt);
        // The window in front at the start gets a class of its own. If the service chose the key
        // by that window and not by the target, the terminal rows would fail.
        m_windows.setApplicationOf(kOtherWindow, application(QStringLiteral("Tavrin")));
        m_outcomes.clear();
        m_keyLandedIn.clear();
        m_pastedText.clear();
        // Empties the list of keys, which is compared as a whole below. The callback goes with it
        // and is set again by `makeService`.
        m_input = FakeSyntheticInput();
        makeService();

        paste(textClip(QStringLiteral("Grüße")), kTarget);
        m_scheduler.advance(3s);

        EXPECT_EQ(m_outcomes, std::vector{PasteOutcome::pasted});
        EXPECT_EQ(m_input.keystrokes(), QList<Keystroke>{c.keystroke});
        EXPECT_EQ(m_keyLandedIn, (std::vector<std::optional<WindowSystem::WindowHandle>>{kTarget}));
        EXPECT_EQ(m_pastedText, std::vector<QByteArray>{"Grüße"});
        // Afterwards both selections hold what they held before.
        EXPECT_EQ(textOn(m_clipboard), QByteArray("vorher"));
        EXPECT_EQ(textOn(m_clipboard.primary()), QByteArray("markiert"));
        // Two writes for Shift+Insert: the clip, then the old selection. For the other keys
        // PRIMARY must not be touched at all, which the text check alone would not reveal.
        EXPECT_EQ(m_clipboard.primary().writeCount() - primaryWritesBefore, c.onPrimary ? 2 : 0);
    }
}

// The formats of `content` whose bytes have been made.
QStringList madeFormats(const Clipboard::Content& content) {
    // Formats in `data` already hold their bytes and count as made. Those in `onDemand` count once
    // their source has produced the bytes, so the check itself must not ask for data.
    QStringList made = content.data.keys();
    for (auto it = content.onDemand.cbegin(); it != content.onDemand.cend(); ++it) {
        if (it->source->isMade()) {
            made.append(it.key());
        }
    }
    return made;
}

// A terminal types what it pastes: a file list goes there as the paths a shell reads back,
// every other program keeps getting the list of file URLs beside the plain paths. No form of the
// list is made before the program asks for it (a select-all can be 100,000 files).
TEST_F(PasteServiceTest, FileClipPastesIntoTerminalsAsShellQuotedPaths) {
    ClipItem files;
    files.kind = ClipItemKind::file;
    files.fileURLs = {QStringLiteral("/home/anna/Bericht März.pdf"),
                      QStringLiteral("/tmp/it's here")};
    // Each path stands in single quotes, with a space between them. An apostrophe cannot occur
    // inside single quotes in a shell, so it closes them, adds an escaped one and opens them
    // again: `it's here` becomes `'it'\''s here'`.
    const QByteArray quoted = "'/home/anna/Bericht März.pdf' '/tmp/it'\\''s here'";
    const QByteArray uriList = "file:///home/anna/Bericht%20M%C3%A4rz.pdf\r\n"
                               "file:///tmp/it's%20here\r\n";
    const QByteArray lines = "/home/anna/Bericht März.pdf\n/tmp/it's here";
    struct Case {
        const char* name;
        QString windowClass;
        // Terminals get the quoted paths as text and no URI list. For the file manager both are
        // present, with the plain paths one per line.
        std::optional<QByteArray> text;     // the plain text the key pastes
        std::optional<QByteArray> uriList;  // the file list it pastes
    };
    const Case cases[] = {
        {"file manager", QStringLiteral("Nautilus"), lines, uriList},
        {"GNOME Terminal", QStringLiteral("Gnome-terminal"), quoted, std::nullopt},
        {"konsole", QStringLiteral("konsole"), quoted, std::nullopt},
        {"xterm, from PRIMARY", QStringLiteral("XTerm"), quoted, std::nullopt},
    };
    // As the panel pastes a row whose list a list read cut: its first path as a string, the
    // whole list as the store keeps it.
    ClipItem cut = files;
    cut.fileURLs = files.fileURLs.mid(0, 1);
    cut.wholeFileCount = files.fileURLs.size();
    cut.wholeFileList = StoredFileList(FileListJson::encode(files.fileURLs));
    // Runs the same cases with the whole item and with the cut one. Their results must be equal,
    // although the second has just one path as a string.
    const std::pair<const char*, ClipItem> forms[] = {{"whole", files}, {"cut", cut}};
    for (const auto& [form, item] : forms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + form);
            m_windows.setFrontmostWindow(kOtherWindow);
            m_windows.setApplicationOf(kTarget, application(c.windowClass));
            m_windows.setApplicationOf(kOtherWindow, application(QStringLiteral("Tavrin")));
            m_outcomes.clear();
            m_input = FakeSyntheticInput();
            makeService();
            std::optional<Clipboard::Content> pasted;
            // Set after `makeService`, which would otherwise overwrite it with the fixture's
            // callback. It keeps the full content at the time of the key, because the restore
            // replaces the selection before the checks run.
            m_input.setOnPasteKeystroke([&] {
                const bool fromPrimary = m_input.keystrokes().back() == Keystroke::shiftInsert;
                pasted = (fromPrimary ? m_clipboard.primary() : m_clipboard).current();
            });

            paste(item, kTarget);
            m_scheduler.advance(3s);

            EXPECT_EQ(m_outcomes, std::vector{PasteOutcome::pasted});
            ASSERT_TRUE(pasted.has_value());
            // Has to stand before the `dataFor` checks below, since asking for a format makes its
            // bytes. At this point the marker alone may exist, which shows that neither writing
            // nor restoring has built a file list.
            EXPECT_EQ(madeFormats(*pasted), QStringList{internalMarkerType()});
            EXPECT_EQ(pasted->dataFor(kUtf8), c.text);
            EXPECT_EQ(pasted->dataFor(kUriList), c.uriList);
            EXPECT_TRUE(isMarked(*pasted));
        }
    }
}

TEST_F(PasteServiceTest, WhatPrimaryHoldsAfterAPasteIntoXterm) {
    // `primaryAfter` without a value means an empty selection: if nothing was selected before, the
    // restore must remove the clip again and not leave it. A selection made during the delay is
    // newer than the paste and stays, just as a newer copy does on the clipboard.
    struct Case {
        const char* name;
        bool selectedBefore;
        bool restore;
        bool selectedDuringDelay;
        std::optional<QByteArray> primaryAfter;
    };
    const Case cases[] = {
        {"selected before", true, true, false, "markiert"},
        {"nothing selected before: emptied again", false, true, false, std::nullopt},
        {"restore off: the clip stays", true, false, false, "Grüße"},
        {"selected anew after the paste: kept", true, true, true, "neu markiert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clipboard.primary().copyFromOtherProgram(c.selectedBefore ? userContent("markiert")
                                                                    : Clipboard::Content());
        m_windows.setFrontmostWindow(kOtherWindow);
        m_windows.setApplicationOf(kTarget, application(QStringLiteral("XTerm")));
        m_restore = c.restore;
        m_outcomes.clear();
        makeService();

        paste(textClip(QStringLiteral("Grüße")), kTarget);
        // At 300 ms the key has gone out and the restore is still pending, so a selection made now
        // belongs to the user and must survive.
        m_scheduler.advance(300ms);
        if (c.selectedDuringDelay) {
            m_clipboard.primary().copyFromOtherProgram(userContent("neu markiert"));
        }
        m_scheduler.advance(3s);

        EXPECT_EQ(m_outcomes, std::vector{PasteOutcome::pasted});
        EXPECT_EQ(textOn(m_clipboard.primary()), c.primaryAfter);
        EXPECT_FALSE(m_service->hasPendingRestore());
    }
}

// Pasting into another window before the restore of a paste into xterm: the user's selection
// still comes back, once, after the last paste.
TEST_F(PasteServiceTest, OverlappingPastesPutBackTheUsersOriginalPrimary) {
    // A third window whose class takes Ctrl+V. The last paste therefore leaves PRIMARY alone, but
    // still has to take charge of the selection saved by the two before it.
    const WindowSystem::WindowHandle editor{0x3e00001};
    m_windows.setApplicationOf(kTarget, application(QStringLiteral("XTerm")));
    m_windows.setApplicationOf(editor, application(QStringLiteral("Gedit")));
    m_clipboard.primary().copyFromOtherProgram(userContent("markiert"));

    paste(textClip(QStringLiteral("erster")), kTarget);
    m_scheduler.advance(500ms);
    paste(textClip(QStringLiteral("zweiter")), kTarget);
    m_scheduler.advance(500ms);
    paste(textClip(QStringLiteral("dritter")), editor);
    m_scheduler.advance(700ms);  // past the earlier pastes' restore times
    // The clock stands at 1700 ms. The pastes began at 0, 500 and 1000 ms, so the first two
    // restores would have been due by now and the third comes after 2000 ms. PRIMARY still shows
    // the second clip, as the third did not write there.
    EXPECT_EQ(textOn(m_clipboard.primary()), QByteArray("zweiter"));
    m_scheduler.advance(3s);

    EXPECT_EQ(m_pastedText, (std::vector<QByteArray>{"erster", "zweiter", "dritter"}));
    EXPECT_EQ(m_input.keystrokes(), (QList<Keystroke>{Keystroke::shiftInsert,
                                                      Keystroke::shiftInsert,
                                                      Keystroke::controlV}));
    EXPECT_EQ(textOn(m_clipboard), QByteArray("vorher"));
    EXPECT_EQ(textOn(m_clipboard.primary()), QByteArray("markiert"));
}

// Without PRIMARY, Shift+Insert would paste whatever was selected last.
TEST_F(PasteServiceTest, XtermOnADesktopWithoutPrimaryGetsNoKeyAndKeepsTheClip) {
    m_clipboard.setHasPrimarySelection(false);
    m_windows.setApplicationOf(kTarget, application(QStringLiteral("XTerm")));

    paste(textClip(QStringLiteral("bleibt")), kTarget);
    m_scheduler.advance(3s);

    // The clip counts as written and not as failed: it is on the clipboard, and no restore takes
    // it away, so it can still be pasted from there by other means.
    EXPECT_EQ(m_outcomes, std::vector{PasteOutcome::writtenOnly});
    EXPECT_EQ(m_input.pasteKeystrokeCount(), 0);
    EXPECT_EQ(textOn(m_clipboard), QByteArray("bleibt"));
}

TEST_F(PasteServiceTest, WriteWithPrimaryPutsTheClipOnBothSelections) {
    // Gives PRIMARY a selection of its own first, so that finding the clip there afterwards proves
    // it was replaced. Both selections must carry the clip, and PRIMARY needs the marker as well.
    m_clipboard.primary().copyFromOtherProgram(userContent("markiert"));

    EXPECT_TRUE(m_service->writeWithPrimary(textClip(QStringLiteral("vom Stapel")), false));

    EXPECT_EQ(textOn(m_clipboard), QByteArray("vom Stapel"));
    EXPECT_EQ(textOn(m_clipboard.primary()), QByteArray("vom Stapel"));
    EXPECT_TRUE(isMarked(m_clipboard.primary().current()));
}

}  // namespace
