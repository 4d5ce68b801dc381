// Pasting for real (run through tests/scripts/with-xvfb.sh, and with-xvfb-openbox.sh for a
// desktop with a window manager): a text field window of this process is the target, another
// window is in front; the service brings the target back, sends Ctrl+V by XTest, and the
// previous clipboard content comes back after the restore delay.
//
// Prints the time from paste() to the text arriving in the field (not asserted).
#include "PasteService.h"

#include <QtScheduler.h>
#include <linux/QtClipboard.h>
#include <linux/X11WindowSystem.h>
#include <linux/XInput2KeyWatcher.h>
#include <linux/XTestSyntheticInput.h>

#include <QtApplicationEnvironment.h>
#include <ResidentMemory.h>
#include <StallMonitor.h>
#include <X11TestSupport.h>
#include <XcbSelectionRequester.h>
#include <XclipOwner.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QStyleHints>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress
#undef KeyRelease

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("PasteServiceX11Test", QtTestPlatform::x11));

std::optional<QByteArray> clipboardText(const Clipboard& clipboard) {
    return clipboard.read().dataFor(QString::fromLatin1(Clipboard::kPlainTextUtf8Type));
}

class PasteServiceX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
        }
        ASSERT_TRUE(m_input.isTrusted()) << "the X server offers no XTest";
        // No blinking cursor: each blink repaints a field, and Qt's shared-memory backing store
        // first waits for the X server to have shown the last frame, a wait that a busy or
        // starved server stretches and that is no part of any paste.
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        for (QLineEdit* field : {&m_target, &m_other}) {
            field->resize(300, 40);
            field->show();
        }
        m_target.setWindowTitle(QStringLiteral("Ziel"));
        m_other.setWindowTitle(QStringLiteral("Anderes Fenster"));
        m_other.move(400, 300);
        ASSERT_TRUE(runEventsUntil([this] { return m_target.isVisible() && m_other.isVisible(); },
                                   5000));

        // Another window is in front when the paste starts.
        ASSERT_TRUE(bringToFront(m_windows, handleOf(m_other)));

        Clipboard::Content previous;
        previous.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), "vorher");
        m_clipboard.write(previous);
        runEventsFor(50);
    }

    WindowSystem::WindowHandle handleOf(const QWidget& window) const {
        return {static_cast<quint64>(window.winId())};
    }

    QLineEdit m_target;
    QLineEdit m_other;
    QtClipboard m_clipboard;
    X11WindowSystem m_windows;
    XTestSyntheticInput m_input;
    QtScheduler m_scheduler;
};

TEST_F(PasteServiceX11Test, PastesIntoTheTargetAndPutsThePreviousClipboardBack) {
    PasteService service(m_clipboard, m_windows, m_input, m_scheduler);
    const QString clip = QStringLiteral("Grüße aus Tavrin");
    ClipItem item;
    item.plainText = clip;
    std::optional<PasteOutcome> outcome;

    QElapsedTimer sincePaste;
    sincePaste.start();
    service.paste(item, false, handleOf(m_target), [&](PasteOutcome o) { outcome = o; });

    ASSERT_TRUE(runEventsUntil([&] { return m_target.text() == clip; }, 5000))
        << "text in the field: " << m_target.text().toStdString();
    const qint64 arrivedMs = sincePaste.elapsed();
    std::cout << "[ timing   ] paste() to text in the target window: " << arrivedMs << " ms"
              << std::endl;
    EXPECT_EQ(outcome, PasteOutcome::pasted);
    EXPECT_TRUE(m_other.text().isEmpty());
    EXPECT_EQ(m_windows.frontmostWindow(), handleOf(m_target));

    ASSERT_TRUE(runEventsUntil([&] { return clipboardText(m_clipboard) == "vorher"; }, 5000))
        << "the previous clipboard content did not come back";
    std::cout << "[ timing   ] paste() to previous clipboard back: " << sincePaste.elapsed()
              << " ms" << std::endl;
    EXPECT_EQ(m_clipboard.read().dataFor(internalMarkerType()),
              QByteArray(kInternalMarkerValue));
    EXPECT_EQ(m_target.text(), clip);  // the restore pasted nothing
}

TEST_F(PasteServiceX11Test, TargetThatCannotComeToTheFrontGetsNoKeyAndKeepsTheClip) {
    m_target.hide();
    runEventsFor(100);
    PasteService service(m_clipboard, m_windows, m_input, m_scheduler);
    ClipItem item;
    item.plainText = QStringLiteral("bleibt");
    std::optional<PasteOutcome> outcome;

    service.paste(item, false, handleOf(m_target), [&](PasteOutcome o) { outcome = o; });
    ASSERT_TRUE(runEventsUntil([&] { return outcome.has_value(); }, 5000));
    runEventsFor(int(PasteService::kRestoreDelay.count()) + 300);

    EXPECT_EQ(outcome, PasteOutcome::writtenOnly);
    EXPECT_TRUE(m_other.text().isEmpty()) << "Ctrl+V went to the window in front";
    EXPECT_EQ(clipboardText(m_clipboard), QByteArray("bleibt"));
}

// Regression: the paste read the whole clipboard on the event loop before writing its clip, so
// another program's huge copy froze the program for seconds and took its size in memory
// several times over. Now the copy is read in the background and given up past the snapshot's
// limit; nothing of it can come back, so the clip stays.
TEST_F(PasteServiceX11Test, PasteWhileAnotherProgramHoldsAHugeCopyKeepsTheEventLoopAnswering) {
    constexpr qint64 kCopyBytes = 200LL << 20;
    // Bounds far from the figures of a snapshot taken in whole on the event loop (seconds, the
    // copy's size several times over). The event loop counts as held by what the main thread did
    // or waited for, not by the time it waited for a processor, which a loaded machine stretches
    // without bound.
    constexpr double kLongestHoldMs = 500;
    constexpr qint64 kMemoryGrowthBytes = 128LL << 20;

    const std::unique_ptr<XclipOwner> big = XclipOwner::servingLetters(kCopyBytes);
    ASSERT_TRUE(big && big->isReady());
    ASSERT_TRUE(runEventsUntil([] { return !QGuiApplication::clipboard()->ownsClipboard(); },
                               5000));
    PasteService service(m_clipboard, m_windows, m_input, m_scheduler);
    const QString clip = QStringLiteral("klein");
    ClipItem item;
    item.plainText = clip;
    std::optional<PasteOutcome> outcome;

    StallMonitor stalls;
    const qint64 before = ResidentMemory::currentBytes();
    ASSERT_TRUE(ResidentMemory::resetPeak());
    QElapsedTimer sincePaste;
    sincePaste.start();
    stalls.start();

    service.paste(item, false, handleOf(m_target), [&](PasteOutcome o) { outcome = o; });
    ASSERT_TRUE(runEventsUntil([&] { return m_target.text() == clip; }, 30000))
        << "text in the field: " << m_target.text().toStdString();
    const qint64 arrivedMs = sincePaste.elapsed();
    runEventsFor(int(PasteService::kRestoreDelay.count()) + 300);
    stalls.stop();

    const qint64 growth = ResidentMemory::peakBytes() - before;
    std::cout << "[ timing   ] paste() to text in the target window with a 200 MiB copy held: "
              << arrivedMs << " ms; event loop held at most " << stalls.maxHeldMs()
              << " ms (late at most " << stalls.maxStallMs() << " ms, busy at most "
              << stalls.maxBusyMs() << " ms), resident peak +" << (growth >> 20) << " MiB"
              << std::endl;
    EXPECT_EQ(outcome, PasteOutcome::pasted);
    EXPECT_LT(stalls.maxHeldMs(), kLongestHoldMs);
    EXPECT_LT(growth, kMemoryGrowthBytes);
    EXPECT_FALSE(service.hasPendingRestore());
    EXPECT_EQ(clipboardText(m_clipboard), clip.toUtf8());
}

// What other programs get for a file clip: file managers the URLs (the GNOME family under its
// own target), text fields the paths, one a line. Names with spaces, umlauts and quotes.
TEST_F(PasteServiceX11Test, FileClipOffersEachKindOfProgramItsFormat) {
    PasteService service(m_clipboard, m_windows, m_input, m_scheduler);
    ClipItem files;
    files.kind = ClipItemKind::file;
    files.fileURLs = {QStringLiteral("/home/anna/Mein Bericht (final).txt"),
                      QStringLiteral("/tmp/Übersicht März.pdf"),
                      QStringLiteral("/tmp/it's \"hier\".png")};
    ASSERT_TRUE(service.write(files, false));
    const QByteArray urls[] = {"file:///home/anna/Mein%20Bericht%20(final).txt",
                               "file:///tmp/%C3%9Cbersicht%20M%C3%A4rz.pdf",
                               "file:///tmp/it's%20%22hier%22.png"};
    const QByteArray paths = "/home/anna/Mein Bericht (final).txt\n"
                             "/tmp/Übersicht März.pdf\n"
                             "/tmp/it's \"hier\".png";
    struct Case {
        QByteArray target;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"text/uri-list", urls[0] + "\r\n" + urls[1] + "\r\n" + urls[2] + "\r\n"},
        {"x-special/gnome-copied-files", "copy\n" + urls[0] + "\n" + urls[1] + "\n" + urls[2]},
        {"UTF8_STRING", paths},
        {"text/plain;charset=utf-8", paths},
        {"text/plain", paths},
    };
    XcbSelectionRequester requester;
    ASSERT_TRUE(requester.isConnected());

    const QList<QByteArray> offered = requester.targets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        EXPECT_TRUE(offered.contains(c.target));
        const XcbSelectionRequester::Answer answer = requester.ask(c.target);
        ASSERT_TRUE(answer.answered);
        EXPECT_EQ(answer.data, c.bytes);
    }
}

// A Tk window of another program, its entry field holding the keyboard. It reports the field's
// text each time a paste has been handled, whatever the paste brought (a line break as "\\n",
// a backslash as "\\\\").
class TkEntryWindow {
public:
    // Empty once the window is up, else what failed.
    QString open() {
        if (!m_folder.isValid()) {
            return QStringLiteral("no folder for the script");
        }
        const QString script = m_folder.filePath(QStringLiteral("eingabe.tcl"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) {
            return QStringLiteral("cannot write ") + script;
        }
        // The tag "nachher" comes after the Entry class, whose paste binding does the pasting.
        file.write("wm title . \"Tk-Eingabe\"\n"
                   "wm geometry . 360x60+420+40\n"
                   "entry .e -width 40\n"
                   "pack .e\n"
                   "bindtags .e [list .e Entry nachher . all]\n"
                   "bind nachher <<Paste>> {\n"
                   "  puts \"PASTED:[string map [list \\\\ \\\\\\\\ \\n \\\\n] [.e get]]\"\n"
                   "  flush stdout\n"
                   "}\n"
                   "focus .e\n"
                   "update\n"
                   "puts \"READY:[winfo id .]\"\n"
                   "flush stdout\n");
        file.close();
        m_process.start(QStringLiteral("wish"), {script});
        if (!m_process.waitForStarted(5000)) {
            return QStringLiteral("wish is not installed (scripts/install-deps)");
        }
        if (!runEventsUntil([&] { return readLine("READY:").has_value(); }, 10000)) {
            return QStringLiteral("the Tk window did not come up");
        }
        return {};
    }

    ~TkEntryWindow() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Tk's top-level window (the wrapper the window manager and the input focus deal with).
    std::optional<WindowSystem::WindowHandle> window() {
        const auto inner = readLine("READY:");
        bool ok = false;
        const auto id = static_cast<xcb_window_t>(inner.value_or("").toUInt(&ok, 16));
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!ok || x11 == nullptr) {
            return std::nullopt;
        }
        xcb_connection_t* connection = x11->connection();
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr),
            &std::free);
        if (!tree) {
            return std::nullopt;
        }
        return WindowSystem::WindowHandle{tree->parent};
    }

    // The text of the latest report after a paste; none before the first.
    std::optional<QByteArray> pasted() { return readLine("PASTED:"); }

private:
    std::optional<QByteArray> readLine(const QByteArray& key) {
        m_output += m_process.readAllStandardOutput();
        const qsizetype at = m_output.lastIndexOf(key);
        if (at < 0) {
            return std::nullopt;
        }
        const qsizetype end = m_output.indexOf('\n', at);
        if (end < 0) {
            return std::nullopt;  // the line is still on its way
        }
        return m_output.mid(at + key.size(), end - at - key.size());
    }

    QTemporaryDir m_folder;
    QProcess m_process;
    QByteArray m_output;
};

// Regression: Tk asks for UTF8_STRING first; the clipboard holding only an image left that
// request unanswered, so Tk's window froze for its 5 s time limit and then pasted the text the
// restore had put back. Now Tk's request is refused at once and nothing is pasted.
TEST_F(PasteServiceX11Test, ImagePastedIntoTkPastesNothingElse) {
    TkEntryWindow tk;
    const QString failed = tk.open();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    const auto window = tk.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(bringToFront(m_windows, *window));
    PasteService service(m_clipboard, m_windows, m_input, m_scheduler);
    ClipItem image;
    image.kind = ClipItemKind::image;
    image.imageData = QByteArray("\x89PNG\r\n\x1a\n-bild-", 14);
    std::optional<PasteOutcome> outcome;

    QElapsedTimer sincePaste;
    sincePaste.start();
    service.paste(image, false, *window, [&](PasteOutcome o) { outcome = o; });
    // Past Tk's own time limit for an owner that does not answer.
    ASSERT_TRUE(runEventsUntil([&] { return tk.pasted().has_value(); }, 10000))
        << "Tk handled no paste";
    std::cout << "[ timing   ] paste() to Tk having handled the paste: " << sincePaste.elapsed()
              << " ms" << std::endl;

    EXPECT_EQ(outcome, PasteOutcome::pasted);
    EXPECT_EQ(tk.pasted(), QByteArray(""));
}

// Regression: Qt's clipboard writes an answer of up to 16 MB into the requestor's property at
// once, and Tk takes no property over 400,000 bytes ("selection property too large"): a large
// file list pasted nothing into Tk, and the restore a second later took the list off the
// clipboard. Now a large answer goes out in pieces, while the restore of the previous content
// is due.
TEST_F(PasteServiceX11Test, LargeFileListPastedIntoTkArrivesWhole) {
    TkEntryWindow tk;
    const QString failed = tk.open();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    const auto window = tk.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(bringToFront(m_windows, *window));
    PasteService service(m_clipboard, m_windows, m_input, m_scheduler);
    ClipItem files;
    files.kind = ClipItemKind::file;
    for (int i = 0; i < 20000; ++i) {
        files.fileURLs.append(QStringLiteral("/home/anna/Dokumente/Projekt/Datei-%1.pdf")
                                  .arg(i, 6, 10, QLatin1Char('0')));
    }
    const QByteArray shown = files.fileURLs.join(QStringLiteral("\\n")).toUtf8();
    ASSERT_GT(shown.size(), 400000);
    std::optional<PasteOutcome> outcome;

    QElapsedTimer sincePaste;
    sincePaste.start();
    service.paste(files, false, *window, [&](PasteOutcome o) { outcome = o; });
    ASSERT_TRUE(runEventsUntil([&] { return tk.pasted().has_value(); }, 10000))
        << "Tk handled no paste";
    std::cout << "[ timing   ] paste() of " << files.fileURLs.size()
              << " files to Tk having handled the paste: " << sincePaste.elapsed() << " ms"
              << std::endl;

    EXPECT_EQ(outcome, PasteOutcome::pasted);
    EXPECT_EQ(tk.pasted()->size(), shown.size());
    EXPECT_TRUE(tk.pasted() == shown) << "Tk holds other text than the paths";
    ASSERT_TRUE(runEventsUntil([&] { return clipboardText(m_clipboard) == "vorher"; }, 5000))
        << "the previous clipboard content did not come back";
}

// Each paste keystroke as the desktop sees it, with a Control key still held from a hot key:
// the keystroke's modifiers and no others.
TEST(XTestSyntheticInputTest, SendsEachPasteKeystrokeWithExactlyItsModifiers) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        GTEST_SKIP() << "needs an X display (run through with-xvfb.sh)";
    }
    using Keystroke = SyntheticInput::PasteKeystroke;
    std::vector<KeyWatcher::KeyPress> presses;
    XInput2KeyWatcher watcher;
    ASSERT_EQ(watcher.start([&](const KeyWatcher::KeyPress& press) {
                  if (press.key != Qt::Key_unknown) {
                      presses.push_back(press);
                  }
              }),
              KeyWatcher::StartResult::watching);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_R);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XSync(display, False);

    XTestSyntheticInput input;
    for (const Keystroke keystroke :
         {Keystroke::shiftInsert, Keystroke::controlV, Keystroke::controlShiftV}) {
        EXPECT_TRUE(input.postPasteKeystroke(keystroke));
    }
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_TRUE(runEventsUntil([&] { return presses.size() >= 3; }, 5000));
    runEventsFor(100);

    EXPECT_EQ(presses, (std::vector<KeyWatcher::KeyPress>{
                           {Qt::Key_Insert, Qt::ShiftModifier},
                           {Qt::Key_V, Qt::ControlModifier},
                           {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier},
                       }));
}

TEST(XTestSyntheticInputTest, UnreachableDisplayIsNotTrustedAndSendsNothing) {
    XTestSyntheticInput input("unix:4711");
    EXPECT_FALSE(input.isTrusted());
    EXPECT_FALSE(input.postPasteKeystroke(SyntheticInput::PasteKeystroke::controlV));
}

}  // namespace
