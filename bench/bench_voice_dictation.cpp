// Voice input on a private desktop (Xvfb + openbox, started through
// tests/scripts/with-xvfb-openbox.sh when DISPLAY is not set), built as the program builds itself
// (VoiceDesktop) with the real speech engine on a random-weight model of whisper.cpp's "base"
// shape, installed and selected, and a fake microphone playing about 5 s of espeak-ng speech.
// A Tk text window of another program is in front. Measures:
//   - key press → voice panel on screen: the command key ("voicePaste", the key that shows the
//     panel; dictation records without it) pressed through XTest, until the panel window's
//     MapNotify, its first Expose and its first drawn frame (the first DAMAGE report on it), as
//     another X client sees them. Reported for the first press after a start and for the later
//     ones.
//   - key release → text in the window: the dictation key held while the recording plays,
//     released, until the Tk window reports its changed text.
// Every start is a process of its own (the program's first press is what a fresh process does),
// on the same desktop. A plain program:
//   bench_voice_dictation [--starts N] [--presses N] [--dictations N] [--seconds S]
// Prints min / median / max of each figure.
//
// The model (about 150 MB) and the recording are written into a temporary folder, removed at
// the end.

#include <SceneRenderer.h>
#include <SpokenTestAudio.h>
#include <VoiceDesktop.h>
#include <WhisperSpeechEngineLoader.h>
#include <WhisperTestModel.h>

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QString kModelID = QStringLiteral("bench-base");
const QString kModelFile = QStringLiteral("ggml-bench-base.bin");
// As the program: the speech model is loaded at the start, the voice panel prepared a moment
// later, and the user presses a key some time after that.
constexpr int kPrepareAfterMs = 1000;
constexpr int kFirstPressAfterMs = 1000;
constexpr int kPauseMs = 400;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs the event loop (blocking in it, as the program's loop does, not polling) until `done`
// holds or `milliseconds` pass; whether it held.
bool waitFor(const std::function<bool()>& done, int milliseconds) {
    if (done()) return true;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    check.setInterval(1);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || Clock::now() > end) loop.quit();
    });
    check.start();
    loop.exec();
    return done();
}

void idleFor(int milliseconds) {
    waitFor([] { return false; }, milliseconds);
}

// Top-level windows' MapNotify, Expose and drawing (DAMAGE) as another X client receives them,
// on a connection and thread of its own, stamped when they arrive (the program's main thread may
// be busy then).
class MapWatch {
public:
    ~MapWatch() { stop(); }

    bool start() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection)) return false;
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (damage == nullptr || !damage->present) return false;
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::free(xcb_damage_query_version_reply(
            m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void stop() {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        if (m_connection != nullptr) xcb_disconnect(m_connection);
        m_connection = nullptr;
    }

    // Also watches a window made before the watch began.
    void watch(xcb_window_t window) {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_watched.insert(window).second) return;
        }
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_damage_create(m_connection, xcb_generate_id(m_connection), window,
                          XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(m_connection);
    }

    struct Shown {
        Clock::time_point mapped;
        Clock::time_point exposed;
        Clock::time_point drawn;
    };
    // The first map of `window` at or after `since`, and the first Expose and drawing after it;
    // none until all three came.
    std::optional<Shown> shownAfter(xcb_window_t window, Clock::time_point since) {
        const std::lock_guard lock(m_mutex);
        const auto found = m_events.find(window);
        if (found == m_events.end()) return std::nullopt;
        std::optional<Clock::time_point> mapped, exposed, drawn;
        for (const Event& event : found->second) {
            if (event.time < since) continue;
            if (!mapped) {
                if (event.kind == Kind::map) mapped = event.time;
            } else if (event.kind == Kind::expose && !exposed) {
                exposed = event.time;
            } else if (event.kind == Kind::drawing && !drawn) {
                drawn = event.time;
            }
        }
        if (!mapped || !exposed || !drawn) return std::nullopt;
        return Shown{*mapped, *exposed, *drawn};
    }

private:
    enum class Kind { map, expose, drawing };
    struct Event {
        Kind kind;
        Clock::time_point time;
    };

    void run() {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stop) {
            pollfd readable{fd, POLLIN, 0};
            ::poll(&readable, 1, 50);
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                handle(event, Clock::now());
                std::free(event);
            }
            if (xcb_connection_has_error(m_connection)) return;
        }
    }

    void handle(xcb_generic_event_t* event, Clock::time_point time) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == m_damageEvent) {
            record(reinterpret_cast<xcb_damage_notify_event_t*>(event)->drawable, Kind::drawing,
                   time);
            return;
        }
        switch (type) {
        case XCB_CREATE_NOTIFY:
            watch(reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
            break;
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (map->event == map->window) record(map->window, Kind::map, time);
            break;
        }
        case XCB_EXPOSE:
            record(reinterpret_cast<xcb_expose_event_t*>(event)->window, Kind::expose, time);
            break;
        default:
            break;
        }
    }

    void record(xcb_window_t window, Kind kind, Clock::time_point time) {
        const std::lock_guard lock(m_mutex);
        m_events[window].push_back({kind, time});
    }

    xcb_connection_t* m_connection = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    uint8_t m_damageEvent = 0;
    std::mutex m_mutex;
    std::set<xcb_window_t> m_watched;
    std::map<xcb_window_t, std::vector<Event>> m_events;
};

// Key presses through XTest on the benchmark's own connection; each returns once the server
// has them.
class Keys {
public:
    explicit Keys(Display* display) : m_display(display) {}

    void press(std::initializer_list<KeySym> keys) {
        for (KeySym key : keys) {
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, CurrentTime);
        }
        XSync(m_display, False);
    }
    void release(std::initializer_list<KeySym> keys) {
        std::vector<KeySym> reversed(keys);
        std::reverse(reversed.begin(), reversed.end());
        for (KeySym key : reversed) {
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), False, CurrentTime);
        }
        XSync(m_display, False);
    }

private:
    Display* m_display;
};

// The command key (Alt+Shift+V) and the desktop's dictation key (VoiceDesktop::kDictationKey).
const std::initializer_list<KeySym> kCommandKeys = {XK_Alt_L, XK_Shift_L, XK_v};
const std::initializer_list<KeySym> kDictationKeys = {XK_Control_L, XK_Alt_L, XK_y};

WhisperModelInfo modelRow(const QString& modelsFolder) {
    WhisperModelInfo row;
    row.id = kModelID;
    row.displayName = QStringLiteral("Base (generiert)");
    row.fileName = kModelFile;
    row.fileSize = QFileInfo(modelsFolder + QLatin1Char('/') + kModelID + QLatin1Char('/') +
                             kModelFile)
                       .size();
    return row;
}

// One start of the program: the presses, then the dictations. Prints "first|later <mapped ms>
// <exposed ms> <drawn ms>" per press and "text <ms>" per dictation.
int oneStart(const QString& folder, int presses, int dictations) {
    MapWatch watch;
    if (!watch.start()) {
        std::fprintf(stderr, "no X connection\n");
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    Keys keys(display);

    WhisperSpeechEngineLoader engines([](const QString& line) {
        std::fprintf(stderr, "%s\n", qPrintable(line));
    });
    VoiceDesktop desktop;
    VoiceDesktop::Setup setup;
    setup.engines = &engines;
    setup.modelsFolder = folder + QStringLiteral("/Models/whisper");
    setup.model = modelRow(setup.modelsFolder);
    setup.recording = folder + QStringLiteral("/spoken.wav");
    setup.writeDiagnostic = [](const QString& line) {
        std::fprintf(stderr, "%s\n", qPrintable(line));
    };
    const Clock::time_point started = Clock::now();
    if (const QString error = desktop.start(setup); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    AppEnvironment& environment = desktop.environment();
    VoiceTranscriber& transcriber = environment.voiceTranscriber();
    transcriber.preloadSelectedModel();
    if (const QString error = desktop.openTargetWindow(folder); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (!waitFor([&] { return transcriber.loadedModelID() == kModelID; }, 60'000)) {
        std::fprintf(stderr, "the speech model did not load\n");
        return 1;
    }
    idleFor(std::max(0, kPrepareAfterMs - int(millisecondsBetween(started, Clock::now()))));
    desktop.preparePanel();
    idleFor(kFirstPressAfterMs);

    for (int press = 0; press < presses; ++press) {
        const Clock::time_point pressed = Clock::now();
        keys.press(kCommandKeys);
        std::optional<MapWatch::Shown> shown;
        const bool onScreen = waitFor(
            [&] {
                if (desktop.host().window() == nullptr) return false;
                const auto window = xcb_window_t(desktop.host().window()->winId());
                watch.watch(window);
                shown = watch.shownAfter(window, pressed);
                return shown.has_value();
            },
            5000);
        if (!onScreen) {
            std::fprintf(stderr, "the panel did not come on screen\n");
            return 1;
        }
        std::printf("%s %.2f %.2f %.2f\n", press == 0 ? "first" : "later",
                    millisecondsBetween(pressed, shown->mapped),
                    millisecondsBetween(pressed, shown->exposed),
                    millisecondsBetween(pressed, shown->drawn));
        std::fflush(stdout);
        keys.release(kCommandKeys);
        waitFor([&] { return !transcriber.isRecording(); }, 5000);
        desktop.controller().cancelVoiceSession();
        waitFor([&] { return !desktop.isPanelOnScreen(); }, 5000);
        idleFor(kPauseMs);
    }

    for (int dictation = 0; dictation < dictations; ++dictation) {
        const qsizetype reports = desktop.targetReports();
        keys.press(kDictationKeys);
        if (!waitFor([&] { return transcriber.isRecording(); }, 5000)) {
            std::fprintf(stderr, "the dictation key started no recording\n");
            return 1;
        }
        // The user speaks while holding the key.
        desktop.audio().playAll();
        idleFor(100);
        const Clock::time_point released = Clock::now();
        keys.release(kDictationKeys);
        if (!waitFor([&] { return desktop.targetReports() > reports; }, 120'000)) {
            std::fprintf(stderr, "no text arrived in the window\n");
            return 1;
        }
        std::printf("text %.2f\n", millisecondsBetween(released, Clock::now()));
        std::fflush(stdout);
        idleFor(kPauseMs);
    }
    desktop.stop();
    XCloseDisplay(display);
    return 0;
}

// The panel is to be on screen this soon after the key press.
constexpr double kPanelTargetMs = 50;

// min / median / max, and with a target how many runs missed it.
void printFigures(const char* name, std::vector<double> values, double targetMs = 0) {
    if (values.empty()) {
        std::printf("%-44s no runs\n", name);
        return;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("%-44s %4zu runs  min %7.1f  median %7.1f  max %7.1f ms", name, n,
                values.front(), median, values.back());
    if (targetMs > 0) {
        const auto over = std::count_if(values.begin(), values.end(),
                                        [targetMs](double value) { return value > targetMs; });
        std::printf("  (%td over %.0f ms)", over, targetMs);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::vector<char*> arguments{const_cast<char*>(TAVRIN_XVFB_SCRIPT), argv[0]};
        arguments.insert(arguments.end(), argv + 1, argv + argc);
        arguments.push_back(nullptr);
        ::execv(TAVRIN_XVFB_SCRIPT, arguments.data());
        std::perror("bench_voice_dictation: with-xvfb-openbox.sh");
        return 1;
    }
    int starts = 10;
    int presses = 5;
    int dictations = 2;
    double seconds = 5.0;
    QString oneStartFolder;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--starts")) starts = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--presses")) presses = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--dictations")) dictations = std::max(0, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--one-start")) oneStartFolder = QString::fromLocal8Bit(argv[i + 1]);
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    // As the program: Qt Quick draws in software where no GPU is found.
    SceneRenderer::use();
    QApplication application(argc, argv);
    if (!oneStartFolder.isEmpty()) return oneStart(oneStartFolder, presses, dictations);

    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    WhisperModelInfo row;
    row.id = kModelID;
    row.fileName = kModelFile;
    const QString installed = VoiceDesktop::installModel(
        folder.filePath(QStringLiteral("Models/whisper")), row, [](const QString& file) {
            return WhisperTestModel::baseSize().write(file.toStdString());
        });
    if (!installed.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(installed));
        return 1;
    }
    SpokenTestAudio speech(folder.path());
    const std::vector<float> spoken = speech.germanFilling(
        {QStringLiteral("Füge die Adresse ein und schicke die Nachricht heute noch ab."),
         QStringLiteral("Der Termin am Donnerstag wird auf nächste Woche verschoben.")},
        seconds);
    if (spoken.empty() ||
        !SpokenTestAudio::writeWav(spoken, folder.filePath(QStringLiteral("spoken.wav")))) {
        std::fprintf(stderr, "no test speech: %s\n", qPrintable(speech.error()));
        return 1;
    }
    std::printf("model: random weights, base dimensions (%.0f MB); dictation of %.1f s; %d "
                "starts, %d presses and %d dictations each\n",
                double(row.fileSize) / 1e6, double(spoken.size()) / 16000.0, starts, presses,
                dictations);

    std::vector<double> firstMapped, firstExposed, firstDrawn, laterMapped, laterExposed,
        laterDrawn, text;
    for (int start = 0; start < starts; ++start) {
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--one-start"), folder.path(), QStringLiteral("--presses"),
                   QString::number(presses), QStringLiteral("--dictations"),
                   QString::number(dictations)});
        run.waitForFinished(-1);
        if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
            std::fprintf(stderr, "start %d failed\n", start + 1);
            return 1;
        }
        for (const QByteArray& line : run.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 4 && words[0] == "first") {
                firstMapped.push_back(words[1].toDouble());
                firstExposed.push_back(words[2].toDouble());
                firstDrawn.push_back(words[3].toDouble());
            } else if (words.size() == 4 && words[0] == "later") {
                laterMapped.push_back(words[1].toDouble());
                laterExposed.push_back(words[2].toDouble());
                laterDrawn.push_back(words[3].toDouble());
            } else if (words.size() == 2 && words[0] == "text") {
                text.push_back(words[1].toDouble());
            }
        }
        std::fprintf(stderr, "start %d of %d done\n", start + 1, starts);
    }
    printFigures("first press -> panel mapped", firstMapped, kPanelTargetMs);
    printFigures("first press -> panel exposed", firstExposed, kPanelTargetMs);
    printFigures("first press -> panel's first frame drawn", firstDrawn, kPanelTargetMs);
    printFigures("later presses -> panel mapped", laterMapped, kPanelTargetMs);
    printFigures("later presses -> panel exposed", laterExposed, kPanelTargetMs);
    printFigures("later presses -> panel's first frame drawn", laterDrawn, kPanelTargetMs);
    printFigures("key release -> text in the window", text);
    return 0;
}
