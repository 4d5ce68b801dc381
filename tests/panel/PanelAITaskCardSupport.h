#pragma once

// The language-model task card in its window over the panel test graph, its answers coming from
// a cloud service on a loopback server ("Eigener Endpunkt"), with cloud protection switched on
// by useCloud(). Link tavrin_panel_ui, tavrin_test_support_quick and tavrin_test_support_http.

#include "PanelControllerTestSupport.h"

#include <AIDraftModel.h>
#include <AIService.h>
#include <BundleInfo.h>
#include <CloudService.h>
#include <FakeSecretStore.h>
#include <LoopbackCloud.h>
#include <LoopbackHttpServer.h>
#include <QmlWarnings.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QSemaphore>

#include <functional>
#include <memory>

// A task card in its window over a cloud service on a loopback server, with cloud protection on.
class PanelAITaskCardTest : public PanelControllerTest {
protected:
    FakeSecretStore secrets;
    QmlWarnings warnings{QmlWarnings::Scope::qmlOnly};

    void SetUp() override {
        PanelControllerTest::SetUp();
        AppEnvironmentParts p = fakeParts();
        p.ownerAuth = &ownerAuth;
        p.secretStore = &secrets;
        p.writeDiagnostic = [](const QString&) {};
        buildPanel(std::move(p));
    }

    void useCloud(const LoopbackHttpServer& server) {
        useLoopbackCloud(*env, settingsBackend, secrets, server.url("/v1"), true);
    }

    AIDraftModel* draftCard() {
        QQuickItem* card = controller->overlayCard();
        return card ? qobject_cast<AIDraftModel*>(qvariant_cast<QObject*>(card->property("model")))
                    : nullptr;
    }

    // Runs the event loop and the environment's background work until `done` holds; the
    // manual clock moves a frame each time, so the card shows what arrived.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10'000) {
        return LoopbackHttpServer::waitUntil(
            [&] {
                taskRunner.runAll();
                scheduler.advance(AIDraftModel::kFrameInterval);
                return done();
            },
            timeoutMs);
    }

    // One OpenAI-compatible streamed answer of `pieces`. With `lastPieceGate`, the last piece
    // (of two or more) waits on the server's thread until the test releases the gate.
    static LoopbackHttpServer::Response answer(
        const QStringList& pieces, std::shared_ptr<QSemaphore> lastPieceGate = nullptr) {
        QList<LoopbackHttpServer::Write> writes;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QJsonObject delta{{QStringLiteral("content"), pieces[i]}};
            const QJsonObject choice{{QStringLiteral("delta"), delta}};
            const QJsonObject event{{QStringLiteral("choices"), QJsonArray{choice}}};
            const QByteArray bytes =
                "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n";
            if (lastPieceGate && i == pieces.size() - 1 && i > 0) {
                // Bounded, so a test that failed before releasing it still ends.
                writes.append({0, {}, [lastPieceGate, bytes] {
                                   lastPieceGate->tryAcquire(1, 60000);
                                   return bytes;
                               }});
            } else {
                writes.append({5, bytes, {}});
            }
        }
        writes.append({0, "data: [DONE]\n\n", {}});
        return LoopbackHttpServer::Response::eventStream(writes);
    }
};

