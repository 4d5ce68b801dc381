// The voice panel on a real X server with a window manager (tests/scripts/with-xvfb-openbox.sh):
// the window is frameless, stays above other windows, is on every workspace and takes the
// keyboard; and pictures of the panel in each phase, light and dark, kept as
// test-artifacts/voice-panel-<phase>-<scheme>.png in the build folder (the paths are printed).
#include "VoicePanelTestSupport.h"

#include <X11TestSupport.h>

#include <Clipboard.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QImage>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace {

class VoicePanelXvfbTest : public VoicePanelTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "needs an X display (run through with-xvfb-openbox.sh)";
        }
        VoicePanelTest::SetUp();
    }

    // What xprop says of the panel's window for `property`.
    static QString windowProperty(QWindow* window, const char* property) {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), QString::number(window->winId()),
                     QString::fromLatin1(property)});
        if (!xprop.waitForFinished(5000)) return {};
        return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    }

    static xcb_connection_t* connection() {
        return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    }

    // Whether the window manager has mapped `window` (it maps a window it manages).
    static bool isViewable(QWindow* window) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(
                connection(), xcb_get_window_attributes(connection(), xcb_window_t(window->winId())),
                nullptr),
            &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }
};

TEST_F(VoicePanelXvfbTest, ThePanelIsOnTopOnEveryWorkspaceAndTakesTheKeyboard) {
    ASSERT_NE(openPanel(), nullptr);
    QQuickWindow* window = host->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(runEventsUntil([&] { return QGuiApplication::focusWindow() == window; }, 3000));
    EXPECT_TRUE(window->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowStaysOnTopHint));

    // The window manager keeps the "every workspace" the window asked for.
    EXPECT_TRUE(runEventsUntil(
        [&] { return windowProperty(window, "_NET_WM_DESKTOP").endsWith(QLatin1String("4294967295")); },
        3000))
        << windowProperty(window, "_NET_WM_DESKTOP").toStdString();
    EXPECT_TRUE(windowProperty(window, "_NET_WM_STATE").contains(QLatin1String("_NET_WM_STATE_ABOVE")))
        << windowProperty(window, "_NET_WM_STATE").toStdString();
    EXPECT_EQ(host->frame(), kFrame);

    // A new panel after a close is on every workspace as well.
    host->destroy();
    runEventsFor(50);
    ASSERT_NE(openPanel(QRectF(200, 300, 640, 150)), nullptr);
    window = host->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(runEventsUntil(
        [&] { return windowProperty(window, "_NET_WM_DESKTOP").endsWith(QLatin1String("4294967295")); },
        3000));
}

// A panel opened again at once, before the window manager has withdrawn the one just closed: the
// manager clears the workspace of a window it withdraws, and a busy one does so after the new
// panel has asked for every workspace. Holding the server while the panel closes and opens again
// gives the manager that order.
TEST_F(VoicePanelXvfbTest, APanelOpenedAgainBeforeTheWindowManagerCaughtUpIsOnEveryWorkspace) {
    ASSERT_NE(openPanel(), nullptr);
    QQuickWindow* window = host->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(runEventsUntil([&] { return isViewable(window); }, 5000));

    xcb_grab_server(connection());
    host->destroy();
    ASSERT_NE(openPanel(QRectF(200, 300, 640, 150)), nullptr);
    xcb_ungrab_server(connection());
    xcb_flush(connection());

    ASSERT_EQ(host->window(), window);
    ASSERT_TRUE(runEventsUntil([&] { return isViewable(window); }, 5000))
        << "the window manager did not map the panel again";
    EXPECT_TRUE(runEventsUntil(
        [&] { return windowProperty(window, "_NET_WM_DESKTOP").endsWith(QLatin1String("4294967295")); },
        3000))
        << windowProperty(window, "_NET_WM_DESKTOP").toStdString();
}

// Without a speech model nothing of the voice panel is made at start: the first voice key builds
// the engine, the view and the window, and what the screen shows there is the drawn message.
TEST_F(VoicePanelXvfbTest, AFirstPanelNothingWasPreparedForComesOnScreenDrawn) {
    controller->setPhase(VoicePhase::error(QStringLiteral("Kein Sprachmodell geladen")));
    ASSERT_EQ(host->window(), nullptr);
    ASSERT_NE(openPanel(), nullptr);
    QQuickWindow* window = host->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // What the X server shows in the window: an empty or never drawn window is one colour.
    const auto shownColours = [window] {
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        return colourCount(QGuiApplication::primaryScreen()
                               ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                               .toImage());
    };
    EXPECT_TRUE(runEventsUntil([&] { return shownColours() > 8; }, 5000))
        << "colours on screen: " << shownColours();
}

// While the speech engine or the language model works, the spinner is seen to turn on the X
// server, and the window is drawn only for its steps: a spinner animated at the display's rate
// has the whole window drawn at every frame, which on a desktop without a GPU costs a fifth of a
// core and more.
TEST_F(VoicePanelXvfbTest, TheSpinnerTurnsVisiblyAndTheWindowIsDrawnOnlyForItsSteps) {
    for (const VoicePhase& phase :
         {VoicePhase::transcribing(), VoicePhase::generating(QStringLiteral("mach es kürzer"))}) {
        SCOPED_TRACE(phase.kind == VoicePhase::Kind::transcribing ? "transcribing" : "generating");
        controller->setPhase(VoicePhase::error(QString()));
        ASSERT_NE(openPanel(), nullptr);
        controller->setPhase(phase);
        auto* window = qobject_cast<QQuickWindow*>(host->window());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The card has grown in.
        runEventsFor(500);
        QQuickItem* spinner = host->barItem()->findChild<QQuickItem*>(QStringLiteral("spinner"));
        ASSERT_NE(spinner, nullptr);
        ASSERT_TRUE(spinner->isVisible());

        const auto frames = std::make_shared<int>(0);
        const QMetaObject::Connection counting = QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; });
        // The spinner's square as the X server shows it, at ten moments over a second.
        const QRect area(spinner->mapToGlobal(QPointF(0, 0)).toPoint(),
                         spinner->size().toSize());
        QSet<QByteArray> pictures;
        for (int i = 0; i < 10; ++i) {
            runEventsFor(100);
            const QImage shown = QGuiApplication::primaryScreen()
                                     ->grabWindow(0, area.x(), area.y(), area.width(),
                                                  area.height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            pictures.insert(QByteArray(reinterpret_cast<const char*>(shown.constBits()),
                                       shown.sizeInBytes()));
        }
        QObject::disconnect(counting);
        EXPECT_GE(pictures.size(), 3) << "the spinner does not turn on the screen";
        EXPECT_LE(*frames, 20) << "frames drawn in a second";
        std::printf("Tavrin: figure: %d frames drawn in 1 s, %lld spinner pictures\n", *frames,
                    static_cast<long long>(pictures.size()));
        host->destroy();
        runEventsFor(30);
    }
    expectNoWarnings("spinner");
}

// A figure, not a limit: how long building and showing a panel takes, the first one (the QML
// engine and the bar's component are made then) and a later one.
TEST_F(VoicePanelXvfbTest, TimeToBuildAndShowAPanel) {
    QElapsedTimer preparing;
    preparing.start();
    host->prepare();
    std::printf("Tavrin: figure: the engine and the bar's view prepared in %lld ms\n",
                static_cast<long long>(preparing.elapsed()));
    for (const char* which : {"first", "second", "third"}) {
        QElapsedTimer timer;
        timer.start();
        ASSERT_NE(openPanel(), nullptr);
        const qint64 built = timer.elapsed();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host->window()));
        const qint64 exposed = timer.elapsed();
        std::printf("Tavrin: figure: %s panel built in %lld ms, exposed after %lld ms\n", which,
                    static_cast<long long>(built), static_cast<long long>(exposed));
        host->destroy();
        runEventsFor(50);
    }
}

TEST_F(VoicePanelXvfbTest, PicturesOfEveryPhaseLightAndDark) {
    struct Shot {
        const char* name;
        VoicePhase phase;
        bool lastGeneration = false;
        bool withReview = false;
        bool cloud = false;
        bool level = false;
    };
    const std::vector<Shot> shots = {
        {"recording", VoicePhase::recording(), false, false, false, true},
        {"transcribing", VoicePhase::transcribing()},
        {"generating",
         VoicePhase::generating(QStringLiteral(
             "antworte freundlich und sag zu, dass ich am Donnerstag komme, aber erst um 15 Uhr")),
         false, false, true},
        {"review", VoicePhase::cloudReview(), false, true, true},
        {"preview",
         VoicePhase::preview(
             QStringLiteral("Liebe Anna\n\nvielen Dank für die Einladung. Ich komme gern am "
                            "Donnerstag, allerdings erst um 15 Uhr – früher schaffe ich es "
                            "leider nicht.\n\nHerzliche Grüsse\nLea"),
             std::nullopt),
         true, false, true},
        {"template",
         VoicePhase::preview(QStringLiteral("Hallo \n\nanbei die Unterlagen.\n\nGruss\nLea"),
                             QStringLiteral("Hallo {{vorname}}\n\nanbei die Unterlagen.\n\n"
                                            "Gruss\nLea")),
         false},
        {"error", VoicePhase::error(QStringLiteral("Kein Sprachmodell geladen – lade eines in "
                                                   "den Einstellungen unter KI."))},
    };
    for (const ColorScheme colors : {ColorScheme::light, ColorScheme::dark}) {
        scheme.setScheme(colors);
        const QString schemeName =
            colors == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const Shot& shot : shots) {
            SCOPED_TRACE(std::string(shot.name) + " " + schemeName.toStdString());
            env->aiService().setProvider(shot.cloud ? AIProviderKind::cloud : AIProviderKind::local);
            controller->setLastGeneration(
                shot.lastGeneration ? std::optional(VoiceSessionController::LastGeneration{})
                                    : std::nullopt);
            controller->setCloudReviewModel(shot.withReview ? review() : nullptr);
            controller->setPhase(VoicePhase::error(QString()));
            // The message the template's recipient is read from.
            Clipboard::Content message;
            message.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type),
                            QStringLiteral("Hallo Lea\n\nkannst du mir die Unterlagen schicken?"
                                           "\n\nLiebe Grüsse\nAnna Keller")
                                .toUtf8());
            clipboard.copyFromOtherProgram(message);
            ASSERT_NE(openPanel(), nullptr);
            if (shot.level) recordWithLevel();
            controller->setPhase(shot.phase);
            QQuickWindow* window = host->window();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            runEventsFor(450);
            EXPECT_FALSE(keepWindowPicture(window, QStringLiteral("voice-panel-%1-%2.png")
                                                       .arg(QString::fromLatin1(shot.name),
                                                            schemeName))
                             .isEmpty());
            if (transcriber->isRecording()) transcriber->cancelRecording();
            host->destroy();
            runEventsFor(30);
            controller->setCloudReviewModel(nullptr);
        }
    }
    const QStringList lines = warnings.take();
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
}

}  // namespace
