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

// After Qt's headers: Xlib's macros (None, Bool) would break them.
#include "BenchFigures.h"
#include "BenchRelaunch.h"
#include "MapWatch.h"
#include "XTestKeys.h"

#include <X11/keysym.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    XTestKeys keys(display);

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


}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return runAgainUnder(TAVRIN_XVFB_SCRIPT, argc, argv, "bench_voice_dictation");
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
