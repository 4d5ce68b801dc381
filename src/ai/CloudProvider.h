#pragma once

#include "AIError.h"
#include "AIProviding.h"
#include "APIKeyStoreError.h"
#include "CloudService.h"

#include <QByteArray>
#include <QHash>
#include <QLatin1StringView>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class APIKeyStore;
class CloudHttpClient;
class SecretStore;
class SettingsBackend;
class TaskRunner;

// The public API bases of the fixed cloud services. Tests point them at a loopback server.
struct CloudEndpoints {
    // Host only: "/v1/messages" and "/v1/models" go below it.
    QUrl anthropic{QStringLiteral("https://api.anthropic.com")};
    // "/chat/completions" and "/models" go below these.
    QUrl openAI{QStringLiteral("https://api.openai.com/v1")};
    QUrl moonshot{QStringLiteral("https://api.moonshot.ai/v1")};
};

// The cloud chat services reached with the user's own API key: Anthropic's messages service and
// the OpenAI-compatible chat completions of OpenAI, Moonshot and an endpoint of the user's own.
// Answers stream back as server-sent events and are read as they arrive.
//
// The provider keeps no request state: service, model and base address are read from the
// settings when a request starts, the key from the secret store in the request's background
// task. What it does keep is whether each service has a key, learned from the secret store in
// the background (at construction, on refreshAPIKeyPresence() and after storing), because
// unavailabilityReason() must answer on the main thread without waiting.
//
// Keys never appear in logs or error texts: an error text the server sends back has the key
// taken out. Of an error answer's body only the service's own message is shown, in one line
// (ServiceErrorMessage); a proxy's HTML page or other text never reaches the user, the status
// is said in words instead. Every secret-store call runs through the TaskRunner, never on the
// main thread.
//
// Lives on the main thread; the settings backend, secret store and task runner must outlive it.
class CloudProvider : public QObject, public AIProviding {
    Q_OBJECT

public:
    // The user's base address of the custom endpoint, as typed.
    static constexpr QLatin1StringView kCustomBaseURLKey{"aiCustomBaseURL"};
    static constexpr QLatin1StringView kAnthropicVersion{"2023-06-01"};
    static constexpr int kAnthropicMaxTokens = 1200;

    // What is read of an answer at most; past a limit the request ends with tooLargeText().
    // The text of one streamed answer, in UTF-16 code units: far above what any offered model
    // writes in one answer.
    static constexpr qsizetype kMaxAnswerCharacters = 4 * 1024 * 1024;
    // The body of an error answer: more than its message ever needs; reading stops there.
    static constexpr qsizetype kMaxErrorBodyBytes = 16 * 1024;
    // The body of a model list and the entries of its list.
    static constexpr qsizetype kMaxModelListBytes = 4 * 1024 * 1024;
    static constexpr qsizetype kMaxModels = 5'000;

    using Endpoints = CloudEndpoints;

    // A request as sent: address and headers, method, body.
    struct HttpRequest {
        QNetworkRequest request;
        QByteArray verb;
        QByteArray body;
    };

    // What a request is built from: the choices read from the settings when it starts.
    struct Choice {
        CloudService service = CloudService::anthropic;
        QString model;
        QString customBaseURL;
    };

    // Result of listModels: the ids, or the error.
    struct ModelList {
        QStringList ids;
        std::optional<AIError> error;
    };

    CloudProvider(SettingsBackend& settings, SecretStore& secrets, TaskRunner& tasks,
                  Endpoints endpoints = {}, QObject* parent = nullptr);
    ~CloudProvider() override;

    // The custom base address as accepted: trimmed, trailing "/" removed; https, or http on
    // "localhost", "127.0.0.1" or "::1" only; no user, password, query or fragment. None for
    // anything else.
    static std::optional<QUrl> validatedBaseURL(const QString& raw);
    // The text of a refused custom base address (German; `localized` it for the user).
    static QString invalidBaseURLText();
    // The text of an answer or model list that passed a limit (German).
    static QString tooLargeText();

    // The service, model and custom base address now in the settings.
    Choice currentChoice() const;

    // None when ready; else why not: an invalid custom base address, or no key known for the
    // selected service (a locked key counts as present). Answers from what it last learned of
    // the secret store.
    std::optional<QString> unavailabilityReason() const override;

    // Streams the answer of the selected service. Fails with missingAPIKey without a key,
    // providerUnavailable for an invalid custom address or an unusable stored key, httpError
    // for an error status, a refused redirect or an error event inside the answer, and
    // platformFailure for a broken connection, a time-out, an answer cut off before its end or
    // one past the limits above (pieces already handed on stay delivered).
    std::unique_ptr<TextPieceStream> stream(const QString& system, const QString& prompt) override;

    // The chat request of `choice` with `apiKey`. Throws AIError (providerUnavailable for an
    // invalid custom base address). Pure.
    static HttpRequest chatRequest(const Choice& choice, const Endpoints& endpoints,
                                   const QString& system, const QString& prompt,
                                   const QString& apiKey);
    // The model-list request of `choice` with `apiKey`. Throws AIError. Pure.
    static HttpRequest modelsRequest(const Choice& choice, const Endpoints& endpoints,
                                     const QString& apiKey);
    // The ids of a model-list answer of `service`, sorted; OpenAI's are filtered to chat models.
    // Another JSON shape gives an empty list; a body that is not JSON, or a list of more than
    // kMaxModels entries, throws AIError. Pure.
    static QStringList parseModelList(CloudService service, const QByteArray& body);

    // Lists the selected service's models with `typedKey` (white space at both ends dropped)
    // or, when it is empty, the stored key. `done` runs on the main thread, unless `context`
    // is gone by then.
    void listModels(const QString& typedKey, QObject* context,
                    std::function<void(const ModelList&)> done);

    // Whether `service` has a key, as last learned; false until first learned.
    bool hasAPIKey(CloudService service) const;
    // Learns again, in the background, which services have a key; apiKeyPresenceChanged()
    // follows on the main thread.
    void refreshAPIKeyPresence();
    // Stores `key` (white space at both ends dropped; empty removes the key) for `service`
    // in the background. `done` runs on the main thread with the error, if any, unless
    // `context` is gone; the presence is learned again after it.
    void storeAPIKey(CloudService service, const QString& key, QObject* context,
                     std::function<void(std::optional<APIKeyStoreError>)> done);

signals:
    void apiKeyPresenceChanged();

private:
    struct Shared;

    SettingsBackend& m_settings;
    TaskRunner& m_tasks;
    Endpoints m_endpoints;
    std::shared_ptr<Shared> m_shared;
    QHash<CloudService, bool> m_keyPresence;
    // Raised for a service each time a store of its key reports back: a presence reading
    // begun before that is older than what the store reported and is not taken for it.
    QHash<CloudService, quint64> m_keyWrites;
};
