// A long answer streamed as fast as a loopback server sends it, shown by each host that shows
// answers: the draft card (AIDraftOverlay in a window, with a masking session whose placeholders
// the answer is full of), the reply composer (its draft phase: the same card inside
// ReplyComposerOverlay, finalised by the greeting and sign-off repair) and the voice bar
// (VoiceSessionController, which gathers the answer and shows it in its preview). Windows are
// drawn offscreen by the software renderer.
//
// The answer: 200 KB of text in paragraphs of about 400 characters, in pieces of five characters
// ("OpenAI-compatible" events, about 2.8 MB of body), sent in 64 KiB writes as fast as the
// connection takes them.
//
// Per host (counters in milliseconds):
// - max_stall_ms: the main thread's largest stall while the answer arrives and is shown
//   (StallMonitor, a tick every 5 ms); stalls_over_50ms counts the stalls above 50 ms;
//   max_busy_ms is the main thread's largest processor time between two ticks, the part of a
//   stall it spent working rather than waiting for a processor on a loaded machine; and
//   TAVRIN_BENCH_STALLS=1 prints each stall above 30 ms with its time and its busy part.
// - shown_after_last_byte_ms: from the server's last byte to the whole answer shown (the card's
//   stream ended and the window's next frame drawn; for the voice bar, its preview phase).
// - cancel_ms: on a second answer, from "Abbrechen" (a queued call, as a click arrives, made once
//   50 KB are shown; for the voice bar, which shows nothing while the answer arrives, 100 ms
//   after the request) to the host's cancel done; pieces_after_cancel counts text changes (the
//   voice bar: phase changes) in the 300 ms after it.
//
// bench_ai_answer_display [--benchmark_filter=...]; QT_QPA_PLATFORM defaults to offscreen.
#include <AIDraftModel.h>
#include <AIService.h>
#include <AppEnvironment.h>
#include <MaskingSession.h>
#include <OverlayCardTypes.h>
#include <QtScheduler.h>
#include <QtTaskRunner.h>
#include <ReplyComposerModel.h>
#include <SettingsStore.h>
#include <TextPieceStream.h>
#include <VoiceSessionController.h>

#include "BenchDesktop.h"

#include <FakeSecretStore.h>
#include <FakeVoicePanelHost.h>
#include <IconImageProvider.h>
#include <IconTable.h>
#include <LoopbackCloud.h>
#include <LoopbackHttpServer.h>
#include <StallMonitor.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr qsizetype kAnswerCharacters = 200 * 1000;
constexpr qsizetype kPieceCharacters = 5;
constexpr qsizetype kCancelAfterCharacters = 50 * 1000;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Paragraphs of plain prose with a placeholder now and then.
QString answerText(bool withPlaceholders) {
    const QString sentence = QStringLiteral(
        "Gerne bestätige ich den Termin am Freitag und sende die Unterlagen bis morgen. ");
    QString text;
    int paragraph = 0;
    while (text.size() < kAnswerCharacters) {
        for (int i = 0; i < 5; ++i) {
            text += sentence;
        }
        if (withPlaceholders) {
            text += paragraph % 2 == 0 ? QStringLiteral("Grüsse an [NAME_1]. ")
                                       : QStringLiteral("Die IBAN ist [IBAN_1]. ");
        }
        text += QStringLiteral("\n\n");
        ++paragraph;
    }
    text.truncate(kAnswerCharacters);
    return text;
}

QByteArray eventOf(const QString& piece) {
    const QJsonObject delta{{QStringLiteral("content"), piece}};
    const QJsonObject choice{{QStringLiteral("delta"), delta}};
    const QJsonObject event{{QStringLiteral("choices"), QJsonArray{choice}}};
    return "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n";
}

// One answer: the body made once, sent in 64 KiB writes; `lastByteNs` set when the last one is
// handed to the connection.
LoopbackHttpServer::Response answerResponse(const QString& text,
                                            std::shared_ptr<std::atomic<qint64>> lastByteNs) {
    QByteArray body;
    for (qsizetype at = 0; at < text.size(); at += kPieceCharacters) {
        body += eventOf(text.mid(at, kPieceCharacters));
    }
    body += "data: [DONE]\n\n";
    return LoopbackHttpServer::Response::generated(
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n",
        [body, lastByteNs, at = qsizetype(0)]() mutable {
            if (at >= body.size()) {
                return QByteArray();
            }
            const QByteArray bytes = body.mid(at, 64 * 1024);
            at += bytes.size();
            if (at >= body.size()) {
                lastByteNs->store(nowNs());
            }
            return bytes;
        });
}

// Runs the event loop until `done` holds or `timeoutMs` passes.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 120'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The composition root over fakes, with real background work, a real scheduler and the cloud
// on a loopback server, as the program has them.
struct Desktop {
    BenchDesktop fakes;
    FakeSecretStore secrets;
    QtScheduler scheduler;
    QtTaskRunner tasks;
    std::unique_ptr<AppEnvironment> env;
    FakeClipboard& clipboard = fakes.clipboard;
    FakeWindowSystem& windowSystem = fakes.windowSystem;

    explicit Desktop(const LoopbackHttpServer& server) {
        AppEnvironmentParts p = fakes.parts();
        p.secretStore = &secrets;
        p.scheduler = &scheduler;
        p.taskRunner = &tasks;
        p.writeDiagnostic = [](const QString&) {};
        env = std::make_unique<AppEnvironment>(std::move(p));
        env->start();
        useLoopbackCloud(*env, fakes.settings, secrets, server.url("/v1"), false);
    }
};

// A window with one of the panel's QML cards.
struct CardWindow {
    QQmlEngine engine;
    IconTable icons;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> card;

    CardWindow(const QString& file, QObject* model) {
        engine.addImageProvider(IconTable::kProviderName, new IconImageProvider);
        window.resize(600, 640);
        window.show();
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/tavrin/panel/qml/") + file));
        QObject* object = component.createWithInitialProperties(
            {{"model", QVariant::fromValue(model)}, {"icons", QVariant::fromValue(&icons)}});
        card.reset(qobject_cast<QQuickItem*>(object));
        if (!card) {
            qFatal("%s", qPrintable(component.errorString()));
        }
        card->setParentItem(window.contentItem());
        card->setSize(QSizeF(600, 640));
    }

    // The time the window's next frame is drawn.
    qint64 nextFrameNs() {
        qint64 drawn = 0;
        const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped,
                                                 [&drawn] { drawn = nowNs(); });
        window.update();
        runUntil([&] { return drawn != 0; }, 10'000);
        QObject::disconnect(connection);
        return drawn;
    }
};

// What one host does: starts the answer, tells whether it is shown whole, cancels as
// "Abbrechen" does, tells whether the cancel is done, and counts text changes.
struct Host {
    std::function<void()> start;
    std::function<bool()> shown;
    std::function<void()> cancel;
    std::function<bool()> cancelled;
    std::function<qsizetype()> shownCharacters;
    // Set to count text changes.
    int* textChanges = nullptr;
    CardWindow* window = nullptr;
    // What the host is made of, in the order made; let go in the reverse order.
    std::vector<std::shared_ptr<void>> parts;

    ~Host() {
        while (!parts.empty()) parts.pop_back();
    }
};

struct Figures {
    double maxStallMs = 0;
    double maxBusyMs = 0;
    int stallsOver50 = 0;
    double shownAfterLastByteMs = 0;
    double cancelMs = 0;
    int changesAfterCancel = 0;
};

// One full answer shown, then one cancelled answer; `makeHost` builds the host afresh over
// `desktop` for each.
std::optional<Figures> measure(benchmark::State& state,
                               const std::function<std::unique_ptr<Host>(Desktop&)>& makeHost,
                               bool withPlaceholders) {
    const QString text = answerText(withPlaceholders);
    Figures figures;
    {
        auto lastByte = std::make_shared<std::atomic<qint64>>(0);
        LoopbackHttpServer server(answerResponse(text, lastByte));
        Desktop desktop(server);
        std::unique_ptr<Host> host = makeHost(desktop);
        runUntil([] { return false; }, 300);  // the window settles
        StallMonitor stalls;
        stalls.start();
        const qint64 startNs = nowNs();
        host->start();
        if (!runUntil([&] { return host->shown(); })) {
            state.SkipWithError("the answer was not shown");
            return std::nullopt;
        }
        const qint64 shownNs = host->window ? host->window->nextFrameNs() : nowNs();
        stalls.stop();
        figures.maxStallMs = stalls.maxStallMs();
        figures.maxBusyMs = stalls.maxBusyMs();
        figures.stallsOver50 = stalls.stallsOver(50);
        if (qEnvironmentVariableIsSet("TAVRIN_BENCH_STALLS")) {
            size_t index = 0;
            for (const auto& [at, late] : stalls.stallsOverWithTimes(30)) {
                std::fprintf(stderr, "stall %.0f ms (busy %.0f ms) at %.0f ms (shown at %.0f ms)\n",
                             late, stalls.busyBeforeStallMs(30, index++), at,
                             double(shownNs - startNs) / 1e6);
            }
        }
        figures.shownAfterLastByteMs = double(shownNs - lastByte->load()) / 1e6;
    }
    {
        auto lastByte = std::make_shared<std::atomic<qint64>>(0);
        LoopbackHttpServer server(answerResponse(text, lastByte));
        Desktop desktop(server);
        std::unique_ptr<Host> host = makeHost(desktop);
        runUntil([] { return false; }, 300);
        int changes = 0;
        host->textChanges = &changes;
        host->start();
        if (!runUntil([&] { return host->shownCharacters() >= kCancelAfterCharacters; })) {
            state.SkipWithError("the answer did not arrive");
            return std::nullopt;
        }
        const qint64 askedNs = nowNs();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { host->cancel(); }, Qt::QueuedConnection);
        if (!runUntil([&] { return host->cancelled(); }, 30'000)) {
            state.SkipWithError("the cancel did not take effect");
            return std::nullopt;
        }
        figures.cancelMs = double(nowNs() - askedNs) / 1e6;
        const int atCancel = changes;
        runUntil([] { return false; }, 300);
        figures.changesAfterCancel = changes - atCancel;
    }
    return figures;
}

void report(benchmark::State& state, const Figures& figures);

void runHost(benchmark::State& state, std::unique_ptr<Host> (*makeHost)(Desktop&),
             bool withPlaceholders) {
    for (auto _ : state) {
        const auto figures = measure(state, makeHost, withPlaceholders);
        if (!figures) return;
        report(state, *figures);
    }
}

void report(benchmark::State& state, const Figures& figures) {
    state.counters["max_stall_ms"] = figures.maxStallMs;
    state.counters["max_busy_ms"] = figures.maxBusyMs;
    state.counters["stalls_over_50ms"] = figures.stallsOver50;
    state.counters["shown_after_last_byte_ms"] = figures.shownAfterLastByteMs;
    state.counters["cancel_ms"] = figures.cancelMs;
    state.counters["pieces_after_cancel"] = figures.changesAfterCancel;
    state.counters["chars"] = double(kAnswerCharacters);
}

std::unique_ptr<Host> draftCardHost(Desktop& desktop) {
    auto host = std::make_unique<Host>();
    auto cancelled = std::make_shared<bool>(false);
    AIDraftModel::Inputs inputs;
    inputs.title = QStringLiteral("Antworten");
    inputs.isCloud = true;
    AIService* service = &desktop.env->aiService();
    inputs.run = [service](const QString& prompt, bool reviewed) {
        return service->stream(prompt, std::nullopt, reviewed);
    };
    inputs.maskingSession = std::make_shared<MaskingSession>(true);
    inputs.maskingSession->placeholder(QStringLiteral("Anna Meier"),
                                       PIICategory::name);
    inputs.maskingSession->placeholder(QStringLiteral("CH93 0076 2011 6238 5295 7"),
                                       PIICategory::iban);
    inputs.onCancel = [cancelled] { *cancelled = true; };
    auto owned = std::make_shared<AIDraftModel>(
        std::move(inputs),
        AIDraftModel::Services{desktop.clipboard, desktop.scheduler, {}});
    AIDraftModel* model = owned.get();
    auto window = std::make_shared<CardWindow>(QStringLiteral("AIDraftOverlay.qml"),
                                               model);
    host->parts = {owned, window};
    host->window = window.get();
    Host* raw = host.get();
    QObject::connect(model, &AIDraftModel::textChanged, [raw] {
        if (raw->textChanges) ++*raw->textChanges;
    });
    host->start = [model] {
        model->startStream(QStringLiteral("Schreib eine lange Antwort."), true);
    };
    host->shown = [model] { return !model->isStreaming(); };
    host->cancel = [model] { model->discard(); };
    host->cancelled = [cancelled] { return *cancelled; };
    host->shownCharacters = [model] { return model->text().size(); };
    return host;
}

void BM_DraftCard(benchmark::State& state) { runHost(state, draftCardHost, true); }

std::unique_ptr<Host> replyComposerHost(Desktop& desktop) {
    auto host = std::make_unique<Host>();
    auto cancelled = std::make_shared<bool>(false);
    SettingsStore* settings = &desktop.env->settings();
    auto owned = std::make_shared<ReplyComposerModel>(
        ReplyComposerModel::Services{
            desktop.env->aiService(), nullptr,
            [settings] { return settings->salutationForms(); },
            AIDraftModel::Services{desktop.clipboard, desktop.scheduler,
                                   AIDraftModel::reviewIn(*desktop.env)}},
        QStringLiteral("Hallo Anna,\n\ndanke für die Unterlagen.\n\nViele Grüße\n"
                       "Peter Muster"),
        QList<PromptSnippet>{});
    ReplyComposerModel* model = owned.get();
    QObject::connect(model, &ReplyComposerModel::cancelled,
                     [cancelled] { *cancelled = true; });
    auto window = std::make_shared<CardWindow>(
        QStringLiteral("ReplyComposerOverlay.qml"), model);
    host->parts = {owned, window};
    host->window = window.get();
    Host* raw = host.get();
    auto draft = [model] { return qobject_cast<AIDraftModel*>(model->draftCard()); };
    // The card's view calls begin() once the draft phase shows.
    host->start = [model, raw, draft] {
        model->startDraft();
        QObject::connect(draft(), &AIDraftModel::textChanged, [raw] {
            if (raw->textChanges) ++*raw->textChanges;
        });
    };
    host->shown = [draft] { return draft() && !draft()->isStreaming(); };
    host->cancel = [draft] { draft()->discard(); };
    host->cancelled = [cancelled] { return *cancelled; };
    host->shownCharacters = [draft] { return draft() ? draft()->text().size() : 0; };
    return host;
}

void BM_ReplyComposer(benchmark::State& state) { runHost(state, replyComposerHost, false); }

std::unique_ptr<Host> voiceBarHost(Desktop& desktop) {
    auto host = std::make_unique<Host>();
    auto panel = std::make_shared<FakeVoicePanelHost>();
    VoiceSessionController::Parts parts;
    parts.environment = desktop.env.get();
    parts.panelHost = panel.get();
    parts.scheduler = &desktop.scheduler;
    parts.windowSystem = &desktop.windowSystem;
    auto owned = std::make_shared<VoiceSessionController>(std::move(parts));
    VoiceSessionController* controller = owned.get();
    host->parts = {panel, owned};
    Host* raw = host.get();
    QObject::connect(controller, &VoiceSessionController::phaseChanged, [raw] {
        if (raw->textChanges) ++*raw->textChanges;
    });
    host->start = [controller] {
        controller->generate(QStringLiteral("Antworte"), QStringLiteral("Antworten"),
                             QStringLiteral("Hallo Anna"), false);
    };
    host->shown = [controller] {
        return controller->phase().kind == VoicePhase::Kind::preview;
    };
    auto cancelled = std::make_shared<bool>(false);
    host->cancel = [controller, cancelled] {
        controller->cancelVoiceSession();
        *cancelled = true;
    };
    host->cancelled = [cancelled] { return *cancelled; };
    // The bar shows no text while the answer arrives: "Abbrechen" comes 100 ms after
    // the request, while the answer streams.
    auto started = std::make_shared<QElapsedTimer>();
    host->shownCharacters = [started]() -> qsizetype {
        if (!started->isValid()) started->start();
        return started->elapsed() >= 100 ? kCancelAfterCharacters : 0;
    };
    return host;
}

void BM_VoiceBar(benchmark::State& state) { runHost(state, voiceBarHost, false); }

BENCHMARK(BM_DraftCard)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplyComposer)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceBar)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    OverlayCardTypes::registerTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
