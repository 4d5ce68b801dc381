/*
 * Drives an AppEnvironment through captures, image text recognition, pasting and delete after
 * paste, using the fixture's fakes for clipboard, windows, key input, time and tasks. A capture
 * enters either directly through handleCapture or as a clipboard change that the started watcher
 * picks up. The outcome is then read from the store's rows, the settings counters, refreshToken
 * and captureBump. Delayed and background steps run when a test advances the scheduler or runs the
 * task runner, so the state between two steps can be checked. Tests that build several
 * environments clear the settings backend first, because it outlives each environment.
 */
#include "AppTestSupport.h"

#include <PasteboardSnapshot.h>
#include <PasteboardWatcher.h>
#include <SettingsStore.h>

#include <QSignalSpy>

#include <functional>

namespace {

using Decision = SensitiveContentPolicy::CaptureDecision;

// A text-only capture. Passing a null QString gives the empty capture that has to be refused.
CapturedContent textContent(const QString& text) {
    CapturedContent content;
    content.plainText = text;
    content.sourceAppBundleID = QStringLiteral("Gedit");
    return content;
}

// One row of the expiry table. The rows fill the fields by position, so a new field belongs at the
// end: the four flags are neighbours of the same type, and a shifted value would still compile.
struct ExpiryCase {
    const char* name;
    QString text;
    bool asRichText = false;
    bool otp = false;
    bool password = false;
    bool finance = false;
    CaptureMode mode = CaptureMode::active;
    // In seconds, and only of effect in forgetful mode: the active rows pass 3600 and still expect
    // 60 seconds or no expiry.
    double forgetInterval = 3600;
    std::optional<int> expiresAfterSeconds;  // none: no expiry
    // Counts stored secrets, not expiry times: forgetful prose expires after 90 seconds and leaves
    // 0, while a code in forgetful mode with the OTP setting on counts 1.
    qint64 expiringSecretsCount = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExpiryCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ExpiryCase& c, std::ostream* out) {
    *out << c.name;
}

class CaptureExpiryTest : public AppEnvironmentTest,
                          public ::testing::WithParamInterface<ExpiryCase> {};

// Settings and mode are set before the capture, and the clip is read back straight after it, so
// the expiry has to be fixed while the capture is handled.
TEST_P(CaptureExpiryTest, setsTheExpiryTheSettingsAskFor) {
    const ExpiryCase& c = GetParam();
    AppEnvironment& e = build();
    e.settings().setOtpAutoDelete(c.otp);
    e.settings().setPasswordAutoDelete(c.password);
    e.settings().setFinanceAutoDelete(c.finance);
    e.settings().setForgetInterval(c.forgetInterval);
    e.setCaptureMode(c.mode);

    CapturedContent content = textContent(c.text);
    if (c.asRichText) {
        // The plain text stays in place, so the presence of RTF alone makes the difference. The
        // text is inserted unescaped, which works because the rich text rows use digits only.
        content.rtfData = QByteArray("{\\rtf1\\ansi ") + c.text.toUtf8() + "}";
    }
    e.handleCapture(content);

    const QList<ClipItem> stored = e.store().recent(10);
    // Has to stop the test on failure, as stored[0] is read next.
    ASSERT_EQ(stored.size(), 1);
    if (c.expiresAfterSeconds) {
        ASSERT_TRUE(stored[0].expiresAt.has_value());
        // No time has passed since the start, so the distance from kStartTime is the interval
        // itself. secsTo gives whole seconds: an interval of 90.5 is expected as 90.
        EXPECT_EQ(kStartTime.secsTo(*stored[0].expiresAt), *c.expiresAfterSeconds);
    } else {
        EXPECT_EQ(stored[0].expiresAt, std::nullopt);
    }
    EXPECT_EQ(e.settings().expiringSecretsCount(), c.expiringSecretsCount);
}

// Each sample answers to one setting only. The code, for example, gets no expiry while just the
// password and finance settings are on.
const QString kCode = QStringLiteral("123456");
const QString kPassword = QStringLiteral("Sommer2026!Berg");
// Falls under the password setting, the only one that is on in its row.
const QString kToken = QStringLiteral("ghp_abcdefghijklmnopqrstuv1234");
// Written in groups of four, so recognition has to cope with the spaces. The card number below
// does the same.
const QString kIBAN = QStringLiteral("DE89 3704 0044 0532 0130 00");
const QString kCard = QStringLiteral("4111 1111 1111 1111");
const QString kProse = QStringLiteral("Treffen um drei");

// Where two limits apply the shorter wins: forgetful 30 against 60 for a secret gives 30, and 3600
// against 60 gives 60. The cut of 315,360,000 seconds is 10 * 365 * 86,400, so leap days are not
// counted. An interval of 3e11 seconds is about 9,500 years, and 1e308 does not even fit a 64-bit
// integer, so the cut has to come before any conversion. The row names become test names, which
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureExpiryTest,
    ::testing::Values(
        ExpiryCase{"codeWithOtpOn", kCode, false, true, false, false, CaptureMode::active, 3600,
                   60, 1},
        ExpiryCase{"codeWithOtpOff", kCode, false, false, true, true, CaptureMode::active, 3600,
                   std::nullopt, 0},
        ExpiryCase{"codeAsRichTextIsNotExamined", kCode, true, true, true, true,
                   CaptureMode::active, 3600, std::nullopt, 0},
        ExpiryCase{"passwordWithPasswordOn", kPassword, false, false, true, false,
                   CaptureMode::active, 3600, 60, 1},
        ExpiryCase{"passwordWithOnlyOtherSettingsOn", kPassword, false, true, false, true,
                   CaptureMode::active, 3600, std::nullopt, 0},
        ExpiryCase{"tokenWithPasswordOn", kToken, false, false, true, false, CaptureMode::active,
                   3600, 60, 1},
        ExpiryCase{"ibanWithFinanceOn", kIBAN, false, false, false, true, CaptureMode::active,
                   3600, 60, 1},
        ExpiryCase{"ibanWithFinanceOff", kIBAN, false, true, true, false, CaptureMode::active,
                   3600, std::nullopt, 0},
        ExpiryCase{"cardWithFinanceOn", kCard, false, false, false, true, CaptureMode::active,
                   3600, 60, 1},
        ExpiryCase{"proseIsNeverSensitive", kProse, false, true, true, true, CaptureMode::active,
                   3600, std::nullopt, 0},
        ExpiryCase{"forgetfulShorterThanSensitiveWins", kCode, false, true, false, false,
                   CaptureMode::forgetful, 30, 30, 1},
        ExpiryCase{"sensitiveShorterThanForgetfulWins", kCode, false, true, false, false,
                   CaptureMode::forgetful, 3600, 60, 1},
        ExpiryCase{"forgetfulExpiresOrdinaryText", kProse, false, true, true, true,
                   CaptureMode::forgetful, 90.5, 90, 0},
        ExpiryCase{"forgetfulExpiresRichText", kCode, true, true, false, false,
                   CaptureMode::forgetful, 30, 30, 0},
        // Longer intervals would give expiry times past the year 9999, which cannot be read
        // back: they are cut to ten years.
        ExpiryCase{"forgetIntervalBeyondYear9999IsCut", kProse, false, false, false, false,
                   CaptureMode::forgetful, 3e11, 315'360'000, 0},
        ExpiryCase{"largestForgetIntervalIsCut", kProse, false, false, false, false,
                   CaptureMode::forgetful, 1e308, 315'360'000, 0}),
    [](const ::testing::TestParamInfo<ExpiryCase>& info) { return info.param.name; });

TEST_F(AppEnvironmentTest, storedCaptureRaisesRefreshTokenAndCaptureBumpOnce) {
    AppEnvironment& e = build();
    // Created before the capture, because a spy records only what is emitted after it. Its count
    // would also show a second emission that left the value at 1.
    QSignalSpy bumps(&e, &AppEnvironment::captureBumpChanged);
    e.handleCapture(textContent(kProse));
    EXPECT_EQ(e.refreshToken(), 1);
    EXPECT_EQ(e.captureBump(), 1);
    EXPECT_EQ(bumps.count(), 1);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_TRUE(diagnostics.isEmpty());
}

TEST_F(AppEnvironmentTest, rejectedCaptureChangesNothing) {
    AppEnvironment& e = build();
    e.handleCapture(textContent(QString()));  // empty text: no clip
    // The first capture carries a text that is empty, this one carries nothing at all. Neither may
    // leave a trace.
    e.handleCapture(CapturedContent{});
    EXPECT_EQ(e.refreshToken(), 0);
    EXPECT_EQ(e.captureBump(), 0);
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(AppEnvironmentTest, failedInsertWritesTheLineAndChangesNothingElse) {
    AppEnvironment& e = build();
    // Makes the code a secret that would be counted, so the 0 expected below shows that the count
    // waits for a successful insert.
    e.settings().setOtpAutoDelete(true);
    // SQLite runs the trigger before each insert into clipItem. RAISE(ABORT) fails that statement
    // and hands its message on as the error text, which the diagnostic line has to contain.
    executeSql(QStringLiteral("CREATE TRIGGER refuseInsert BEFORE INSERT ON clipItem "
                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

    e.handleCapture(textContent(kCode));

    // Exactly one line: the scheduler is not advanced, so no retry runs that could fail and write
    // another.
    ASSERT_EQ(diagnostics.size(), 1);
    EXPECT_TRUE(diagnostics[0].startsWith(QStringLiteral("Tavrin: Insert fehlgeschlagen: ")))
        << diagnostics[0].toStdString();
    EXPECT_TRUE(diagnostics[0].contains(QStringLiteral("disk full")));
    EXPECT_EQ(e.refreshToken(), 0);
    EXPECT_EQ(e.captureBump(), 0);
    EXPECT_EQ(e.settings().expiringSecretsCount(), 0);
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(AppEnvironmentTest, copyOfStoredContentRefreshesTheRowAndStillCounts) {
    AppEnvironment& e = build();
    e.handleCapture(textContent(kProse));
    // Separates the two capture times. Without the pause, a refreshed row could not be told from
    // an untouched one.
    scheduler.advance(std::chrono::seconds(5));
    e.handleCapture(textContent(kProse));
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(e.captureBump(), 2);
    EXPECT_EQ(e.store().recent(1)[0].createdAt, kStartTime.addSecs(5));
}

TEST_F(AppEnvironmentTest, watcherHandsAcceptedChangesToTheHistory) {
    AppEnvironment& e = build();
    e.start();
    Clipboard::Content copied;
    copied.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), "vom Watcher");
    clipboard.copyFromOtherProgram(copied);
    // Looking at the clipboard again must not store the same change twice, so one row is expected
    // even if the copy was noticed as it was made.
    e.watcher()->poll();
    ASSERT_EQ(rowCount(), 1);
    EXPECT_EQ(e.store().recent(1)[0].plainText, QStringLiteral("vom Watcher"));
}

// In a Wayland session the X11 window in front is no witness of where a copy came from: an
// excluded application in front refuses nothing, and no copy is named after it.
TEST_F(AppEnvironmentTest, copiesInAWaylandSessionCarryNoSourceApplication) {
    // Both id and name are filled in, so finding neither on the Wayland clip means they were left
    // out on purpose and were not merely missing.
    const WindowSystem::Application xterm{QStringLiteral("XTerm"), QStringLiteral("XTerm")};
    for (const DisplaySession::Kind kind :
         {DisplaySession::Kind::x11, DisplaySession::Kind::wayland}) {
        // Otherwise the blocked count of 1 from the X11 round would still be there in the Wayland
        // round, which expects 0.
        settingsBackend.removeAll();
        AppEnvironmentParts p = parts();
        p.displaySession = DisplaySession(kind);
        // The parts own their database through a unique_ptr, so they can only be moved in.
        AppEnvironment& e = build(std::move(p));
        e.start();
        e.settings().setExcludedBundleIDs({QStringLiteral("XTerm")});
        windowSystem.setFrontmostApplication(xterm);
        Clipboard::Content copied;
        copied.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), "aus dem Browser");
        clipboard.copyFromOtherProgram(copied);
        e.watcher()->poll();

        const bool wayland = kind == DisplaySession::Kind::wayland;
        // Under X11 the exclusion applies: no row and one blocked copy. Under Wayland it is the
        // reverse. A failure has to stop here, as the row is read below.
        ASSERT_EQ(rowCount(), wayland ? 1 : 0) << int(kind);
        EXPECT_EQ(e.settings().blockedExcludedAppCount(), wayland ? 0 : 1);
        if (wayland) {
            const ClipItem stored = e.store().recent(1)[0];
            EXPECT_EQ(stored.sourceAppBundleID, std::nullopt);
            EXPECT_EQ(stored.sourceAppName, std::nullopt);
        }
    }
}

// Once the program that copied leaves the clipboard, the clipboard serves the latest capture
// again, marked, and it is not captured a second time; a change that is not stored for good
// (refused, captured while capture is off or forgetful, a secret that expires) is served no
// more, and no older capture stands in for it.
TEST_F(AppEnvironmentTest, clipboardKeepsTheLatestStoredCopyAfterItsOwnerLeaves) {
    // The hint is an additional format beside the same text, so a hinted copy differs from an
    // ordinary one in nothing else.
    const auto copy = [this](const QByteArray& text, bool passwordHint = false) {
        Clipboard::Content copied;
        copied.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), text);
        if (passwordHint) {
            copied.setData(QString::fromLatin1(Clipboard::kPasswordManagerHintType), "secret");
        }
        clipboard.copyFromOtherProgram(copied);
    };
    struct Case {
        const char* name;
        // Runs after start() and before the owner leaves. It does not poll: the case with two
        // copies expects two rows, so each change has to be handled as it arrives.
        std::function<void(AppEnvironment&)> copies;
        std::optional<QByteArray> served;  // none: the clipboard stays empty
        // Being stored and being served are separate: a secret that expires has its row but is not
        // offered again.
        qint64 rows;
    };
    const Case cases[] = {
        {"ordinary copy", [&](AppEnvironment&) { copy("Treffen um drei"); }, "Treffen um drei", 1},
        {"two copies: the latest",
         [&](AppEnvironment&) {
             copy("erste");
             copy("zweite");
         },
         "zweite", 2},
        {"password manager hint",
         [&](AppEnvironment&) {
             copy("Treffen um drei");
             copy("Sommer2026!Berg", true);
         },
         std::nullopt, 1},
        {"excluded application",
         [&](AppEnvironment& e) {
             copy("Treffen um drei");
             e.settings().setExcludedBundleIDs({QStringLiteral("Kalender")});
             // The application has an id but no name, so the exclusion has to match on the id.
             windowSystem.setFrontmostApplication(
                 WindowSystem::Application{QStringLiteral("Kalender"), std::nullopt});
             copy("geheimer Termin");
         },
         std::nullopt, 1},
        {"secret that expires",
         [&](AppEnvironment& e) {
             // With this setting on, the text gets the 60-second expiry seen in
             // passwordWithPasswordOn. With it off, it would be an ordinary copy.
             e.settings().setPasswordAutoDelete(true);
             copy("Sommer2026!Berg");
         },
         std::nullopt, 1},
        {"forgetful mode",
         [&](AppEnvironment& e) {
             e.setCaptureMode(CaptureMode::forgetful);
             copy("Treffen um drei");
         },
         std::nullopt, 1},
        {"capture off",
         [&](AppEnvironment& e) {
             copy("Treffen um drei");
             e.setCaptureMode(CaptureMode::off);
             copy("nicht erfasst");
         },
         std::nullopt, 1},
        {"capture turned off after the copy",
         [&](AppEnvironment& e) {
             copy("Treffen um drei");
             // No further copy follows: switching capture off has to withdraw the kept copy by
             // itself, while its row stays.
             e.setCaptureMode(CaptureMode::off);
         },
         std::nullopt, 1},
    };
    for (const Case& c : cases) {
        // The cases share one fixture. Without these resets the exclusion of one case, with its
        // application still in front, would refuse the copies of the next.
        settingsBackend.removeAll();
        windowSystem.setFrontmostApplication(std::nullopt);
        clipboard.ownerExits();
        AppEnvironment& e = build();
        e.start();
        c.copies(e);
        // The step under test: from here on, anything the clipboard holds must come from the
        // environment.
        clipboard.ownerExits();
        const Clipboard::Content after = clipboard.current();
        // Compares two optionals, so a clipboard without text matches only a case that expects
        // none; an empty text would fail it.
        EXPECT_EQ(after.dataFor(QString::fromLatin1(Clipboard::kPlainTextUtf8Type)), c.served)
            << c.name;
        if (c.served) {
            EXPECT_EQ(after.dataFor(internalMarkerType()), QByteArray(kInternalMarkerValue))
                << c.name;
        }
        EXPECT_EQ(rowCount(), c.rows) << c.name;
    }
}

TEST_F(AppEnvironmentTest, refusedChangesAreCountedByDecision) {
    struct Case {
        Decision decision;
        qint64 sensitive;
        qint64 excluded;
    };
    const Case cases[] = {{Decision::allow, 0, 0},
                          {Decision::skipInternal, 0, 0},
                          {Decision::blockedConcealed, 1, 0},
                          {Decision::blockedExcludedApp, 0, 1}};
    // A new environment with cleared settings for each decision, so every expected count starts
    // from zero.
    for (const Case& c : cases) {
        settingsBackend.removeAll();
        AppEnvironment& e = build();
        e.countBlockedCapture(c.decision);
        EXPECT_EQ(e.settings().blockedSensitiveCount(), c.sensitive) << int(c.decision);
        EXPECT_EQ(e.settings().blockedExcludedAppCount(), c.excluded) << int(c.decision);
        // Counting a refusal does not change the history, so no refresh is raised.
        EXPECT_EQ(e.refreshToken(), 0);
    }
}

// The token goes to 1 with the first panel opening and to 2 with the first paste. The repeated
// calls find the step already marked and add nothing.
TEST_F(AppEnvironmentTest, onboardingStepsRefreshOnlyTheFirstTime) {
    AppEnvironment& e = build();
    e.markPanelOpened();
    e.markPanelOpened();
    EXPECT_TRUE(e.settings().didOpenPanel());
    EXPECT_EQ(e.refreshToken(), 1);
    e.markPasteTried();
    e.markPasteTried();
    EXPECT_TRUE(e.settings().didTryPaste());
    EXPECT_EQ(e.refreshToken(), 2);
}

// --- Image text ------------------------------------------------------------------------------

TEST_F(AppEnvironmentTest, capturedImageGetsItsTextOffTheMainThread) {
    AppEnvironment& e = build();
    textRecognizer.setText(QStringLiteral("Rechnung 42"));
    CapturedContent image;
    image.pngImageData = pngImage();
    e.handleCapture(image);
    EXPECT_EQ(textRecognizer.callCount(), 0);  // nothing on the capturing thread
    ASSERT_EQ(taskRunner.backgroundCount(), 1);

    taskRunner.runBackground();
    EXPECT_EQ(textRecognizer.callCount(), 1);
    EXPECT_EQ(e.refreshToken(), 1);  // the refresh waits for the main thread
    taskRunner.runMain();
    // One refresh for the stored image, one for its text.
    EXPECT_EQ(e.refreshToken(), 2);
    // The search is in lower case while the recognised text is "Rechnung 42", so a match must not
    // depend on case.
    EXPECT_EQ(e.store().searchClips(QStringLiteral("rechnung"), 10).size(), 1);
    EXPECT_TRUE(e.store().ocrCandidateIDs().isEmpty());
}

TEST_F(AppEnvironmentTest, recognisedTextLeavesTheSearchIndexBuiltOffTheMainThread) {
    AppEnvironment& e = build();
    textRecognizer.setText(QStringLiteral("Rechnung 42"));
    // Goes into the store without passing through handleCapture, so it queues no recognition and
    // raises no refresh.
    storeText(QStringLiteral("ein Text"));
    // The index has to exist before the capture, or there would be nothing for the recognised text
    // to drop and the task to build again.
    e.store().ensureSearchIndex();
    CapturedContent image;
    image.pngImageData = pngImage();
    e.handleCapture(image);
    // The text and the new image: an insert keeps a built index up to date.
    ASSERT_EQ(e.store().searchIndexSizeForTesting(), 2);

    // The main-thread tasks are deliberately left waiting, so the index found below can only have
    // been built by the background task.
    taskRunner.runBackground();
    // Storing the text dropped the index; the background task built it again, so the next
    // search typed in the panel does not.
    EXPECT_EQ(e.store().searchIndexSizeForTesting(), 2);
    EXPECT_EQ(e.store().searchClips(QStringLiteral("rechnung"), 10).size(), 1);
}

TEST_F(AppEnvironmentTest, imageWithoutTextIsStoredEmptyWithoutRefresh) {
    AppEnvironment& e = build();
    CapturedContent image;
    image.pngImageData = pngImage();
    e.handleCapture(image);
    // The recogniser was given no text and finds none. The token then stays at the 1 from the
    // capture, since there is nothing new to show.
    taskRunner.runAll();
    EXPECT_EQ(e.refreshToken(), 1);
    EXPECT_TRUE(e.store().ocrCandidateIDs().isEmpty());  // not offered again at start
}

TEST_F(AppEnvironmentTest, recognitionFinishingAfterTheEnvironmentWentDoesNothing) {
    AppEnvironment& e = build();
    textRecognizer.setText(QStringLiteral("Text"));
    CapturedContent image;
    image.pngImageData = pngImage();
    e.handleCapture(image);
    // Destroys the environment while its recognition is still queued; the reference e must not be
    // used from here on.
    env.reset();
    taskRunner.runAll();  // the store stays alive for the pass; the refresh is dropped
    EXPECT_EQ(textRecognizer.callCount(), 1);
}

TEST_F(AppEnvironmentTest, onlyStoredImagesWithoutTextAreRecognized) {
    AppEnvironment& e = build();
    ClipItem image;
    image.kind = ClipItemKind::image;
    image.imageData = pngImage();
    // Copied before the id is set below, so this one stays without an id.
    ClipItem unsaved = image;
    e.recognizeTextIfNeeded(unsaved);  // no id
    image.id = 7;
    // An empty text differs from no text: it records that the image was examined and nothing was
    // found.
    image.ocrText = QString();
    e.recognizeTextIfNeeded(image);  // already examined
    ClipItem text;
    text.id = 8;
    text.plainText = QStringLiteral("x");
    e.recognizeTextIfNeeded(text);
    EXPECT_EQ(taskRunner.backgroundCount(), 0);
}

// --- Pasting the latest text and delete after paste -----------------------------------------

class PastePlainLastTest : public AppEnvironmentTest {
protected:
    // The tasks queued by starting are run here, so that each test begins with none of them
    // outstanding.
    void SetUp() override {
        windowSystem.setFrontmostWindow(kEditor);
        build();
        env->start();
        taskRunner.runAll();
    }

    static constexpr WindowSystem::WindowHandle kEditor{17};

    // Gives an empty string both when the clipboard has no text and when its text is empty.
    QString clipboardText() const {
        return QString::fromUtf8(
            clipboard.current().dataFor(QString::fromLatin1(Clipboard::kPlainTextUtf8Type))
                .value_or(QByteArray()));
    }

    // Lets the paste reach its key and the follow-up steps run.
    void settle() { scheduler.advance(std::chrono::seconds(2)); }
};

TEST_F(PastePlainLastTest, pastesThePinnedTextBeforeNewerText) {
    // Dated a minute earlier, so by age alone the newer text would be pasted and only the pin can
    // put this one first.
    const ClipItem older = storeText(QStringLiteral("angeheftet"), kStartTime.addSecs(-60));
    env->store().togglePin(*older.id);
    storeText(QStringLiteral("neuer"));
    env->pastePlainLast();
    settle();
    EXPECT_EQ(clipboardText(), QStringLiteral("angeheftet"));
    EXPECT_EQ(syntheticInput.pasteKeystrokeCount(), 1);
    EXPECT_TRUE(env->settings().didTryPaste());
}

TEST_F(PastePlainLastTest, fileClipPastesItsPaths) {
    storeText(QStringLiteral("älter"), kStartTime.addSecs(-60));
    ClipItem file;
    file.kind = ClipItemKind::file;
    file.fileURLs = {QStringLiteral("/home/a/x.txt"), QStringLiteral("/home/a/y.txt")};
    // A file clip carries its paths as text too, one to a line, which lets it count as the latest
    // text here.
    file.plainText = file.fileURLs.join(QLatin1Char('\n'));
    file.createdAt = now();
    env->store().insert(file);
    env->pastePlainLast();
    settle();
    EXPECT_EQ(syntheticInput.pasteKeystrokeCount(), 1);
    const QByteArray uris =
        clipboard.current().dataFor(QString::fromLatin1(Clipboard::kUriListType)).value_or("");
    EXPECT_TRUE(uris.contains("file:///home/a/x.txt")) << uris.toStdString();
    EXPECT_TRUE(uris.contains("file:///home/a/y.txt")) << uris.toStdString();
}

TEST_F(PastePlainLastTest, doesNothingWithoutAnyText) {
    ClipItem image;
    image.kind = ClipItemKind::image;
    image.imageData = pngImage();
    image.createdAt = now();
    env->store().insert(image);
    // Taken as a baseline, as starting the environment may already have written to the clipboard.
    const int writes = clipboard.writeCount();
    env->pastePlainLast();
    settle();
    EXPECT_EQ(clipboard.writeCount(), writes);
    EXPECT_EQ(syntheticInput.pasteKeystrokeCount(), 0);
    EXPECT_FALSE(env->settings().didTryPaste());
}

TEST_F(PastePlainLastTest, pasteThatSentNoKeyNeitherMarksNorDeletes) {
    env->settings().setDeleteAfterPaste(true);
    storeText(QStringLiteral("bleibt"));
    // Key input is refused, so the text reaches the clipboard but no key follows. Deleting the
    // clip now would lose it before it was pasted.
    syntheticInput.setTrusted(false);
    env->pastePlainLast();
    settle();
    EXPECT_EQ(clipboardText(), QStringLiteral("bleibt"));  // left for pasting by hand
    EXPECT_FALSE(env->settings().didTryPaste());
    EXPECT_EQ(rowCount(), 1);
}

// Regression: with no window to take the key (a native Wayland window or nothing focused in
// front), the key went nowhere, the old clipboard came back and the clip was deleted.
TEST_F(PastePlainLastTest, withNoWindowInFrontTheClipStaysAndTheUserIsToldToPasteByHand) {
    struct Case {
        AppLanguage language;
        QString notice;
    };
    const Case cases[] = {
        {AppLanguage::german, QStringLiteral("Nicht eingefügt – die Auswahl liegt in der "
                                             "Zwischenablage: Strg+V drücken.")},
        {AppLanguage::english,
         QStringLiteral("Not pasted – the selection is on the clipboard: press Ctrl+V.")},
    };
    env->settings().setDeleteAfterPaste(true);
    // Replaces the editor window from SetUp, leaving the key without a target.
    windowSystem.setFrontmostWindow(std::nullopt);
    QStringList notices;
    QObject::connect(env.get(), &AppEnvironment::userNotice,
                     [&](const QString& text) { notices.append(text); });
    // Stored once for both languages: the second round works only because the first one did not
    // delete the clip.
    storeText(QStringLiteral("bleibt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        env->setAppLanguage(c.language);
        notices.clear();
        env->pastePlainLast();
        settle();
        EXPECT_EQ(syntheticInput.pasteKeystrokeCount(), 0);
        EXPECT_EQ(clipboardText(), QStringLiteral("bleibt"));
        EXPECT_EQ(rowCount(), 1);
        EXPECT_FALSE(env->settings().didTryPaste());
        // Comparing the whole list also demands that the notice is sent exactly once per attempt.
        EXPECT_EQ(notices, QStringList{c.notice});
    }
}

TEST_F(PastePlainLastTest, deletesThePastedClipHalfASecondAfterThePaste) {
    env->settings().setDeleteAfterPaste(true);
    storeText(QStringLiteral("einmalig"));
    const qint64 tokenBefore = env->refreshToken();
    env->pastePlainLast();
    scheduler.advance(std::chrono::milliseconds(100));  // activation and key sent
    ASSERT_EQ(syntheticInput.pasteKeystrokeCount(), 1);
    // The key is out but the clip still exists, as the half second has not yet passed.
    EXPECT_EQ(rowCount(), 1);
    settle();
    EXPECT_EQ(rowCount(), 0);
    EXPECT_GT(env->refreshToken(), tokenBefore);
}

TEST_F(AppEnvironmentTest, deleteAfterPasteKeepsPinnedUnsavedAndDisabledCases) {
    AppEnvironment& e = build();
    const ClipItem plain = storeText(QStringLiteral("a"));
    ClipItem pinned = storeText(QStringLiteral("b"));
    e.store().togglePin(*pinned.id);
    // togglePin changes the stored row but not this copy, so the item handed over is marked to
    // match it.
    pinned.isPinned = true;
    ClipItem unsaved;
    unsaved.plainText = QStringLiteral("c");

    // The setting is switched on before the scheduler runs. A deletion queued here and checked
    // only when due would therefore remove the clip, and the test would find one row.
    e.deleteAfterPasteIfEnabled(plain);  // setting off
    e.settings().setDeleteAfterPaste(true);
    e.deleteAfterPasteIfEnabled(pinned);
    e.deleteAfterPasteIfEnabled(unsaved);
    scheduler.runAll();
    // The plain and the pinned clip; the unsaved one never had a row.
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(e.refreshToken(), 0);
}

TEST_F(AppEnvironmentTest, deleteAfterPasteDueAfterTheEnvironmentWentDoesNothing) {
    AppEnvironment& e = build();
    e.settings().setDeleteAfterPaste(true);
    e.deleteAfterPasteIfEnabled(storeText(QStringLiteral("a")));
    // The deletion is already scheduled at this point, so it comes due with its environment gone.
    env.reset();
    scheduler.runAll();  // must not touch the destroyed environment
    // Getting here without a crash is the result; no environment is left whose state could be
    // checked.
    SUCCEED();
}

}  // namespace
