// The first panel right after start, in the real program with a history of 100,000 clips on a
// private desktop (X server, window manager, tray host, keyring; tests/scripts/with-desktop.sh,
// which this program starts itself in when TAVRIN_BENCH_DESKTOP is not set).
//
// Each start: `tavrin-app` is started and asked "latest" on its instance channel every 2 ms;
// as soon as it answers, the panel's hot key (Ctrl+Alt+V) is pressed and let go through XTest,
// as a user pressing it in a login script's wake would. Timed as another X client sees it, from
// the key press until the panel window's MapNotify and its first drawing (the first DAMAGE
// report on it); the panel is then closed with the same key. Some seconds later, once the
// start-up work is done, the key is pressed a few times more: the later shows, for comparison.
// The first start after the history was made fills the program's caches and is not counted.
//
// Plain output, no Google Benchmark: every figure is a whole process.
//
// Usage: bench_first_panel [--clips N] [--starts N] [--later-after S] [--delay MS]
//   (defaults: 100,000 clips, 5 starts, later presses 15 s after start, the first press 0 ms
//   after the first answer)
// With TAVRIN_BENCH_PROGRAMS set to a folder, the tavrin-app found there is measured instead of
// this build's; with TAVRIN_BENCH_COMPARE set to another folder, the starts alternate between
// the two programs (A B A B ...) on the same history, and each gets its own figures.
#include "BenchFigures.h"
#include "BenchHistory.h"
#include "BenchProgram.h"
#include "BenchRelaunch.h"
#include "MapWatch.h"

#include <InstanceChannel.h>

#include <QCoreApplication>
#include <QJsonObject>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// After Qt's headers: Xlib's macros (None, Bool) would break them.
#include "XTestKeys.h"

#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

// The first panel after start is to be on screen this soon after the key.
constexpr double kTargetMs = 100;
constexpr int kLaterPresses = 3;
const std::initializer_list<KeySym> kPanelKeys = {XK_Control_L, XK_Alt_L, XK_v};

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// `count` text clips of 8 to 47 words (BenchHistory.h).
void fillHistory(int count) {
    std::mt19937_64 random(7);
    writeProgramHistory(count, [&](int) { return benchSentence(random, 8 + int(random() % 40)); });
}

// A top-level window's 32-bit or string property; empty when it has none.
QByteArray property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                    xcb_atom_t type) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 256), nullptr);
    if (reply == nullptr) return {};
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// The panel as the desktop sees the program's windows: the window of the process `pid`
// titled "Tavrin" that was mapped after `since`.
class PanelFinder {
public:
    explicit PanelFinder(MapWatch& watch) : m_watch(watch) {
        m_connection = xcb_connect(nullptr, nullptr);
        m_pidAtom = atom(m_connection, "_NET_WM_PID");
        m_nameAtom = atom(m_connection, "_NET_WM_NAME");
        m_utf8Atom = atom(m_connection, "UTF8_STRING");
    }
    ~PanelFinder() { xcb_disconnect(m_connection); }

    struct Found {
        xcb_window_t window;
        MapWatch::Shown shown;
    };
    std::optional<Found> shownAfter(pid_t pid, Clock::time_point since) {
        for (const xcb_window_t window : m_watch.mappedSince(since)) {
            const QByteArray pidValue = property(m_connection, window, m_pidAtom, XCB_ATOM_CARDINAL);
            if (pidValue.size() != 4 || *reinterpret_cast<const std::uint32_t*>(pidValue.data()) !=
                                            std::uint32_t(pid)) {
                continue;
            }
            if (property(m_connection, window, m_nameAtom, m_utf8Atom) != "Tavrin") continue;
            if (auto shown = m_watch.shownAfter(window, since)) return Found{window, *shown};
        }
        return std::nullopt;
    }

    // Until the watch has seen another window event, or `deadline`.
    std::uint64_t eventCount() { return m_watch.eventCount(); }
    void waitBeyond(std::uint64_t count, Clock::time_point deadline) {
        m_watch.waitBeyond(count, deadline);
    }

    bool isMapped(xcb_window_t window) {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool mapped = reply != nullptr && reply->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(reply);
        return mapped;
    }

private:
    MapWatch& m_watch;
    xcb_connection_t* m_connection;
    xcb_atom_t m_pidAtom;
    xcb_atom_t m_nameAtom;
    xcb_atom_t m_utf8Atom;
};

struct Figures {
    std::vector<double> answer, mapped, drawn;
};

struct Press {
    xcb_window_t panel;
    double mapped;  // ms after the press
    double drawn;
};

// Presses the panel's key; nothing when the panel did not come within 10 s.
std::optional<Press> pressForPanel(XTestKeys& keys, PanelFinder& panel, pid_t pid) {
    const Clock::time_point pressed = Clock::now();
    keys.press(kPanelKeys);
    keys.release(kPanelKeys);
    // Looked at again only when the watch has seen something: a poll every millisecond would
    // take turns with the program's main thread on a core, and slow down what it times.
    const Clock::time_point deadline = pressed + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        const std::uint64_t seen = panel.eventCount();
        if (const auto found = panel.shownAfter(pid, pressed)) {
            return Press{found->window, millisecondsBetween(pressed, found->shown.mapped),
                         millisecondsBetween(pressed, found->shown.drawn)};
        }
        panel.waitBeyond(seen, deadline);
    }
    return std::nullopt;
}

// Closes the panel with its key; whether it went off the screen within 5 s.
bool closePanel(XTestKeys& keys, PanelFinder& panel, xcb_window_t window) {
    keys.press(kPanelKeys);
    keys.release(kPanelKeys);
    const Clock::time_point pressed = Clock::now();
    while (panel.isMapped(window)) {
        if (millisecondsBetween(pressed, Clock::now()) > 5000) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return true;
}

// One start: the first press as soon as the program answers (after `delayMs`), the later ones
// `laterAfterSeconds` after the start. False when the program or the panel did not come.
bool oneStart(const std::string& program, XTestKeys& keys, PanelFinder& panel, int delayMs,
              int laterAfterSeconds, Figures& first, Figures& later) {
    const QString socket = InstanceChannel::socketPath();
    const QJsonObject latest{{QStringLiteral("command"), QStringLiteral("latest")}};
    const Clock::time_point started = Clock::now();
    const pid_t pid = spawnProgram({program}, true);
    if (pid < 0) return false;
    bool answered = false;
    while (!answered && millisecondsBetween(started, Clock::now()) < 60'000) {
        try {
            answered = InstanceChannel::request(socket, latest, std::chrono::milliseconds(30'000))
                           .value(QStringLiteral("ok"))
                           .toBool();
        } catch (const InstanceChannel::Error&) {
        }
        if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!answered) {
        std::printf("the program did not answer\n");
        stopProgram(pid);
        return false;
    }
    first.answer.push_back(millisecondsBetween(started, Clock::now()));
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    const auto shown = pressForPanel(keys, panel, pid);
    if (!shown) {
        std::printf("the first panel did not come on screen\n");
        stopProgram(pid);
        return false;
    }
    first.mapped.push_back(shown->mapped);
    first.drawn.push_back(shown->drawn);
    std::printf("%s: answered after %.0f ms; key -> panel mapped %.1f ms, drawn %.1f ms\n",
                program.c_str(), first.answer.back(), shown->mapped, shown->drawn);
    std::fflush(stdout);
    if (!closePanel(keys, panel, shown->panel)) {
        std::printf("the first panel did not close\n");
        stopProgram(pid);
        return false;
    }
    std::this_thread::sleep_until(started + std::chrono::seconds(laterAfterSeconds));
    for (int press = 0; press < kLaterPresses; ++press) {
        const auto again = pressForPanel(keys, panel, pid);
        if (!again) {
            std::printf("a later panel did not come on screen\n");
            stopProgram(pid);
            return false;
        }
        later.mapped.push_back(again->mapped);
        later.drawn.push_back(again->drawn);
        if (!closePanel(keys, panel, again->panel)) {
            std::printf("a later panel did not close\n");
            stopProgram(pid);
            return false;
        }
    }
    stopProgram(pid);
    return true;
}


}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("TAVRIN_BENCH_DESKTOP")) {
        ::setenv("TAVRIN_BENCH_DESKTOP", "1", 1);
        return runAgainUnder(TAVRIN_DESKTOP_SCRIPT, argc, argv, "bench_first_panel");
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QCoreApplication app(argc, argv);
    int clips = 100'000;
    int starts = 5;
    int laterAfterSeconds = 15;
    int delayMs = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--clips")) clips = std::max(1000, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--starts")) starts = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--later-after")) laterAfterSeconds = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--delay")) delayMs = std::max(0, std::atoi(argv[i + 1]));
    }
    const QString otherBuild = qEnvironmentVariable("TAVRIN_BENCH_PROGRAMS");
    std::vector<std::string> programs{otherBuild.isEmpty()
                                          ? std::string(TAVRIN_APP)
                                          : (otherBuild + QStringLiteral("/tavrin-app")).toStdString()};
    const QString compared = qEnvironmentVariable("TAVRIN_BENCH_COMPARE");
    if (!compared.isEmpty()) {
        programs.push_back((compared + QStringLiteral("/tavrin-app")).toStdString());
    }
    MapWatch watch;
    Display* display = XOpenDisplay(nullptr);
    if (!watch.start() || display == nullptr) {
        std::printf("bench_first_panel: no X connection with DAMAGE\n");
        return 1;
    }
    XTestKeys keys(display);
    PanelFinder panel(watch);
    try {
        const Clock::time_point fillStart = Clock::now();
        fillHistory(clips);
        std::printf("history of %d clips made in %.0f ms; %d starts, the first press %d ms after "
                    "the first answer, %d later presses %d s after start\n",
                    clips, millisecondsBetween(fillStart, Clock::now()), starts, delayMs,
                    kLaterPresses, laterAfterSeconds);
    } catch (const TavrinError& error) {
        std::printf("bench_first_panel: %s\n", error.description().toUtf8().constData());
        return 1;
    }
    std::vector<Figures> first(programs.size()), later(programs.size());
    for (const std::string& program : programs) {
        Figures uncounted;
        if (!oneStart(program, keys, panel, delayMs, 1, uncounted, uncounted)) return 1;
    }
    for (int start = 0; start < starts * int(programs.size()); ++start) {
        const std::size_t which = std::size_t(start) % programs.size();
        if (!oneStart(programs[which], keys, panel, delayMs, laterAfterSeconds, first[which],
                      later[which])) {
            return 1;
        }
    }
    for (std::size_t which = 0; which < programs.size(); ++which) {
        std::printf("%s:\n", programs[which].c_str());
        printFigures("start -> first answer", first[which].answer);
        printFigures("first key -> panel mapped", first[which].mapped, kTargetMs);
        printFigures("first key -> panel's first frame drawn", first[which].drawn, kTargetMs);
        printFigures("later keys -> panel mapped", later[which].mapped, kTargetMs);
        printFigures("later keys -> panel's first frame drawn", later[which].drawn, kTargetMs);
    }
    XCloseDisplay(display);
    return 0;
}
