// The built program as a user meets it, on a private desktop (with-desktop.sh: Xvfb, openbox,
// a tray host, a private D-Bus session with a keyring, fresh HOME and XDG folders): it starts,
// its icon is embedded in the tray, a copy made by another program reaches the history and
// `tavrin latest` prints it, the global hot key Ctrl+Alt+V toggles the panel, a second start
// hands over to the running program, and the tray menu opens (a screenshot is kept).
//
// Everything is driven from outside, as a user's tools would: xclip, xdotool and xwininfo.

#include <QtApplicationEnvironment.h>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

using namespace std::chrono_literals;

// A GUI application on the test's X server, only to take screenshots.
const ::testing::Environment* const kGuiApplication = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("tavrin-program-test"));

struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a tool to its end (at most `timeout`); a tool that hangs is killed and fails the test.
Finished run(const QString& program, const QStringList& arguments,
             std::chrono::milliseconds timeout = 10s) {
    QProcess process;
    process.start(program, arguments);
    Finished result;
    if (!process.waitForStarted() || !process.waitForFinished(int(timeout.count()))) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                      << " did not finish";
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Asks `condition` every 50 ms until it holds or `timeout` has passed.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return true;
}

// The ids of the visible windows whose title is exactly `title`.
QStringList visibleWindowsNamed(const QString& title) {
    const Finished found = run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"),
                                QLatin1Char('^') + QRegularExpression::escape(title) +
                                    QLatin1Char('$')});
    return found.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The window id at the start of the first line of xwininfo's `arguments` output that contains
// `marker`; empty when there is none.
QString windowIdOnLine(const QStringList& arguments, const QString& marker) {
    const Finished info = run(QStringLiteral("xwininfo"), arguments);
    for (const QString& line : info.out.split(QLatin1Char('\n'))) {
        if (line.contains(marker)) {
            return line.trimmed().section(QLatin1Char(' '), 0, 0);
        }
    }
    return {};
}

const QString kProgramClass = QStringLiteral("(\"tavrin\" \"Tavrin\")");

// The program's popups on screen: mapped override-redirect windows (not framed by the window
// manager) directly under the root. A withdrawn window also returns to the root, unmapped.
QStringList visiblePopupsOfTheProgram() {
    QStringList popups;
    const Finished children =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    for (const QString& line : children.out.split(QLatin1Char('\n'))) {
        if (!line.contains(kProgramClass)) {
            continue;
        }
        const QString id = line.trimmed().section(QLatin1Char(' '), 0, 0);
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).out;
        if (info.contains(QLatin1String("Map State: IsViewable")) &&
            info.contains(QLatin1String("Override Redirect State: yes"))) {
            popups << id;
        }
    }
    return popups;
}

class TavrinProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X server";
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"));
        // Fresh folders, so the program starts as on a first launch.
        ASSERT_FALSE(QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tavrin"))
                         .exists());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_program.setProcessEnvironment(environment);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    void TearDown() override {
        stop(m_clipboardOwner);
        stop(m_program);
    }

    static void stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning) {
            return;
        }
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }

    Finished tavrin(const QStringList& arguments) {
        return run(QStringLiteral(TAVRIN_PROGRAM), arguments);
    }

    // Puts `text` on the clipboard the way another program does; xclip stays the owner until
    // it is stopped.
    void copy(const QString& text) {
        stop(m_clipboardOwner);
        m_clipboardOwner.start(QStringLiteral("xclip"),
                               {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                QStringLiteral("-quiet")});
        ASSERT_TRUE(m_clipboardOwner.waitForStarted());
        m_clipboardOwner.write(text.toUtf8());
        m_clipboardOwner.closeWriteChannel();
    }

    void key(const QString& keys) {
        EXPECT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}).exitCode, 0);
    }

    QProcess m_program;
    QProcess m_clipboardOwner;
};

}  // namespace

TEST_F(TavrinProgramTest, RunsAsTrayApplicationAnsweringHotKeyAndCommands) {
    m_program.start(QStringLiteral(TAVRIN_PROGRAM), {});
    ASSERT_TRUE(m_program.waitForStarted());

    // The icon is embedded in the tray host's panel.
    QString trayPanel;
    ASSERT_TRUE(waitFor([&] {
        trayPanel = windowIdOnLine({QStringLiteral("-root"), QStringLiteral("-tree")},
                                   QStringLiteral("(\"panel\" \"trayer\")"));
        return !trayPanel.isEmpty() &&
               !windowIdOnLine({QStringLiteral("-tree"), QStringLiteral("-id"), trayPanel},
                               kProgramClass)
                    .isEmpty();
    })) << "the tray icon was not embedded";
    const QString trayIcon = windowIdOnLine(
        {QStringLiteral("-tree"), QStringLiteral("-id"), trayPanel}, kProgramClass);
    // A first launch opens the setup window.
    EXPECT_TRUE(waitFor([] { return !visibleWindowsNamed(QStringLiteral("Tavrin einrichten")).isEmpty(); }));

    {
        SCOPED_TRACE("a copy in another program reaches `tavrin latest`");
        const QString text = QStringLiteral("Treffen um 14 Uhr im Raum Säntis");
        copy(text);
        Finished latest;
        EXPECT_TRUE(waitFor([&] {
            latest = tavrin({QStringLiteral("latest")});
            return latest.out == text + QLatin1Char('\n');
        })) << "last answer: " << latest.exitCode << " " << latest.out.toStdString()
            << latest.err.toStdString();
        EXPECT_EQ(latest.exitCode, 0);
    }

    const QStringList before = visibleWindowsNamed(QStringLiteral("Tavrin"));
    QString panel;
    {
        SCOPED_TRACE("Ctrl+Alt+V toggles the panel");
        key(QStringLiteral("ctrl+alt+v"));
        ASSERT_TRUE(waitFor([&] {
            for (const QString& id : visibleWindowsNamed(QStringLiteral("Tavrin"))) {
                if (!before.contains(id)) {
                    panel = id;
                }
            }
            return !panel.isEmpty();
        })) << "the panel did not open";
        key(QStringLiteral("ctrl+alt+v"));
        EXPECT_TRUE(waitFor(
            [&] { return !visibleWindowsNamed(QStringLiteral("Tavrin")).contains(panel); }))
            << "the second press did not close the panel";
    }

    {
        SCOPED_TRACE("a second start hands over to the running program");
        const Finished second = tavrin({});
        EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
        EXPECT_TRUE(waitFor(
            [&] { return visibleWindowsNamed(QStringLiteral("Tavrin")).contains(panel); }))
            << "the running program did not show its panel";
        EXPECT_EQ(m_program.state(), QProcess::Running);
        EXPECT_EQ(tavrin({QStringLiteral("latest")}).exitCode, 0)
            << "the first program still answers";
        key(QStringLiteral("Escape"));
    }

    {
        SCOPED_TRACE("the tray menu opens from the icon");
        ASSERT_EQ(visiblePopupsOfTheProgram(), QStringList()) << "no menu before the click";
        EXPECT_EQ(run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--window"), trayIcon,
                       QStringLiteral("11"), QStringLiteral("11"), QStringLiteral("click"),
                       QStringLiteral("3")})
                      .exitCode,
                  0);
        QString menu;
        ASSERT_TRUE(waitFor([&] {
            const QStringList popups = visiblePopupsOfTheProgram();
            menu = popups.value(0);
            return popups.size() == 1;
        })) << "the tray menu did not open";
        const Finished geometry = run(QStringLiteral("xdotool"),
                                      {QStringLiteral("getwindowgeometry"),
                                       QStringLiteral("--shell"), menu});
        QRect menuArea;
        for (const QString& line : geometry.out.split(QLatin1Char('\n'))) {
            const int value = line.section(QLatin1Char('='), 1).toInt();
            if (line.startsWith(QLatin1String("X="))) menuArea.moveLeft(value);
            if (line.startsWith(QLatin1String("Y="))) menuArea.moveTop(value);
            if (line.startsWith(QLatin1String("WIDTH="))) menuArea.setWidth(value);
            if (line.startsWith(QLatin1String("HEIGHT="))) menuArea.setHeight(value);
        }
        EXPECT_GT(menuArea.height(), 100) << "a menu with its rows";
        QThread::msleep(200);  // let the menu paint before the screenshot
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect shotArea = menuArea.united(QRect(menuArea.right() - 40, 0, 41, 30))
                                   .adjusted(-16, 0, 16, 16)
                                   .intersected(screen->geometry());
        const QPixmap shot = screen->grabWindow(0, shotArea.x(), shotArea.y(), shotArea.width(),
                                                shotArea.height());
        QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
        const QString path = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/program-tray-menu.png");
        EXPECT_TRUE(shot.save(path));
        std::printf("artifact: %s\n", path.toUtf8().constData());
        key(QStringLiteral("Escape"));
    }

    EXPECT_EQ(m_program.state(), QProcess::Running) << "the program is still running";
}
