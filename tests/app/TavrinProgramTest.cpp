// The built program as a user meets it, on a private desktop (with-desktop.sh: Xvfb, openbox,
// a tray host, a private D-Bus session with a keyring, fresh HOME and XDG folders): it starts,
// its icon is embedded in the tray, the setup window comes on screen drawn, a copy made by
// another program reaches the history and `tavrin latest` prints it, the global hot key
// Ctrl+Alt+V toggles the panel, a second start hands over to the running program, the tray
// menu opens from a right and a left click (not from a middle one), and the panel has square,
// opaque corners without a compositing manager and rounded, see-through ones with one
// (xcompmgr, started and stopped while the panel is open). Screenshots are kept. "Tavrin neu
// starten" ends with exactly one program; a refused socket folder still allows only one; the
// command line's help, version and usage errors start nothing. SIGTERM stores the copies that
// wait for a database another program holds, as quitting does. In a Wayland session (a
// headless sway, with-sway.sh, the program on its XWayland) a copy is stored without a source
// application and a second start opens the panel; with QT_QPA_PLATFORM=wayland it runs there
// all the same, captures and says so. A row chosen with no X11 window to take the paste
// (nothing focused on X11, a native Wayland window in front) stays on the clipboard and in
// the history.
//
// Everything is driven from outside, as a user's tools would: xclip, xdotool and xwininfo.
// Each test has fresh XDG folders of its own.

#include <InstanceChannel.h>
#include <QtApplicationEnvironment.h>
#include <SqliteFaults.h>

#include <QDir>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <unistd.h>
#include <thread>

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
             std::chrono::milliseconds timeout = 10s,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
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

// Where xdotool says the window `id` is; empty when it cannot tell.
QRect windowGeometry(const QString& id) {
    const Finished geometry = run(QStringLiteral("xdotool"),
                                  {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    QRect area;
    for (const QString& line : geometry.out.split(QLatin1Char('\n'))) {
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (line.startsWith(QLatin1String("X="))) area.moveLeft(value);
        if (line.startsWith(QLatin1String("Y="))) area.moveTop(value);
        if (line.startsWith(QLatin1String("WIDTH="))) area.setWidth(value);
        if (line.startsWith(QLatin1String("HEIGHT="))) area.setHeight(value);
    }
    return area;
}

// What the screen shows of window `id` now, when it is mapped and lies wholly on the screen;
// a null image otherwise. The server is held while the window is looked at and the screen
// read, so that what is read is the window at the place that was found: asked one after
// another, a window shown a moment earlier where nobody sees it could count as mapped, and
// its place be the one it is about to be mapped at.
QImage windowOnScreen(const QString& id) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const auto window = static_cast<xcb_window_t>(id.toUInt());
    QScreen* screen = QGuiApplication::primaryScreen();
    xcb_grab_server(connection);
    QImage shown;
    const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection,
                                        xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
        &std::free);
    if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
        const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(
                connection,
                xcb_translate_coordinates(connection, window, geometry->root, 0, 0), nullptr),
            &std::free);
        const QRect area = origin ? QRect(origin->dst_x, origin->dst_y, geometry->width,
                                          geometry->height)
                                  : QRect();
        if (area.isValid() && screen->geometry().contains(area)) {
            shown = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                        .toImage();
        }
    }
    xcb_ungrab_server(connection);
    xcb_flush(connection);
    return shown;
}

// The ids of the windows titled `title` that are mapped and wholly on the screen, which leaves
// out a window drawn unseen at a corner by its warm-up.
QStringList windowsOnScreenNamed(const QString& title) {
    QStringList shown;
    for (const QString& id : visibleWindowsNamed(title)) {
        if (!windowOnScreen(id).isNull()) {
            shown << id;
        }
    }
    return shown;
}

// The ids of the windows titled `title` that are mapped and managed by the window manager, which
// leaves out a window mapped override-redirect by its warm-up.
QStringList managedWindowsNamed(const QString& title) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    QStringList managed;
    for (const QString& id : visibleWindowsNamed(title)) {
        const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(
                connection,
                xcb_get_window_attributes(connection, static_cast<xcb_window_t>(id.toUInt())),
                nullptr),
            &std::free);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            !attributes->override_redirect) {
            managed << id;
        }
    }
    return managed;
}

// What the screen shows in `area` now.
QImage screenshot(const QRect& area) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect shown = area.intersected(screen->geometry());
    return screen->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height()).toImage();
}

void keepArtifact(const QImage& image, const QString& fileName) {
    QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
    const QString path = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/") + fileName;
    EXPECT_TRUE(image.save(path));
    std::printf("artifact: %s\n", path.toUtf8().constData());
}

// The share of black pixels of `image`, on a grid of 4 px.
double blackShare(const QImage& image) {
    int black = 0;
    int all = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            ++all;
            black += qGray(image.pixel(x, y)) < 16 ? 1 : 0;
        }
    }
    return all == 0 ? 1.0 : double(black) / all;
}

// A plain window of one colour under every other window, so that what a window lets through
// shows as that colour.
class Backdrop : public QRasterWindow {
public:
    explicit Backdrop(QColor colour) : m_colour(colour) {
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                 Qt::WindowDoesNotAcceptFocus);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), m_colour); }

private:
    QColor m_colour;
};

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

// The clips stored in the database at `path`; -1 when it cannot be read.
int storedClipCount(const QString& path) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM clipItem", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return count;
}

// The source application stored with each clip of the database at `path`, oldest first; an
// empty string where none is stored.
QStringList storedSourceApplications(const QString& path) {
    sqlite3* db = nullptr;
    QStringList names;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT sourceAppName FROM clipItem ORDER BY id", -1,
                               &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* name =
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                names << (name ? QString::fromUtf8(name) : QString());
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return names;
}

// Whether process `pid` runs (a process that ended has no program file any more).
bool isRunning(pid_t pid) {
    return !QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().isEmpty();
}

// Whether another client holds Ctrl+Alt+V: a grab of it by this test's own connection is
// refused (and one that was not is let go at once).
bool panelKeyIsTaken() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr);
    xcb_keycode_t keycode = 0;
    if (mapping != nullptr) {
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int code = 0; code < count && keycode == 0; ++code) {
            if (symbols[code * mapping->keysyms_per_keycode] == 0x76) {  // XK_v
                keycode = xcb_keycode_t(setup->min_keycode + code);
            }
        }
        std::free(mapping);
    }
    bool taken = false;
    if (keycode != 0) {
        const quint16 modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_grab_key_checked(connection, 1, root, modifiers, keycode,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        taken = error != nullptr && error->error_code == 10;  // BadAccess
        std::free(error);
        if (!taken) {
            xcb_ungrab_key(connection, keycode, root, modifiers);
        }
    }
    xcb_disconnect(connection);
    return taken;
}

// The ids of the running programs (`tavrin` hands the tray application to tavrin-app beside it
// by exec, keeping its process id) whose XDG_RUNTIME_DIR is `runtimeDirectory`: the
// test's own, whatever else runs on the machine.
QList<pid_t> runningPrograms(const QString& runtimeDirectory) {
    const QString program = QFileInfo(QStringLiteral(TAVRIN_APP_PROGRAM)).canonicalFilePath();
    const QByteArray marker = "XDG_RUNTIME_DIR=" + QFile::encodeName(runtimeDirectory) + '\0';
    QList<pid_t> found;
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isProcess = false;
        const pid_t pid = entry.toInt(&isProcess);
        if (!isProcess ||
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget() != program) {
            continue;
        }
        QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
        if (environment.open(QIODevice::ReadOnly) &&
            ('\0' + environment.readAll()).contains('\0' + marker)) {
            found << pid;
        }
    }
    return found;
}

class TavrinProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X server";
        ASSERT_TRUE(m_folders.isValid());
        // Fresh folders, so the program starts as on a first launch.
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const QString root = m_folders.path();
        for (const auto& [variable, folder] :
             {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CONFIG_HOME", "config"},
              std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_RUNTIME_DIR", "runtime"}}) {
            const QString path = root + QLatin1Char('/') + QLatin1String(folder);
            ASSERT_TRUE(QDir().mkpath(path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            m_environment.insert(QLatin1String(variable), path);
        }
        m_program.setProcessEnvironment(m_environment);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    void TearDown() override {
        stop(m_clipboardOwner);
        stop(m_program);
        // What the test left running, such as a restarted program, which is no child of ours.
        for (const pid_t pid : runningPrograms(runtimeDirectory())) {
            ::kill(pid, SIGTERM);
            if (!waitFor([pid] { return !isRunning(pid); }, 5s)) {
                ::kill(pid, SIGKILL);
            }
        }
    }

    QString runtimeDirectory() const {
        return m_environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    }
    QString socketFolder() const {
        return runtimeDirectory() + QStringLiteral("/" TAVRIN_BUNDLE_ID);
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

    Finished tavrin(const QStringList& arguments, std::chrono::milliseconds timeout = 10s) {
        return run(QStringLiteral(TAVRIN_PROGRAM), arguments, timeout, m_environment);
    }

    // Starts the program and asks it "latest" every millisecond until it first answers, so
    // that what the caller does next follows that answer at once. False when it did not
    // answer within 20 s.
    bool startProgramUntilItAnswers() {
        InstanceChannel::Location location;
        location.runtimeDirectory = runtimeDirectory();
        location.uid = ::getuid();
        location.bundleIdentifier = QStringLiteral(TAVRIN_BUNDLE_ID);
        const QString socket = InstanceChannel::socketPath(location);
        m_program.start(QStringLiteral(TAVRIN_PROGRAM), {});
        if (!m_program.waitForStarted()) return false;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            try {
                InstanceChannel::request(socket,
                                         {{QStringLiteral("command"), QStringLiteral("latest")}});
                return true;
            } catch (const InstanceChannel::Error&) {
                std::this_thread::sleep_for(1ms);
            }
        }
        return false;
    }

    // Starts the program and waits until its setup window (shown on a first start) is shown by
    // the window manager; gives that window's id. Its warm-up maps it unmanaged and unseen at a
    // corner first, for up to seconds on a busy machine: a test going on from that moment would
    // meet the window coming on screen later and taking the keyboard from what the test had put
    // in front. (It need not lie wholly on the screen: it is taller than sway's 720 pixels.)
    QString startProgram() {
        m_program.start(QStringLiteral(TAVRIN_PROGRAM), {});
        if (!m_program.waitForStarted()) {
            ADD_FAILURE() << "the program did not start";
            return {};
        }
        QString setup;
        if (!waitFor([&] {
                setup = managedWindowsNamed(QStringLiteral("Tavrin einrichten")).value(0);
                return !setup.isEmpty();
            })) {
            ADD_FAILURE() << "the setup window did not open";
        }
        return setup;
    }

    // The database the program says it opened (its first line on stdout); empty when it did
    // not say so within 10 s. Needs the program's standard output on a channel of its own.
    QString databasePath() {
        QString path;
        waitFor([&] {
            const QString out = QString::fromUtf8(m_program.readAllStandardOutput());
            const qsizetype at = out.indexOf(QLatin1String("Tavrin: Datenbank: "));
            if (at >= 0) {
                path = out.mid(at + 19).section(QLatin1Char('\n'), 0, 0);
            }
            return !path.isEmpty();
        });
        return path;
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

    // Types `keys` with xdotool, which waits `delayMilliseconds` between the key events of a
    // chord (12 ms is its own default), so the chord's last key stays down about that long.
    void key(const QString& keys, int delayMilliseconds = 12) {
        EXPECT_EQ(run(QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QStringLiteral("--delay"),
                       QString::number(delayMilliseconds), keys})
                      .exitCode,
                  0);
    }

    // The id of the program's icon window in the tray host's panel; empty while there is none.
    static QString embeddedTrayIcon() {
        const QString trayPanel =
            windowIdOnLine({QStringLiteral("-root"), QStringLiteral("-tree")},
                           QStringLiteral("(\"panel\" \"trayer\")"));
        if (trayPanel.isEmpty()) return {};
        return windowIdOnLine({QStringLiteral("-tree"), QStringLiteral("-id"), trayPanel},
                              kProgramClass);
    }

    // Presses the hot key and gives the id of the panel that came on screen; empty when none
    // came. Windows of the program that were on screen before do not count, nor does the
    // panel's warm-up, which maps it for a moment where nobody sees it.
    QString openPanelWithHotKey() {
        const QStringList before = windowsOnScreenNamed(QStringLiteral("Tavrin"));
        key(QStringLiteral("ctrl+alt+v"));
        return panelShownSince(before);
    }

    // The id of a panel that came on screen that is not among `before`; empty when none came
    // within 10 s.
    static QString panelShownSince(const QStringList& before) {
        QString panel;
        waitFor([&] {
            for (const QString& id : windowsOnScreenNamed(QStringLiteral("Tavrin"))) {
                if (!before.contains(id)) {
                    panel = id;
                }
            }
            return !panel.isEmpty();
        });
        return panel;
    }

    // Writes the settings file the program reads at its start, with the one setting `key` on.
    void turnOnSetting(const char* key) {
        const QString folder =
            m_environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Tavrin");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/settings.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(R"({"version": 1, "values": {")") + key +
                   R"(": {"type": "bool", "value": true}}})");
    }
    void turnOnDeleteAfterPaste() { turnOnSetting("deleteAfterPaste"); }

    // The X11 window the window manager names active; 0 for none, -1 when it cannot tell.
    static qint64 activeX11Window() {
        const Finished property = run(QStringLiteral("xprop"),
                                      {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
        bool isNumber = false;
        const qint64 id =
            property.out.section(QLatin1Char('#'), 1).trimmed().toLongLong(&isNumber, 16);
        return isNumber ? id : -1;
    }

    // Copies `older`, then `newer` (left on the clipboard), each once the one before is stored.
    void storeTwoCopies(const QString& older, const QString& newer, const QString& database) {
        copy(older);
        ASSERT_TRUE(waitFor([&] { return storedClipCount(database) == 1; }));
        copy(newer);
        ASSERT_TRUE(waitFor([&] { return storedClipCount(database) == 2; }));
    }
    // For a failure message: each window titled `title`, with its map state, whether it is
    // override-redirect, and its place.
    static QString windowsNamedAsTheServerSeesThem(const QString& title) {
        QString described;
        const Finished found = run(QStringLiteral("xdotool"),
                                   {QStringLiteral("search"), QStringLiteral("--name"),
                                    QLatin1Char('^') + QRegularExpression::escape(title) +
                                        QLatin1Char('$')});
        for (const QString& id : found.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            described += id + QLatin1Char(':');
            const Finished info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
            for (const QString& line : info.out.split(QLatin1Char('\n'))) {
                if (line.contains(QLatin1String("Map State")) ||
                    line.contains(QLatin1String("Override Redirect")) ||
                    line.contains(QLatin1String("-geometry"))) {
                    described += QLatin1Char(' ') + line.trimmed();
                }
            }
            described += QLatin1Char('\n');
        }
        return described;
    }

    // Opens the panel as a desktop's key binding does (a second start), chooses its second row
    // (↓ ↩) and waits until the panel is gone and 2 s more: well past the moment an earlier
    // clipboard would come back and a pasted clip be deleted.
    // The panel is the window of the program's that takes the focus (none had it before; the
    // program's other windows may come and go meanwhile).
    void openThePanelAndChooseTheSecondRow() {
        ASSERT_EQ(activeX11Window(), 0);
        const Finished second = tavrin({});
        ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
        QString panel;
        ASSERT_TRUE(waitFor([&] {
            panel = QString::number(activeX11Window());
            return windowsOnScreenNamed(QStringLiteral("Tavrin")).contains(panel);
        })) << "the panel did not open; active: " << panel.toStdString() << "\n"
            << windowsNamedAsTheServerSeesThem(QStringLiteral("Tavrin")).toStdString();
        key(QStringLiteral("Down"));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(waitFor(
            [&] { return !visibleWindowsNamed(QStringLiteral("Tavrin")).contains(panel); }))
            << "the panel did not close";
        QThread::msleep(2000);
    }

    QTemporaryDir m_folders;
    QProcessEnvironment m_environment;
    QProcess m_program;
    QProcess m_clipboardOwner;
};

}  // namespace

TEST_F(TavrinProgramTest, RunsAsTrayApplicationAnsweringHotKeyAndCommands) {
    m_program.start(QStringLiteral(TAVRIN_PROGRAM), {});
    ASSERT_TRUE(m_program.waitForStarted());

    // The icon is embedded in the tray host's panel.
    QString trayIcon;
    ASSERT_TRUE(waitFor([&] { return !(trayIcon = embeddedTrayIcon()).isEmpty(); }))
        << "the tray icon was not embedded";
    {
        SCOPED_TRACE("a first launch opens the setup window, drawn from its first sight on");
        QImage firstSight;
        ASSERT_TRUE(waitFor([&] {
            for (const QString& id : visibleWindowsNamed(QStringLiteral("Tavrin einrichten"))) {
                firstSight = windowOnScreen(id);
                if (!firstSight.isNull()) {
                    return true;
                }
            }
            return false;
        })) << "the setup window did not come on screen";
        keepArtifact(firstSight, QStringLiteral("program-setup-first-sight.png"));
        EXPECT_LT(blackShare(firstSight), 0.2) << "its content area is still black";
    }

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

    QString panel;
    {
        SCOPED_TRACE("Ctrl+Alt+V toggles the panel");
        panel = openPanelWithHotKey();
        ASSERT_FALSE(panel.isEmpty()) << "the panel did not open";
        key(QStringLiteral("ctrl+alt+v"));
        EXPECT_TRUE(waitFor(
            [&] { return !visibleWindowsNamed(QStringLiteral("Tavrin")).contains(panel); }))
            << "the second press did not close the panel";
    }

    {
        SCOPED_TRACE("a press held as long as a person holds a key closes the panel too");
        panel = openPanelWithHotKey();
        ASSERT_FALSE(panel.isEmpty()) << "the panel did not open";
        // V stays down longer than Qt waits for the keyboard focus to come back, which the
        // key's grab took from the panel.
        key(QStringLiteral("ctrl+alt+v"), 400);
        // The next press shows what the held one left: it opens a closed panel and closes an
        // open one.
        key(QStringLiteral("ctrl+alt+v"));
        EXPECT_TRUE(waitFor(
            [&] { return windowsOnScreenNamed(QStringLiteral("Tavrin")).contains(panel); }))
            << "the held press left the panel open, so the next press closed it";
        key(QStringLiteral("ctrl+alt+v"));
        EXPECT_TRUE(waitFor(
            [&] { return !visibleWindowsNamed(QStringLiteral("Tavrin")).contains(panel); }))
            << "the press after did not close the panel";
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
        const QRect menuArea = windowGeometry(menu);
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
        ASSERT_TRUE(waitFor([] { return visiblePopupsOfTheProgram().isEmpty(); }));
    }

    {
        SCOPED_TRACE("a left click opens the same menu, a middle click nothing");
        struct Case {
            const char* button;
            bool opens;
        } cases[] = {{"2", false}, {"1", true}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.button);
            EXPECT_EQ(run(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QStringLiteral("--window"), trayIcon,
                           QStringLiteral("11"), QStringLiteral("11"), QStringLiteral("click"),
                           QString::fromLatin1(c.button)})
                          .exitCode,
                      0);
            // A menu that does not open is given the time one that opens takes.
            const bool opened = waitFor([] { return visiblePopupsOfTheProgram().size() == 1; },
                                        c.opens ? 10s : 1500ms);
            EXPECT_EQ(opened, c.opens);
            if (opened) {
                EXPECT_GT(windowGeometry(visiblePopupsOfTheProgram().value(0)).height(), 100)
                    << "the whole menu, with its rows";
                key(QStringLiteral("Escape"));
                ASSERT_TRUE(waitFor([] { return visiblePopupsOfTheProgram().isEmpty(); }));
            }
        }
    }

    {
        SCOPED_TRACE("the panel's corners with and without a compositing manager");
        // Blue beneath everything: a see-through corner shows blue, one the X server fills
        // for want of a compositor shows black.
        const QColor blue(0x30, 0x70, 0xC0);
        Backdrop backdrop(blue);
        backdrop.show();
        ASSERT_TRUE(waitFor([&] { return backdrop.isExposed(); }));
        const QStringList others = visibleWindowsNamed(QStringLiteral("Tavrin"));
        key(QStringLiteral("ctrl+alt+v"));
        QString panelId;
        ASSERT_TRUE(waitFor([&] {
            for (const QString& id : visibleWindowsNamed(QStringLiteral("Tavrin"))) {
                if (!others.contains(id)) panelId = id;
            }
            return !panelId.isEmpty();
        })) << "the panel did not open";
        const QRect panelArea = windowGeometry(panelId);
        ASSERT_TRUE(panelArea.isValid());
        const QPoint corner = panelArea.topLeft() + QPoint(1, 1);
        auto cornerColour = [&] { return screenshot(QRect(corner, QSize(1, 1))).pixelColor(0, 0); };
        auto isLight = [](const QColor& colour) { return colour.lightness() > 180; };
        // The pointer over the first row, so its action capsule shows in the pictures.
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(panelArea.left() + 150),
             QString::number(panelArea.top() + 90)});

        EXPECT_TRUE(waitFor([&] { return isLight(cornerColour()); }, 3s))
            << "without a compositor the corner is the panel's own, not "
            << cornerColour().name().toStdString();
        keepArtifact(screenshot(panelArea.adjusted(-20, -20, 20, 20)),
                     QStringLiteral("program-panel-without-compositor.png"));

        QProcess compositor;
        compositor.setProcessChannelMode(QProcess::ForwardedChannels);
        compositor.start(QStringLiteral("xcompmgr"), {});
        ASSERT_TRUE(compositor.waitForStarted());
        EXPECT_TRUE(waitFor([&] { return cornerColour() == blue; }))
            << "with a compositor the corner is see-through, not "
            << cornerColour().name().toStdString();
        keepArtifact(screenshot(panelArea.adjusted(-20, -20, 20, 20)),
                     QStringLiteral("program-panel-with-compositor.png"));

        stop(compositor);
        EXPECT_TRUE(waitFor([&] { return isLight(cornerColour()); }))
            << "the compositor stopped, the corner is the panel's again, not "
            << cornerColour().name().toStdString();
        key(QStringLiteral("Escape"));
        EXPECT_TRUE(waitFor(
            [&] { return !visibleWindowsNamed(QStringLiteral("Tavrin")).contains(panelId); }));
    }

    EXPECT_EQ(m_program.state(), QProcess::Running) << "the program is still running";
}

// SIGTERM (a logout, `systemctl --user stop`, `kill`) ends the program as "Tavrin beenden"
// does: copies that wait in memory while another program holds the database are stored before
// it ends, also when the signal comes the moment the database is free again.
// Regression: the commands were answered before the hot keys were grabbed, so Ctrl+Alt+V
// pressed as soon as the program first answered (`tavrin latest` in a login script, then the
// user) went to the window in front and the panel never came.
TEST_F(TavrinProgramTest, ThePanelKeyIsTheProgramsFromItsFirstAnswerOn) {
    // A later start, without the setup window, which would take the keyboard from the panel.
    turnOnSetting("didShowOnboarding");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(startProgramUntilItAnswers()) << "the program did not answer";
    EXPECT_TRUE(panelKeyIsTaken()) << "Ctrl+Alt+V was not grabbed when the program answered";
    EXPECT_FALSE(openPanelWithHotKey().isEmpty()) << "the panel did not open";
    key(QStringLiteral("Escape"));
    // The tray comes after the panel there.
    EXPECT_TRUE(waitFor([] { return !embeddedTrayIcon().isEmpty(); }))
        << "the tray icon was not embedded";
}

// At a later start the tray is made after the panel a key pressed at the first answer opened,
// once that panel has drawn: also when the panel is closed again before it could draw.
TEST_F(TavrinProgramTest, TheTrayComesAfterAPanelOpenedAndClosedAtTheFirstAnswer) {
    turnOnSetting("didShowOnboarding");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(startProgramUntilItAnswers()) << "the program did not answer";
    // Opened and closed by the key pressed twice in quick succession. Not within one
    // millisecond: a release and a press of the key with one time stamp are how a server
    // without detectable auto-repeat repeats a held key, and count as holding it.
    EXPECT_EQ(run(QStringLiteral("xdotool"),
                  {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("12"),
                   QStringLiteral("ctrl+alt+v"), QStringLiteral("ctrl+alt+v")})
                  .exitCode,
              0);
    EXPECT_TRUE(waitFor([] { return !embeddedTrayIcon().isEmpty(); }))
        << "the tray icon was not embedded";
    EXPECT_TRUE(waitFor([] { return windowsOnScreenNamed(QStringLiteral("Tavrin")).isEmpty(); }))
        << "the panel stayed open";
}

// Regression: on a first start, a panel opened as soon as the program answered was closed again
// a moment later, when the setup window came on screen and took the keyboard from it, also when
// it had been put on screen moments before the panel opened. The setup window now comes once
// the panel has closed.
TEST_F(TavrinProgramTest, APanelOpenedRightAfterTheFirstStartStaysOpenUntilTheUserClosesIt) {
    ASSERT_TRUE(startProgramUntilItAnswers()) << "the program did not answer";
    const QString panel = openPanelWithHotKey();
    ASSERT_FALSE(panel.isEmpty()) << "the panel did not open";
    // The setup window is drawn unseen within a second of the start and came on screen then.
    EXPECT_FALSE(waitFor(
        [&] { return !windowsOnScreenNamed(QStringLiteral("Tavrin")).contains(panel); }, 3s))
        << "the panel closed by itself";
    // The setup window may have come on screen before the key was let go (the panel opens on
    // the release); it never takes the keyboard from the panel.
    EXPECT_EQ(QString::number(activeX11Window()), panel)
        << "the setup window took the keyboard from the open panel";
    keepArtifact(screenshot(QGuiApplication::primaryScreen()->geometry()),
                 QStringLiteral("first-start-panel-open.png"));

    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([] {
        return !windowsOnScreenNamed(QStringLiteral("Tavrin einrichten")).isEmpty();
    })) << "the setup window did not come once the panel closed";
}

TEST_F(TavrinProgramTest, SigtermStoresTheCopiesWaitingInMemory) {
    m_program.setProcessChannelMode(QProcess::SeparateChannels);
    ASSERT_FALSE(startProgram().isEmpty());
    const QString databasePath = this->databasePath();
    ASSERT_FALSE(databasePath.isEmpty());

    // A backup tool reads the database while three programs copy and quit.
    ForeignReader reader(databasePath);
    reader.begin();
    const QStringList copies = {QStringLiteral("erste Kopie"), QStringLiteral("zweite Kopie"),
                                QStringLiteral("dritte Kopie")};
    for (const QString& text : copies) {
        // xclip serves the text once, to the program's read, and ends.
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-l"),
                     QStringLiteral("1"), QStringLiteral("-quiet")});
        ASSERT_TRUE(xclip.waitForStarted());
        xclip.write(text.toUtf8());
        xclip.closeWriteChannel();
        ASSERT_TRUE(xclip.waitForFinished(10000)) << "the program did not read " << text.toStdString();
    }
    // The program says so once its tries have failed for a while.
    QByteArray diagnostics;
    ASSERT_TRUE(waitFor(
        [&] {
            diagnostics += m_program.readAllStandardError();
            return diagnostics.contains("Kopie(n) warten");
        },
        20s));
    EXPECT_TRUE(diagnostics.contains("Verlauf kann nicht gespeichert werden, 3 Kopie(n) warten"))
        << diagnostics.toStdString();

    // The reader ends, and the signal follows at once, long before the next try is due.
    reader.end();
    ::kill(pid_t(m_program.processId()), SIGTERM);
    ASSERT_TRUE(m_program.waitForFinished(10000));
    diagnostics += m_program.readAllStandardError();
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << diagnostics.toStdString();
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_EQ(storedClipCount(databasePath), 3) << diagnostics.toStdString();
}

// Recording and masking personal data load their libraries on first use: a program that has
// captured a copy and shown its panel maps neither Qt Multimedia nor libphonenumber and the
// Protocol Buffers it brings.
TEST_F(TavrinProgramTest, MapsNoMicrophoneOrPhoneNumberLibraryBeforeTheirFirstUse) {
    ASSERT_FALSE(startProgram().isEmpty());
    const QString text = QStringLiteral("Ruf mich an: 044 668 18 00");
    copy(text);
    ASSERT_TRUE(waitFor([&] { return tavrin({QStringLiteral("latest")}).out == text + '\n'; }));
    ASSERT_FALSE(openPanelWithHotKey().isEmpty()) << "the panel did not open";

    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_program.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char* library : {"/libQt6Multimedia.so", "/libpulse.so", "/libphonenumber.so",
                                "/libprotobuf.so"}) {
        EXPECT_FALSE(mapped.contains(library)) << library;
    }
    key(QStringLiteral("Escape"));
}

// How long the restart's first program is held stopped while it ends.
constexpr std::chrono::seconds kSlowEnding{8};

TEST_F(TavrinProgramTest, RestartEndsWithExactlyOneRunningProgram) {
    // The successor inherits the output channels; they must outlive the first program.
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    const QString setup = startProgram();
    ASSERT_FALSE(setup.isEmpty());
    const QString text = QStringLiteral("vor dem Neustart kopiert");
    copy(text);
    ASSERT_TRUE(waitFor([&] { return tavrin({QStringLiteral("latest")}).out == text + '\n'; }))
        << "the first program does not answer";
    const pid_t first = static_cast<pid_t>(m_program.processId());

    // "Tavrin neu starten" is the first button of the setup window's focus chain.
    ASSERT_EQ(run(QStringLiteral("xdotool"),
                  {QStringLiteral("windowactivate"), QStringLiteral("--sync"), setup})
                  .exitCode,
              0);
    key(QStringLiteral("Tab"));
    QThread::msleep(200);
    QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR));
    const QString shotPath = QStringLiteral(TAVRIN_TEST_ARTIFACT_DIR "/program-restart-focus.png");
    QGuiApplication::primaryScreen()->grabWindow(0).save(shotPath);
    std::printf("artifact: %s\n", shotPath.toUtf8().constData());
    key(QStringLiteral("space"));

    // The first program starts its successor, then ends. Held stopped for seconds once the
    // successor runs, it stands for an ending that a busy machine makes slow: the successor
    // waits for it, however long, instead of giving up and leaving no program running.
    QList<pid_t> programs;
    ASSERT_TRUE(waitFor([&] {
        programs = runningPrograms(runtimeDirectory());
        return std::any_of(programs.cbegin(), programs.cend(),
                           [first](pid_t pid) { return pid != first; });
    })) << "no successor started";
    ::kill(first, SIGSTOP);
    std::this_thread::sleep_for(kSlowEnding);
    ::kill(first, SIGCONT);

    EXPECT_TRUE(m_program.waitForFinished(5000)) << "the first program did not end";
    EXPECT_EQ(m_program.exitCode(), 0);
    const auto ended = std::chrono::steady_clock::now();
    Finished latest;
    EXPECT_TRUE(waitFor(
        [&] {
            programs = runningPrograms(runtimeDirectory());
            if (programs.size() != 1 || programs.first() == first) {
                return false;
            }
            latest = tavrin({QStringLiteral("latest")}, 2s);
            return latest.exitCode == 0 && latest.out == text + '\n';
        },
        5s))
        << "programs: " << programs.size() << ", last answer: " << latest.exitCode << " "
        << latest.err.toStdString();
    std::printf("the restarted program answered %lld ms after the first one ended\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - ended)
                                           .count()));
    QThread::msleep(1000);
    const QList<pid_t> later = runningPrograms(runtimeDirectory());
    EXPECT_EQ(later.size(), 1) << "exactly one program runs";
    EXPECT_FALSE(later.contains(first));
}

// Regression: with no window focused, ↩ in the panel sent Ctrl+V to nothing, put the old
// clipboard back a second later and deleted the chosen clip from the history.
TEST_F(TavrinProgramTest, ARowChosenWithNoWindowFocusedStaysOnTheClipboardAndInTheHistory) {
    turnOnDeleteAfterPaste();
    m_program.setProcessChannelMode(QProcess::SeparateChannels);
    const QString setup = startProgram();
    ASSERT_FALSE(setup.isEmpty());
    const QString database = databasePath();
    ASSERT_FALSE(database.isEmpty());
    const QString chosen = QStringLiteral("Rechnung Nr. 4711 – bitte bis Freitag");
    storeTwoCopies(chosen, QStringLiteral("Treffen um 14 Uhr"), database);
    // The setup window, the one window, set aside: nothing has the focus.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), setup});
    ASSERT_TRUE(waitFor([] { return activeX11Window() == 0; })) << activeX11Window();

    openThePanelAndChooseTheSecondRow();

    const Finished clipboard = run(QStringLiteral("xclip"), {QStringLiteral("-selection"),
                                                             QStringLiteral("clipboard"),
                                                             QStringLiteral("-o")});
    EXPECT_EQ(clipboard.out, chosen);
    EXPECT_EQ(storedClipCount(database), 2) << "the chosen clip was deleted";
}

// The socket folder is a link (refused): the program runs without its socket, says so once,
// and a second start still finds it by its lock instead of running beside it.
TEST_F(TavrinProgramTest, ARefusedSocketFolderStillAllowsOnlyOneProgram) {
    const QString elsewhere = m_folders.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, socketFolder()));
    m_program.setProcessChannelMode(QProcess::SeparateChannels);
    ASSERT_FALSE(startProgram().isEmpty());

    const Finished second = tavrin({});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("Tavrin läuft bereits."))) << second.err.toStdString();
    EXPECT_EQ(runningPrograms(runtimeDirectory()).size(), 1) << "no second program";
    EXPECT_EQ(m_program.state(), QProcess::Running);
    const QString said = QString::fromUtf8(m_program.readAllStandardError());
    EXPECT_EQ(said.count(QStringLiteral("keinen sicheren Ordner")), 1) << said.toStdString();
    EXPECT_TRUE(QFileInfo(socketFolder()).isSymLink()) << "the link is left as it was";
}

TEST_F(TavrinProgramTest, HelpVersionAndUsageErrorsStartNothing) {
    struct Case {
        QStringList arguments;
        int exitCode;
        QString out;  // what stdout starts with
        QString err;  // what stderr contains
    };
    const QString usage = QStringLiteral("Aufruf:\n  tavrin\n");
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, usage, {}},
        {{QStringLiteral("-h")}, 0, usage, {}},
        {{QStringLiteral("--version")}, 0, QStringLiteral("Tavrin " TAVRIN_VERSION_TEXT "\n"), {}},
        {{QStringLiteral("--bogus")}, 2, {}, QStringLiteral("Unbekanntes Argument: --bogus\nAufruf:")},
        {{QStringLiteral("bogus")}, 2, {}, QStringLiteral("Unbekanntes Argument: bogus\nAufruf:")},
        {{QStringLiteral("latest"), QStringLiteral("now")}, 2, {}, usage},
        {{QStringLiteral("search")}, 2, {}, usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Finished finished = tavrin(c.arguments, 5s);
        EXPECT_EQ(finished.exitCode, c.exitCode);
        if (c.out.isEmpty()) {
            EXPECT_EQ(finished.out, QString());
        } else {
            EXPECT_TRUE(finished.out.startsWith(c.out)) << finished.out.toStdString();
        }
        if (c.err.isEmpty()) {
            EXPECT_EQ(finished.err, QString());
        } else {
            EXPECT_TRUE(finished.err.contains(c.err)) << finished.err.toStdString();
        }
    }
    EXPECT_EQ(runningPrograms(runtimeDirectory()), QList<pid_t>()) << "no program was started";
    EXPECT_EQ(visibleWindowsNamed(QStringLiteral("Tavrin einrichten")), QStringList());
}

// The same program in a Wayland session (with-sway.sh: a headless sway; the program and the
// test's tools on its XWayland, WAYLAND_DISPLAY set as a Wayland desktop sets it for its
// programs). Skipped on a plain X server.
class TavrinProgramWaylandTest : public TavrinProgramTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            GTEST_SKIP() << "needs a Wayland session: runs under with-sway.sh";
        }
        TavrinProgramTest::SetUp();
        // Started as the desktop starts it: Qt chooses its platform, and with its Wayland
        // plugin installed it would choose Wayland.
        m_environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_program.setProcessEnvironment(m_environment);
    }

    // The app_id of the native Wayland window sway gives the keyboard; empty for none or an
    // X11 window.
    static QString focusedWaylandApplication() {
        const Finished tree =
            run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
        std::function<QString(const QJsonObject&)> focused = [&](const QJsonObject& node) {
            if (node.value(QStringLiteral("focused")).toBool()) {
                return node.value(QStringLiteral("app_id")).toString();
            }
            for (const char* children : {"nodes", "floating_nodes"}) {
                for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
                    const QString found = focused(child.toObject());
                    if (!found.isEmpty()) return found;
                }
            }
            return QString();
        };
        return focused(QJsonDocument::fromJson(tree.out.toUtf8()).object());
    }
};

TEST_F(TavrinProgramWaylandTest, NamesNoSourceOfACopyAndASecondStartOpensThePanel) {
    m_program.setProcessChannelMode(QProcess::SeparateChannels);
    ASSERT_FALSE(startProgram().isEmpty());
    const QString database = databasePath();
    ASSERT_FALSE(database.isEmpty());

    {
        SCOPED_TRACE("a copy made while an X11 program is in front is stored without a source");
        // XWayland shows only X11 windows as the front one: with a native window in front it
        // would look the same, so the front window says nothing about where a copy came from.
        QProcess front;
        front.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Vorne")});
        ASSERT_TRUE(front.waitForStarted());
        ASSERT_TRUE(waitFor([] { return !visibleWindowsNamed(QStringLiteral("Vorne")).isEmpty(); }));
        copy(QStringLiteral("Treffen um 14 Uhr im Raum Säntis"));
        ASSERT_TRUE(waitFor([&] { return storedClipCount(database) == 1; }))
            << "the copy was not stored";
        EXPECT_EQ(storedSourceApplications(database), QStringList{QString()});
        stop(front);
    }

    {
        SCOPED_TRACE("a second start, what a desktop's key binding runs, opens the panel");
        const QStringList before = windowsOnScreenNamed(QStringLiteral("Tavrin"));
        const Finished second = tavrin({});
        EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
        EXPECT_FALSE(panelShownSince(before).isEmpty()) << "the panel did not open";
    }
}

// Users of Wayland desktops often set QT_QPA_PLATFORM=wayland for all their programs; as a
// Wayland client the program would capture no copy. It runs on XWayland all the same and says
// so in one line.
TEST_F(TavrinProgramWaylandTest, RunsOnXWaylandWhereTheEnvironmentNamesWayland) {
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    m_program.setProcessEnvironment(m_environment);
    m_program.setProcessChannelMode(QProcess::SeparateChannels);
    ASSERT_FALSE(startProgram().isEmpty()) << "no setup window on XWayland";
    const QString database = databasePath();
    ASSERT_FALSE(database.isEmpty());

    copy(QStringLiteral("Abfahrt 7:42 ab Gleis 3"));
    EXPECT_TRUE(waitFor([&] { return storedClipCount(database) == 1; }))
        << "the copy was not stored";
    const Finished latest = tavrin({QStringLiteral("latest")});
    EXPECT_EQ(latest.out.trimmed(), QStringLiteral("Abfahrt 7:42 ab Gleis 3"));

    const QString err = QString::fromUtf8(m_program.readAllStandardError());
    EXPECT_EQ(err.count(QStringLiteral("Tavrin: QT_QPA_PLATFORM=wayland ")), 1) << err.toStdString();
}

// Regression: with a native Wayland window in front, ↩ in the panel sent Ctrl+V through XTest to
// no window, put the old clipboard back a second later and deleted the chosen clip. The line
// that says so, told with neither a tray nor a notification service, took the keyboard from
// that window, so the Ctrl+V it asks for went to the line's own window. And the panel, opened
// less than Qt's 100 ms after the setup window lost the keyboard to foot, closed again at once:
// Qt's late report of that loss reached it after Qt had activated it on its own request.
TEST_F(TavrinProgramWaylandTest, ARowChosenWithANativeWindowInFrontStaysOnTheClipboard) {
    turnOnDeleteAfterPaste();
    m_program.setProcessChannelMode(QProcess::SeparateChannels);
    const QString setup = startProgram();
    ASSERT_FALSE(setup.isEmpty());
    // sway gives a window the keyboard once it has drawn it, a moment after the X server maps
    // it: foot comes after that, not before.
    ASSERT_TRUE(waitFor([&] { return QString::number(activeX11Window()) == setup; }))
        << "the setup window did not get the keyboard";
    const QString database = databasePath();
    ASSERT_FALSE(database.isEmpty());
    const QString chosen = QStringLiteral("Rechnung Nr. 4711 – bitte bis Freitag");
    storeTwoCopies(chosen, QStringLiteral("Treffen um 14 Uhr"), database);

    // foot, a terminal that speaks only Wayland, comes to the front: XWayland names no window.
    QProcess front;
    front.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    front.start(QStringLiteral("foot"),
                {QStringLiteral("--title"), QStringLiteral("Vorne"), QStringLiteral("sleep"),
                 QStringLiteral("60")});
    ASSERT_TRUE(front.waitForStarted());
    ASSERT_TRUE(waitFor([] {
        const Finished tree = run(QStringLiteral("swaymsg"),
                                  {QStringLiteral("-t"), QStringLiteral("get_tree")});
        return tree.out.contains(QLatin1String("\"app_id\": \"foot\"")) &&
               activeX11Window() == 0;
    })) << "foot did not come to the front";

    openThePanelAndChooseTheSecondRow();

    const Finished clipboard =
        run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
    EXPECT_EQ(clipboard.out, chosen) << clipboard.err.toStdString();
    EXPECT_EQ(storedClipCount(database), 2) << "the chosen clip was deleted";
    EXPECT_FALSE(visiblePopupsOfTheProgram().isEmpty()) << "no line tells to press Ctrl+V";
    EXPECT_EQ(activeX11Window(), 0) << "a window of the program took the keyboard";
    EXPECT_EQ(focusedWaylandApplication(), QStringLiteral("foot"));
    stop(front);
}
