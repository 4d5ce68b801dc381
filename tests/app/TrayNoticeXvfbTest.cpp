// A line the program tells on its own, on a real X server with a window manager (openbox) and
// no tray: it is shown, in the interface language, and the window the user works in (an
// xterm in front) keeps the keyboard, so a Ctrl+V the line asks for reaches it. A screenshot
// of the line over the xterm is kept.

#include <QtApplicationEnvironment.h>

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Registered before the shared test support's environment, so its application is a widget
// application on the X server.
const ::testing::Environment* const kWidgetApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QApplication>("tray-notice-xvfb-test"));

}  // namespace

#include "AppTestSupport.h"

#include <TrayController.h>

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The window the window manager names active; 0 for none.
qint64 activeWindow() {
    bool isNumber = false;
    const qint64 id = run(QStringLiteral("xprop"), {QStringLiteral("-root"),
                                                   QStringLiteral("_NET_ACTIVE_WINDOW")})
                          .section(QLatin1Char('#'), 1)
                          .trimmed()
                          .toLongLong(&isNumber, 16);
    return isNumber ? id : -1;
}

// The visible window of the program's that shows `text`, whatever kind of window it is.
QWidget* windowShowing(const QString& text) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        QList<QLabel*> labels = window->findChildren<QLabel*>();
        if (auto* label = qobject_cast<QLabel*>(window)) labels << label;
        for (const QLabel* label : labels) {
            if (label->text() == text) return window;
        }
    }
    return nullptr;
}

class TrayNoticeXvfbTest : public AppEnvironmentTest {
protected:
    void TearDown() override {
        if (m_front.state() != QProcess::NotRunning) {
            m_front.kill();
            m_front.waitForFinished();
        }
    }

    QProcess m_front;
};

}  // namespace

TEST_F(TrayNoticeXvfbTest, ALineToldWithoutATrayLeavesTheKeyboardWithTheWindowInFront) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X server";
    const struct {
        const char* name;
        AppLanguage language;
        const char* line;
    } cases[] = {
        {"German", AppLanguage::german,
         "Nicht eingefügt – die Auswahl liegt in der Zwischenablage: Strg+V drücken."},
        {"English", AppLanguage::english,
         "Not pasted – the selection is on the clipboard: press Ctrl+V."},
    };
    build();
    TrayController tray(*env, windowSystem, nullptr, {});
    tray.show();
    ASSERT_FALSE(tray.usesTray());

    // The xterm comes to the front after the program's own window.
    m_front.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Vorne")});
    ASSERT_TRUE(m_front.waitForStarted());
    qint64 front = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            front = run(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), QStringLiteral("^Vorne$")})
                        .section(QLatin1Char('\n'), 0, 0)
                        .toLongLong();
            return front != 0 && activeWindow() == front;
        },
        10'000))
        << "the xterm did not come to the front";

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env->setAppLanguage(c.language);
        env->notifyPasteWithoutWindow();
        const QString line = QString::fromUtf8(c.line);
        QWidget* shown = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (shown = windowShowing(line)) != nullptr; }))
            << "the line is not shown";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        // Time for the window manager to give the new window the focus, as it would a framed
        // window it maps.
        QTest::qWait(500);
        EXPECT_EQ(activeWindow(), front) << "the xterm lost the keyboard";
        EXPECT_TRUE(QGuiApplication::screens().first()->availableGeometry().contains(
            shown->frameGeometry()));

        QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
        const QString path = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/tray-notice-%1.png")
                                 .arg(QString::fromLatin1(c.name).toLower());
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path));
        std::printf("artifact: %s\n", path.toUtf8().constData());
        shown->close();
    }
}
