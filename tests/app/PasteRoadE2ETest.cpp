// The program's main road on a real desktop (run through tests/scripts/with-xvfb-openbox.sh):
// the environment built from the X11 parts captures a text another process copies, and the
// panel's paste path pastes that stored clip into the window the user came from, with the
// clipboard from before the paste put back afterwards; and the same road into a real terminal
// (xterm), which pastes with its own keystroke from the PRIMARY selection, and gets a file clip
// as shell-quoted paths. A copy outlives the program that made it.
//
// Prints the time from the copy to the stored row, from paste() to the text in the target
// window, and from the key to the restore (not asserted; figures for the closing note).
#include <AppEnvironment.h>
#include <AppStorage.h>
#include <QtTaskRunner.h>

#include <ClipStore.h>
#include <PasteService.h>
#include <PasteboardSnapshot.h>

#include <FakeSettingsBackend.h>
#include <FakeTextRecognizer.h>
#include <QtScheduler.h>
#include <linux/QtClipboard.h>
#include <linux/X11WindowSystem.h>
#include <linux/XInput2KeyWatcher.h>
#include <linux/XTestSyntheticInput.h>

#include <ImageFixtures.h>
#include <QtApplicationEnvironment.h>
#include <X11TestSupport.h>
#include <XclipOwner.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("PasteRoadE2ETest", QtTestPlatform::x11));

class PasteRoadE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb-openbox.sh)";
        }
        ASSERT_TRUE(m_input.isTrusted()) << "the X server offers no XTest";

        AppEnvironmentParts parts;
        parts.settingsBackend = &m_settings;
        parts.clipboard = &m_clipboard;
        parts.windowSystem = &m_windows;
        parts.syntheticInput = &m_input;
        parts.keyWatcher = &m_keys;
        parts.textRecognizer = &m_recognizer;
        parts.scheduler = &m_scheduler;
        parts.taskRunner = &m_taskRunner;
        parts.storage = AppStorage::inMemory();
        parts.writeDiagnostic = [this](const QString& line) { m_diagnostics.append(line); };
        m_env = std::make_unique<AppEnvironment>(std::move(parts));
        m_env->start();
        ASSERT_TRUE(m_env->accessibilityGranted());
        QObject::connect(m_env.get(), &AppEnvironment::captureBumpChanged,
                         [this] { m_captureSeen = m_sinceCopy ? m_sinceCopy() : -1; });
    }
    void TearDown() override { EXPECT_EQ(m_diagnostics, QStringList()); }

    static WindowSystem::WindowHandle handleOf(const QWidget& window) {
        return {static_cast<quint64>(window.winId())};
    }

    // Copies `text` from another process and waits until it is stored; returns the stored
    // clip and prints how long that took.
    std::optional<ClipItem> copyAndWaitForStoredClip(const QString& text,
                                                      std::unique_ptr<XclipOwner>& owner) {
        const qint64 bumpBefore = m_env->captureBump();
        m_captureSeen.reset();
        owner = std::make_unique<XclipOwner>(text.toUtf8());
        if (!owner->isReady()) {
            ADD_FAILURE() << "xclip did not take the clipboard";
            return std::nullopt;
        }
        XclipOwner* copy = owner.get();
        m_sinceCopy = [copy] { return copy->elapsed(); };
        if (!runEventsUntil([&] { return m_env->captureBump() > bumpBefore; }, 5000)) {
            ADD_FAILURE() << "the copy was not stored";
            return std::nullopt;
        }
        m_sinceCopy = nullptr;
        std::cout << "[ timing   ] copy by another process to stored row: " << *m_captureSeen
                  << " ms" << std::endl;
        const QList<ClipItem> newest = m_env->store().recent(1);
        if (newest.isEmpty()) {
            ADD_FAILURE() << "no stored clip";
            return std::nullopt;
        }
        return newest.first();
    }

    // The clipboard's text in either plain-text format (xclip offers only "text/plain").
    std::optional<QByteArray> clipboardText() const {
        const Clipboard::Content content = m_clipboard.read();
        const auto utf8 = content.dataFor(QString::fromLatin1(Clipboard::kPlainTextUtf8Type));
        return utf8 ? utf8 : content.dataFor(QString::fromLatin1(Clipboard::kPlainTextType));
    }

    // What `selection` ("clipboard" or "primary") offers as text (or under the X target
    // `target`), read by another program (xclip) while the event loop runs, so this process can
    // answer when it owns the selection.
    static std::optional<QByteArray> selectionText(const QString& selection,
                                                   const QString& target = {}) {
        QProcess xclip;
        QStringList arguments = {QStringLiteral("-o"), QStringLiteral("-selection"), selection};
        if (!target.isEmpty()) {
            arguments << QStringLiteral("-t") << target;
        }
        xclip.start(QStringLiteral("xclip"), arguments);
        if (!runEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 5000)) {
            xclip.kill();
            xclip.waitForFinished(2000);
            return std::nullopt;
        }
        if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0) {
            return std::nullopt;
        }
        return xclip.readAllStandardOutput();
    }

    FakeSettingsBackend m_settings;
    QtClipboard m_clipboard;
    X11WindowSystem m_windows;
    XTestSyntheticInput m_input;
    XInput2KeyWatcher m_keys;
    FakeTextRecognizer m_recognizer;
    QtScheduler m_scheduler;
    QtTaskRunner m_taskRunner;
    QStringList m_diagnostics;
    std::unique_ptr<AppEnvironment> m_env;

    std::function<qint64()> m_sinceCopy;
    std::optional<qint64> m_captureSeen;
};

TEST_F(PasteRoadE2ETest, CopiedTextIsStoredAndPastedBackIntoTheWindowTheUserCameFrom) {
    QLineEdit target;
    target.setWindowTitle(QStringLiteral("Ziel"));
    target.resize(320, 40);
    target.show();
    // Stands for the floating panel, which is in front while the user picks the clip.
    QLineEdit panel;
    panel.setWindowTitle(QStringLiteral("Verlauf"));
    panel.resize(320, 40);
    panel.move(400, 300);
    panel.show();
    ASSERT_TRUE(runEventsUntil([&] { return target.isVisible() && panel.isVisible(); }, 5000));

    // 1. Another program copies twice; both copies are stored.
    const QString pastedText = QStringLiteral("Grüße aus dem Verlauf – Nr. 42");
    const QString laterText = QStringLiteral("zuletzt kopiert");
    std::unique_ptr<XclipOwner> firstCopy;
    std::unique_ptr<XclipOwner> secondCopy;
    const std::optional<ClipItem> stored = copyAndWaitForStoredClip(pastedText, firstCopy);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->plainText, pastedText);
    EXPECT_TRUE(stored->id.has_value());
    ASSERT_TRUE(copyAndWaitForStoredClip(laterText, secondCopy));
    EXPECT_EQ(m_env->store().clipCount(), 2);

    // 2. The user is in the target window, then opens the panel: the panel remembers the
    //    window that was in front before it.
    ASSERT_TRUE(bringToFront(m_windows, handleOf(target)));
    const std::optional<WindowSystem::WindowHandle> remembered = m_windows.frontmostWindow();
    ASSERT_EQ(remembered, handleOf(target));
    ASSERT_TRUE(bringToFront(m_windows, handleOf(panel)));

    // 3. The panel pastes the stored first copy into the remembered window.
    std::optional<PasteOutcome> outcome;
    QElapsedTimer sincePaste;
    sincePaste.start();
    qint64 keySentMs = -1;
    m_env->pasteService().paste(*stored, false, remembered, [&](PasteOutcome o) {
        outcome = o;
        keySentMs = sincePaste.elapsed();
    });

    ASSERT_TRUE(runEventsUntil([&] { return target.text() == pastedText; }, 5000))
        << "text in the target: " << target.text().toStdString();
    const qint64 arrivedMs = sincePaste.elapsed();
    std::cout << "[ timing   ] paste() to text in the target window: " << arrivedMs << " ms"
              << std::endl;
    EXPECT_EQ(outcome, PasteOutcome::pasted);
    EXPECT_TRUE(panel.text().isEmpty()) << "Ctrl+V went to the panel";
    EXPECT_EQ(m_windows.frontmostWindow(), handleOf(target));

    // 4. The clipboard from before the paste (the second copy) comes back about a second
    //    later, marked, so it is not stored again.
    ASSERT_TRUE(runEventsUntil([&] { return clipboardText() == laterText.toUtf8(); }, 5000))
        << "the previous clipboard did not come back";
    const qint64 restoredMs = sincePaste.elapsed();
    std::cout << "[ timing   ] Ctrl+V sent to previous clipboard back: " << restoredMs - keySentMs
              << " ms (restore delay " << PasteService::kRestoreDelay.count() << " ms)"
              << std::endl;
    EXPECT_GT(restoredMs, arrivedMs);
    EXPECT_EQ(m_clipboard.read().dataFor(internalMarkerType()), QByteArray(kInternalMarkerValue));
    EXPECT_FALSE(m_env->pasteService().hasPendingRestore());

    // Neither the paste's write nor the restore became a clip; nothing more was pasted.
    runEventsFor(int(2 * AppEnvironment::kPollInterval.count()) + 100);
    EXPECT_EQ(m_env->store().clipCount(), 2);
    EXPECT_EQ(target.text(), pastedText);
}

// The program that copied quits: the clipboard still pastes what it copied, text and image
// alike, served by this program once the owner is gone (never while it still holds the
// clipboard), and that is no new copy.
TEST_F(PasteRoadE2ETest, CopyOutlivesTheProgramThatCopiedIt) {
    const QString text = QStringLiteral("Grüße, auch nach dem Schließen");
    std::unique_ptr<XclipOwner> textCopy;
    ASSERT_TRUE(copyAndWaitForStoredClip(text, textCopy));
    // xclip still owns the clipboard: its content, unmarked.
    EXPECT_EQ(m_clipboard.read().dataFor(internalMarkerType()), std::nullopt);
    textCopy->stop();
    ASSERT_TRUE(runEventsUntil(
        [&] { return m_clipboard.read().dataFor(internalMarkerType()).has_value(); }, 5000))
        << "the clipboard was left empty";
    EXPECT_EQ(selectionText(QStringLiteral("clipboard")), text.toUtf8());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString imagePath = folder.filePath(QStringLiteral("bild.png"));
    const QByteArray png = pngImage(64, 48);
    {
        QFile file(imagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(png), png.size());
    }
    const qint64 bumpBefore = m_env->captureBump();
    std::unique_ptr<XclipOwner> imageCopy =
        XclipOwner::servingFile(imagePath, QStringLiteral("image/png"));
    ASSERT_TRUE(imageCopy->isReady());
    ASSERT_TRUE(runEventsUntil([&] { return m_env->captureBump() > bumpBefore; }, 5000));
    imageCopy->stop();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return m_clipboard.read().dataFor(QString::fromLatin1(Clipboard::kPngType)) == png;
        },
        5000))
        << "the image was not served again";
    EXPECT_EQ(selectionText(QStringLiteral("clipboard"), QStringLiteral("image/png")), png);

    // What was served is not captured again.
    runEventsFor(int(2 * AppEnvironment::kPollInterval.count()) + 100);
    EXPECT_EQ(m_env->store().clipCount(), 2);
}

// A program copies and quits before this program has read its copy: the clipboard is then
// empty, as it is without this program, and the copy before it, which this program still holds,
// is not served in its place.
TEST_F(PasteRoadE2ETest, CopyGoneBeforeItWasReadIsNotReplacedByTheCopyBefore) {
    std::unique_ptr<XclipOwner> earlier;
    ASSERT_TRUE(copyAndWaitForStoredClip(QStringLiteral("die frühere Kopie"), earlier));
    const qint64 changesBefore = m_clipboard.changeCount();
    std::unique_ptr<XclipOwner> later = XclipOwner::withoutEvents("die spätere Kopie");
    ASSERT_TRUE(later->isReady());
    // Hangs before this program gets its answer: this program hears of the copy, and cannot
    // read it.
    later->freeze();
    ASSERT_TRUE(runEventsUntil([&] { return m_clipboard.changeCount() > changesBefore; }, 5000));
    // Added after the keeper's handler, so it runs once the keeper has served or not.
    const auto abandoned = std::make_shared<bool>(false);
    const int key = m_clipboard.addAbandonHandler([abandoned](auto&&...) { *abandoned = true; });
    later.reset();  // ended without running the event loop
    const bool heard = runEventsUntil([&] { return *abandoned; }, 5000);
    m_clipboard.removeAbandonHandler(key);
    ASSERT_TRUE(heard) << "no notice that the clipboard was left";
    EXPECT_EQ(selectionText(QStringLiteral("clipboard")), std::nullopt);
    EXPECT_EQ(m_env->store().clipCount(), 1);
}

TEST_F(PasteRoadE2ETest, ClipPastedIntoXtermArrivesAndBothSelectionsComeBack) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString received = folder.filePath(QStringLiteral("received.txt"));

    // The user's clipboard and a text selected somewhere (PRIMARY), both owned by another
    // program.
    const QString previousClipboard = QStringLiteral("vorher kopiert");
    const QByteArray previousSelection = "vorher markiert";
    std::unique_ptr<XclipOwner> copy;
    ASSERT_TRUE(copyAndWaitForStoredClip(previousClipboard, copy));
    XclipOwner selection(previousSelection, QStringLiteral("primary"));
    ASSERT_TRUE(selection.isReady()) << "xclip did not take PRIMARY";

    // A terminal whose program writes every line it reads to a file.
    QProcess xterm;
    xterm.setProcessChannelMode(QProcess::ForwardedChannels);
    xterm.start(QStringLiteral("xterm"),
                {QStringLiteral("-geometry"), QStringLiteral("60x10+10+10"), QStringLiteral("-fa"),
                 QStringLiteral("DejaVu Sans Mono"), QStringLiteral("-e"),
                 QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("cat > '%1'").arg(received)});
    ASSERT_TRUE(xterm.waitForStarted(5000)) << "xterm is not installed (scripts/install-deps)";
    std::optional<WindowSystem::WindowHandle> terminal;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            const auto front = m_windows.frontmostApplication();
            if (!front || front->identifier != QStringLiteral("XTerm") ||
                !QFile::exists(received)) {
                return false;
            }
            terminal = m_windows.frontmostWindow();
            return terminal.has_value();
        },
        10000))
        << "the xterm window did not come to the front";

    // The user opens the panel (another window in front) and pastes a clip into the terminal.
    QLineEdit panel;
    panel.setWindowTitle(QStringLiteral("Verlauf"));
    panel.resize(320, 40);
    panel.move(400, 300);
    panel.show();
    ASSERT_TRUE(bringToFront(m_windows, handleOf(panel)));

    const QString clip = QStringLiteral("echo Grüße aus Tavrin");
    ClipItem item;
    item.plainText = clip;
    std::optional<PasteOutcome> outcome;
    m_env->pasteService().paste(item, false, terminal, [&](PasteOutcome o) { outcome = o; });
    ASSERT_TRUE(runEventsUntil([&] { return outcome.has_value(); }, 5000));
    EXPECT_EQ(outcome, PasteOutcome::pasted);
    EXPECT_TRUE(panel.text().isEmpty()) << "the paste went to the panel";

    // The user ends the line in the terminal; the program there receives the clip.
    runEventsFor(200);
    ASSERT_EQ(m_windows.frontmostWindow(), terminal);
    QProcess returnKey;
    returnKey.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(runEventsUntil([&] { return returnKey.state() == QProcess::NotRunning; }, 5000));
    QByteArray arrived;
    const bool lineArrived = runEventsUntil(
        [&] {
            QFile file(received);
            if (file.open(QIODevice::ReadOnly)) {
                arrived = file.readAll();
            }
            return arrived.endsWith('\n');
        },
        5000);
    EXPECT_TRUE(lineArrived) << "the terminal received: " << arrived.toStdString();
    EXPECT_EQ(arrived, clip.toUtf8() + '\n');

    // A second later both selections hold what they held before the paste.
    EXPECT_TRUE(runEventsUntil([&] { return !m_env->pasteService().hasPendingRestore(); }, 5000));
    EXPECT_EQ(selectionText(QStringLiteral("clipboard")), previousClipboard.toUtf8());
    EXPECT_EQ(selectionText(QStringLiteral("primary")), previousSelection);

    // A file clip pasted there arrives as its paths, each quoted for the shell, not as URLs.
    ClipItem files;
    files.kind = ClipItemKind::file;
    files.fileURLs = {folder.filePath(QStringLiteral("Bericht März.pdf")),
                      folder.filePath(QStringLiteral("it's here"))};
    const QByteArray quotedPaths = "'" + folder.path().toUtf8() + "/Bericht März.pdf' '" +
                                   folder.path().toUtf8() + "/it'\\''s here'";
    ASSERT_TRUE(bringToFront(m_windows, handleOf(panel)));
    outcome.reset();
    m_env->pasteService().paste(files, false, terminal, [&](PasteOutcome o) { outcome = o; });
    ASSERT_TRUE(runEventsUntil([&] { return outcome.has_value(); }, 5000));
    EXPECT_EQ(outcome, PasteOutcome::pasted);
    runEventsFor(200);
    ASSERT_EQ(m_windows.frontmostWindow(), terminal);
    QProcess secondReturn;
    secondReturn.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(
        runEventsUntil([&] { return secondReturn.state() == QProcess::NotRunning; }, 5000));
    const QByteArray expected = clip.toUtf8() + '\n' + quotedPaths + '\n';
    runEventsUntil(
        [&] {
            QFile file(received);
            if (file.open(QIODevice::ReadOnly)) {
                arrived = file.readAll();
            }
            return arrived.size() >= expected.size() && arrived.endsWith('\n');
        },
        5000);
    EXPECT_EQ(arrived, expected);
    EXPECT_TRUE(runEventsUntil([&] { return !m_env->pasteService().hasPendingRestore(); }, 5000));

    xterm.terminate();
    if (!xterm.waitForFinished(3000)) {
        xterm.kill();
        xterm.waitForFinished(2000);
    }
}

}  // namespace
