/*
 * Sends chat and model-list requests to the chosen cloud service and keeps track of which services
 * have a stored key. A request copies the current choice, reads the key on a background task,
 * builds the HTTP request and hands it to the shared client, whose callbacks run on the client's
 * thread. Chat answers flow from there through AnswerReader and its parser into the returned
 * stream, while model lists and key results go back through runOnMain. Presence and write counts
 * are changed only on the main thread, so hasAPIKey answers from memory without touching the
 * secret store.
 */
#include "CloudProvider.h"

#include "APIKeyStore.h"
#include "CloudHttpClient.h"
#include "ServerSentEventParser.h"
#include "ServiceErrorMessage.h"

#include <AppLanguage.h>
#include <BundleInfo.h>
#include <SettingsBackend.h>
#include <TaskRunner.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPointer>

#include <algorithm>
#include <array>

// Background tasks hold this by shared_ptr, so the key store and the client outlive a provider
// destroyed in the meantime. No callback given to the client may capture it: if the last reference
// were dropped on the client's thread, the client's destructor would wait for its own thread. The
// SecretStore is held by reference and has to outlive those tasks.
struct CloudProvider::Shared {
    Shared(SecretStore& secrets) : keys(secrets, BundleInfo::bundleIdentifier()) {}

    APIKeyStore keys;
    CloudHttpClient client;
};

namespace {

// Kept as source text and looked up at the place of use, so a later change of language takes
// effect.
const QString kInvalidBaseURLText = QStringLiteral(
    "Ungültige Basis-URL. Entfernte Endpunkte brauchen HTTPS; HTTP ist nur lokal erlaubt.");
const QString kTooLargeText =
    QStringLiteral("Die Antwort des Dienstes ist zu groß und wurde abgebrochen.");

AIError tooLarge() { return AIError::platformFailure(localized(kTooLargeText)); }

// Appends to `body` what of `bytes` still fits below CloudProvider::kMaxErrorBodyBytes; true
// once the body is full and reading should stop.
bool gatherErrorBody(QByteArray& body, QByteArrayView bytes) {
    // Never negative, since the body grows only here and stops at the limit. With room for 10
    // bytes and 25 arriving, the first 10 are kept and the result is true.
    const qsizetype room = CloudProvider::kMaxErrorBodyBytes - body.size();
    body.append(bytes.first(std::min(room, bytes.size())));
    return body.size() >= CloudProvider::kMaxErrorBodyBytes;
}

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// `text` with every occurrence of `key` replaced, so a server that echoes the key back never
// puts it in front of the user or into a log.
QString withoutKey(QString text, const QString& key) {
    // Replacing an empty string would insert the placeholder around each character of the text.
    if (!key.isEmpty()) {
        text.replace(key, QStringLiteral("[API-Key]"));
    }
    return text;
}

// The base must not end in a slash, or the path would hold two in a row. A base path of "/v1" with
// "models" gives "/v1/models", and an empty one gives "/models".
QUrl withPathBelow(QUrl base, const QString& component) {
    base.setPath(base.path() + QLatin1Char('/') + component);
    return base;
}

// The OpenAI-compatible base of `choice`; throws providerUnavailable with `invalidText` for
// an invalid custom address.
QUrl openAICompatibleBase(const CloudProvider::Choice& choice,
                          const CloudProvider::Endpoints& endpoints, const QString& invalidText) {
    switch (choice.service) {
    case CloudService::openAI: return endpoints.openAI;
    case CloudService::moonshot: return endpoints.moonshot;
    case CloudService::anthropic:
    case CloudService::custom: break;
    }
    // Validated here again because stream and listModels do not ask unavailabilityReason first,
    // and the address may have changed since it was last asked.
    const std::optional<QUrl> base = CloudProvider::validatedBaseURL(choice.customBaseURL);
    if (!base) {
        throw AIError::providerUnavailable(invalidText);
    }
    return *base;
}

QString transportFailureText(const CloudHttpClient::Ending& ending, const QString& key) {
    if (ending.kind == CloudHttpClient::Ending::Kind::timedOut) {
        // The text names the seconds itself, so it has to change together with
        // CloudHttpClient::kTransferTimeoutMs.
        return localized(QStringLiteral("Der Dienst hat 60 Sekunden lang nicht geantwortet."));
    }
    return withoutKey(
        localized(QStringLiteral("Keine Verbindung zum Dienst: %1")).arg(ending.errorText), key);
}

// Why a stored key cannot be used, if it cannot: missing, in a locked keyring, or with
// characters that would break the request.
std::optional<AIError> unusable(const APIKeyStore::ReadResult& stored) {
    // Tested before the missing key, because a locked read also comes back without one and would
    // otherwise ask the user for a key that may exist.
    if (stored.locked) {
        return AIError::providerUnavailable(localized(QStringLiteral(
            "Der Schlüsselbund des Systems ist gesperrt. Entsperre ihn, damit Tavrin den API-Key "
            "lesen kann.")));
    }
    if (!stored.key || stored.key->isEmpty()) {
        return AIError::missingAPIKey();
    }
    // Needed although store checks its input: listModels passes a typed key that was only trimmed,
    // and read does not check what it finds. Past this point the key is printable ASCII, so
    // toLatin1 loses nothing.
    if (!APIKeyStore::isUsableKey(*stored.key)) {
        return AIError::providerUnavailable(APIKeyStoreError::invalidKey().description());
    }
    return std::nullopt;
}

// The service's message as the user sees it: the key taken out before the text is cut, so no
// part of the key survives at the cut.
QString shownMessage(const QString& message, const QString& key) {
    return ServiceErrorMessage::oneLine(withoutKey(message, key));
}

// The error of an answer with `status` outside 200-299 and the gathered start of its body.
AIError statusError(int status, const QByteArray& body, const QString& key) {
    return AIError::httpError(status, shownMessage(ServiceErrorMessage::fromBody(body), key));
}

AIError redirectRefused(int status) {
    return AIError::httpError(
        status, localized(QStringLiteral("Weiterleitung an eine andere Adresse abgelehnt.")));
}

// Reads one streamed answer on the HTTP client's thread and hands its pieces to the producer.
class AnswerReader {
public:
    AnswerReader(CloudProtocol protocol, QString key, TextPieceProducer producer)
        : m_parser(protocol == CloudProtocol::anthropicMessages
                       ? ServerSentEventParser::Dialect::anthropic
                       : ServerSentEventParser::Dialect::openAICompatible),
          m_key(std::move(key)),
          m_producer(std::move(producer)) {}

    // Parses the body of a successful answer and gathers that of any other status for the error
    // text. After false the client does not call ended, so each path that returns false must have
    // ended the producer already, unless the consumer has left.
    bool received(int status, QByteArrayView bytes) {
        if (!isSuccess(status)) {
            if (gatherErrorBody(m_errorBody, bytes)) {
                failWithStatus(status);
                return false;
            }
            return true;
        }
        return handOn(m_parser.feed(bytes), status);
    }

    void ended(const CloudHttpClient::Ending& ending) {
        using Kind = CloudHttpClient::Ending::Kind;
        switch (ending.kind) {
        // The token given to the client is the producer's own, so a stream cancelled through it
        // gets no error on top.
        case Kind::cancelled: return;
        case Kind::redirectRefused: m_producer.fail(redirectRefused(ending.status)); return;
        case Kind::transportFailure:
        case Kind::timedOut:
            // Pieces already handed on stay delivered; a gathered error body is dropped.
            m_producer.fail(AIError::platformFailure(transportFailureText(ending, m_key)));
            return;
        case Kind::complete: break;
        }
        // An error body that stayed below the limit is reported here; one that filled it was
        // already reported by received.
        if (!isSuccess(ending.status)) {
            failWithStatus(ending.status);
            return;
        }
        // The parser may still hold text from the last bytes, and it goes through the same limits
        // and checks as the rest. On false the stream has ended, so returning here keeps it from
        // being ended twice.
        if (!handOn(m_parser.finish(), ending.status)) {
            return;
        }
        // A connection that closed cleanly does not prove a whole answer, so the parser's view
        // decides between finishing and failing.
        if (m_parser.isComplete()) {
            m_producer.finish();
        } else {
            m_producer.fail(AIError::platformFailure(localized(
                QStringLiteral("Die Antwort des Dienstes brach ab, bevor sie vollständig war."))));
        }
    }

private:
    // Hands on `pieces`; false when reading should stop (the consumer left or the answer
    // ended).
    bool handOn(const QStringList& pieces, int status) {
        // Pieces go out before the parser's state is looked at, so text that came in the same
        // bytes as an error or the end still reaches the consumer.
        for (const QString& piece : pieces) {
            m_answerCharacters += piece.size();
            // Counts UTF-16 units over the whole answer. A piece that brings the sum exactly to
            // the limit is passed on; one that exceeds it is withheld and fails the stream.
            if (m_answerCharacters > CloudProvider::kMaxAnswerCharacters) {
                m_producer.fail(tooLarge());
                return false;
            }
            if (!m_producer.yield(piece)) {
                return false;
            }
        }
        // Overflow and error are tested before the end, so an answer that is both ended and faulty
        // fails and is not reported as finished.
        if (m_parser.isOverflowed()) {
            m_producer.fail(tooLarge());
            return false;
        }
        if (m_parser.errorMessage()) {
            // The status is in the 200 range here, because this error arrived inside a stream the
            // service had already accepted.
            m_producer.fail(
                AIError::httpError(status, shownMessage(*m_parser.errorMessage(), m_key)));
            return false;
        }
        // Finishes as soon as the parser sees the end, without waiting for the service to close
        // the connection; returning false makes the client close it.
        if (m_parser.isEnded()) {
            m_producer.finish();
            return false;
        }
        return true;
    }

    void failWithStatus(int status) {
        // Built before the body is cleared, because the message is read from it. Clearing frees
        // the memory while the callbacks still hold this reader.
        const AIError error = statusError(status, m_errorBody, m_key);
        m_errorBody = QByteArray();
        m_producer.fail(error);
    }

    ServerSentEventParser m_parser;
    qsizetype m_answerCharacters = 0;
    QByteArray m_errorBody;
    QString m_key;
    TextPieceProducer m_producer;
};

}  // namespace

CloudProvider::CloudProvider(SettingsBackend& settings, SecretStore& secrets, TaskRunner& tasks,
                             Endpoints endpoints, QObject* parent)
    : QObject(parent),
      m_settings(settings),
      m_tasks(tasks),
      m_endpoints(std::move(endpoints)),
      m_shared(std::make_shared<Shared>(secrets)) {
    // Runs in the background, so until its result reaches the main thread hasAPIKey returns false
    // and unavailabilityReason reports a missing key.
    refreshAPIKeyPresence();
}

CloudProvider::~CloudProvider() = default;

QString CloudProvider::invalidBaseURLText() { return kInvalidBaseURLText; }

QString CloudProvider::tooLargeText() { return kTooLargeText; }

std::optional<QUrl> CloudProvider::validatedBaseURL(const QString& raw) {
    QString text = raw.trimmed();
    while (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    // Catches an address typed without a scheme: "localhost:8080" parses as scheme "localhost"
    // with no host and is refused.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        return std::nullopt;
    }
    // withPathBelow changes only the path, so a user name, query or fragment would be carried
    // along into the request address. A lone "?" at the end counts as a query as well.
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasQuery() ||
        url.hasFragment()) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return url;
    }
    if (scheme == QLatin1String("http")) {
        const QString host = url.host().toLower();
        if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
            host == QLatin1String("::1")) {
            return url;
        }
    }
    return std::nullopt;
}

// Takes service, model and address together, so a request already under way is not affected when
// the settings change.
CloudProvider::Choice CloudProvider::currentChoice() const {
    return {CloudServices::selectedService(m_settings), CloudServices::selectedModel(m_settings),
            m_settings.stringValue(kCustomBaseURLKey)};
}

// Checks only what is known without blocking. A locked keyring or a key with unusable characters
// shows up when a request reads the key. The address comes first, so an invalid one is reported
// even while no key is connected.
std::optional<QString> CloudProvider::unavailabilityReason() const {
    const Choice choice = currentChoice();
    if (choice.service == CloudService::custom && !validatedBaseURL(choice.customBaseURL)) {
        return localized(kInvalidBaseURLText);
    }
    if (!hasAPIKey(choice.service)) {
        return localized(QStringLiteral("Noch kein API-Key verbunden."));
    }
    return std::nullopt;
}

// Builds the streaming request in the form the service's protocol expects. The key must have
// passed unusable, as toLatin1 would garble other characters. Throws AIError when a custom address
// is invalid.
CloudProvider::HttpRequest CloudProvider::chatRequest(const Choice& choice,
                                                      const Endpoints& endpoints,
                                                      const QString& system, const QString& prompt,
                                                      const QString& apiKey) {
    HttpRequest http;
    http.verb = "POST";
    QJsonObject body;
    if (CloudServices::protocol(choice.service) == CloudProtocol::anthropicMessages) {
        QUrl url = endpoints.anthropic;
        // Replaces any path and query of the endpoint, unlike the other branch, which appends to
        // the path of its base.
        url.setPath(QStringLiteral("/v1/messages"));
        url.setQuery(QString());
        http.request.setUrl(url);
        http.request.setRawHeader("x-api-key", apiKey.toLatin1());
        http.request.setRawHeader("anthropic-version", QByteArray(kAnthropicVersion.data()));
        body.insert(QStringLiteral("model"), choice.model);
        // The Messages API demands an output limit in each request; the other branch sends none.
        body.insert(QStringLiteral("max_tokens"), kAnthropicMaxTokens);
        body.insert(QStringLiteral("stream"), true);
        // This protocol takes the system text as a field of its own, whereas the other one expects
        // it as the first message.
        body.insert(QStringLiteral("system"), system);
        body.insert(QStringLiteral("messages"),
                    QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                           {QStringLiteral("content"), prompt}}});
    } else {
        // Not looked up on this road: the text reaches the user in German in both languages.
        const QUrl base = openAICompatibleBase(choice, endpoints, kInvalidBaseURLText);
        http.request.setUrl(withPathBelow(base, QStringLiteral("chat/completions")));
        http.request.setRawHeader("Authorization", "Bearer " + apiKey.toLatin1());
        body.insert(QStringLiteral("model"), choice.model);
        body.insert(QStringLiteral("stream"), true);
        body.insert(QStringLiteral("messages"),
                    QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                           {QStringLiteral("content"), system}},
                               QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                           {QStringLiteral("content"), prompt}}});
    }
    http.request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    http.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return http;
}

// Leaves the body empty, which together with "GET" makes the client send a plain get. Needs a
// checked key and throws AIError for an invalid custom address, as chatRequest does.
CloudProvider::HttpRequest CloudProvider::modelsRequest(const Choice& choice,
                                                        const Endpoints& endpoints,
                                                        const QString& apiKey) {
    HttpRequest http;
    http.verb = "GET";
    if (CloudServices::protocol(choice.service) == CloudProtocol::anthropicMessages) {
        QUrl url = endpoints.anthropic;
        url.setPath(QStringLiteral("/v1/models"));
        // Asks for up to 100 entries in one answer; no further page is requested.
        url.setQuery(QStringLiteral("limit=100"));
        http.request.setUrl(url);
        http.request.setRawHeader("x-api-key", apiKey.toLatin1());
        http.request.setRawHeader("anthropic-version", QByteArray(kAnthropicVersion.data()));
    } else {
        const QUrl base = openAICompatibleBase(choice, endpoints, localized(kInvalidBaseURLText));
        http.request.setUrl(withPathBelow(base, QStringLiteral("models")));
        http.request.setRawHeader("Authorization", "Bearer " + apiKey.toLatin1());
    }
    return http;
}

// Separates broken from unfamiliar answers: invalid JSON throws, valid JSON of another shape gives
// an empty list, and an entry whose id is missing or not a string is skipped.
QStringList CloudProvider::parseModelList(CloudService service, const QByteArray& body) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw AIError::platformFailure(
            localized(QStringLiteral("Die Modellliste des Dienstes ist kein gültiges JSON (%1)."))
                .arg(parseError.errorString()));
    }
    // For a document that is not an object, object() is empty and the value undefined, so the
    // lookup may come before the check.
    const QJsonValue data = document.object().value(QLatin1String("data"));
    if (!document.isObject() || !data.isArray()) {
        return {};
    }
    // Counts the raw entries, before unsuitable models are filtered out.
    if (data.toArray().size() > kMaxModels) {
        throw tooLarge();
    }
    QStringList ids;
    for (const QJsonValue& entry : data.toArray()) {
        if (!entry.isObject()) {
            return {};  // not a list of objects: another shape
        }
        const QJsonValue id = entry.toObject().value(QLatin1String("id"));
        if (id.isString()) {
            ids.append(id.toString());
        }
    }
    // Only this service's list is filtered; the other services' ids are kept as they come.
    if (service == CloudService::openAI) {
        static const std::array<QLatin1StringView, 9> kNotForChat = {
            QLatin1StringView("embedding"),  QLatin1StringView("whisper"),
            QLatin1StringView("tts"),        QLatin1StringView("dall-e"),
            QLatin1StringView("audio"),      QLatin1StringView("realtime"),
            QLatin1StringView("moderation"), QLatin1StringView("transcribe"),
            QLatin1StringView("image")};
        ids.removeIf([](const QString& id) {
            // "gpt-4o" stays and "text-embedding-3-small" goes by its prefix.
            // "omni-moderation-latest" passes the prefix test because of its "o" and is dropped by
            // the word "moderation". Both tests are case-sensitive.
            if (!id.startsWith(QLatin1String("gpt")) && !id.startsWith(QLatin1Char('o'))) {
                return true;
            }
            return std::any_of(kNotForChat.cbegin(), kNotForChat.cend(),
                               [&id](QLatin1StringView word) { return id.contains(word); });
        });
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Returns the stream at once. A missing key, an invalid address or a failed request arrives as the
// stream's error and not as an exception.
std::unique_ptr<TextPieceStream> CloudProvider::stream(const QString& system,
                                                       const QString& prompt) {
    // Named, not a structured binding: the lambdas below capture the producer, which clang
    // before 16 refuses for a binding.
    auto created = TextPieceStream::create();
    std::unique_ptr<TextPieceStream> stream = std::move(created.first);
    TextPieceProducer producer = std::move(created.second);
    // Read before the task starts, so the settings are not touched from the background.
    const Choice choice = currentChoice();
    m_tasks.runInBackground([shared = m_shared, endpoints = m_endpoints, choice, system, prompt,
                             producer = std::move(producer)] {
        // A stream cancelled while the task was waiting costs neither a secret-store read nor a
        // request.
        if (producer.isCancelled()) {
            return;
        }
        const APIKeyStore::ReadResult stored = shared->keys.read(choice.service);
        if (const std::optional<AIError> error = unusable(stored)) {
            producer.fail(*error);
            return;
        }
        const QString key = *stored.key;
        HttpRequest http;
        try {
            http = chatRequest(choice, endpoints, system, prompt, key);
        } catch (const AIError& error) {
            producer.fail(error);
            return;
        }
        // Shared because both callbacks need the same parser and counters. They run on the
        // client's thread alone, so the reader needs no lock.
        auto reader =
            std::make_shared<AnswerReader>(CloudServices::protocol(choice.service), key, producer);
        shared->client.send(
            std::move(http.request), http.verb, http.body, producer.cancellationToken(),
            {[reader](int status, QByteArrayView bytes) { return reader->received(status, bytes); },
             [reader](const CloudHttpClient::Ending& ending) { reader->ended(ending); }});
    });
    return stream;
}

// Fetches the model list with the typed key, or with the stored one when nothing was typed, so a
// key can be tried before it is stored. done runs on the main thread, and not at all once a given
// context is gone. Destroying the provider can drop a running request, in which case done is not
// called either.
void CloudProvider::listModels(const QString& typedKey, QObject* context,
                               std::function<void(const ModelList&)> done) {
    const Choice choice = currentChoice();
    // Captured as a plain pointer, so the TaskRunner has to outlive the request.
    TaskRunner* tasks = &m_tasks;
    // Hands the result to the main thread.
    auto deliver = [tasks, guard = QPointer<QObject>(context), guarded = context != nullptr,
                    done = std::move(done)](ModelList result) {
        tasks->runOnMain([guard, guarded, done, result = std::move(result)] {
            // guarded tells a context that was never given, where done still runs, from one that
            // has been destroyed. The test runs on the main thread, right before the call.
            if (!guarded || !guard.isNull()) {
                done(result);
            }
        });
    };
    const QString typed = typedKey.trimmed();
    m_tasks.runInBackground(
        [shared = m_shared, endpoints = m_endpoints, choice, typed, deliver = std::move(deliver)] {
            const APIKeyStore::ReadResult stored = typed.isEmpty()
                                                       ? shared->keys.read(choice.service)
                                                       : APIKeyStore::ReadResult{typed, false};
            if (const std::optional<AIError> error = unusable(stored)) {
                deliver({{}, *error});
                return;
            }
            const QString key = *stored.key;
            HttpRequest http;
            try {
                http = modelsRequest(choice, endpoints, key);
            } catch (const AIError& error) {
                deliver({{}, error});
                return;
            }
            auto body = std::make_shared<QByteArray>();
            // Past a limit the answer is not read further and no end is reported: the result
            // is delivered here.
            shared->client.send(
                std::move(http.request), http.verb, http.body, nullptr,
                {[body, key, deliver](int status, QByteArrayView bytes) {
                     if (!isSuccess(status)) {
                         if (gatherErrorBody(*body, bytes)) {
                             // Delivered before the body is emptied, because the error text is
                             // taken from it.
                             deliver({{}, statusError(status, *body, key)});
                             *body = QByteArray();
                             return false;
                         }
                         return true;
                     }
                     // Checked before appending, so the buffer never grows past the limit; a list
                     // of exactly the limit is still accepted.
                     if (body->size() + bytes.size() > CloudProvider::kMaxModelListBytes) {
                         *body = QByteArray();
                         deliver({{}, tooLarge()});
                         return false;
                     }
                     body->append(bytes);
                     return true;
                 },
                 [body, key, choice, deliver](const CloudHttpClient::Ending& ending) {
                     using Kind = CloudHttpClient::Ending::Kind;
                     switch (ending.kind) {
                     case Kind::cancelled: deliver({{}, AIError::cancelled()}); return;
                     case Kind::redirectRefused:
                         deliver({{}, redirectRefused(ending.status)});
                         return;
                     case Kind::transportFailure:
                     case Kind::timedOut:
                         deliver({{}, AIError::platformFailure(transportFailureText(ending, key))});
                         return;
                     case Kind::complete: break;
                     }
                     if (!isSuccess(ending.status)) {
                         deliver({{}, statusError(ending.status, *body, key)});
                         return;
                     }
                     // Runs inside a callback on the client's thread, so a parse error has to
                     // become a result here and must not escape into the event loop.
                     try {
                         deliver({parseModelList(choice.service, *body), std::nullopt});
                     } catch (const AIError& error) {
                         deliver({{}, error});
                     }
                 }});
        });
}

bool CloudProvider::hasAPIKey(CloudService service) const {
    // A service not looked up yet counts as having no key.
    return m_keyPresence.value(service, false);
}

// Looks up each service in the background and merges the results on the main thread. writesBefore
// holds the write counts from the start, so that a key stored in the meantime can be recognised.
void CloudProvider::refreshAPIKeyPresence() {
    TaskRunner* tasks = &m_tasks;
    m_tasks.runInBackground([shared = m_shared, tasks, self = QPointer<CloudProvider>(this),
                             writesBefore = m_keyWrites] {
        QHash<CloudService, bool> presence;
        for (const CloudService service : kAllCloudServices) {
            presence.insert(service, shared->keys.isPresent(service));
        }
        tasks->runOnMain([self, presence, writesBefore] {
            if (self.isNull()) {
                return;
            }
            for (auto it = presence.cbegin(); it != presence.cend(); ++it) {
                // Example: the refresh starts at count 0 and a store raises it to 1 before the
                // merge. The counts differ, so the older finding is dropped and the one from
                // storeAPIKey stays. A service never written has count 0 on both sides.
                if (self->m_keyWrites.value(it.key()) == writesBefore.value(it.key())) {
                    self->m_keyPresence.insert(it.key(), it.value());
                }
            }
            // Sent after each refresh, even when no presence changed.
            emit self->apiKeyPresenceChanged();
        });
    });
}

// Stores or, for an empty key, removes the key in the background and reports on the main thread.
// done receives no value on success and may itself be empty.
void CloudProvider::storeAPIKey(CloudService service, const QString& key, QObject* context,
                                std::function<void(std::optional<APIKeyStoreError>)> done) {
    TaskRunner* tasks = &m_tasks;
    m_tasks.runInBackground([shared = m_shared, tasks, self = QPointer<CloudProvider>(this),
                             guard = QPointer<QObject>(context), guarded = context != nullptr,
                             service, key, done = std::move(done)] {
        std::optional<APIKeyStoreError> error;
        try {
            shared->keys.store(service, key);
        } catch (const APIKeyStoreError& failure) {
            error = failure;
        }
        // Asked of the store and not derived from the outcome: an empty key removes the item, and
        // after a failed write the old key may or may not be back.
        const bool present = shared->keys.isPresent(service);
        tasks->runOnMain([self, guard, guarded, service, present, error, done] {
            // The write stands even if the provider is gone by now; only its memory and signal are
            // skipped, and done can still run.
            if (!self.isNull()) {
                self->m_keyPresence.insert(service, present);
                // Raised after failures too, in the same main-thread step as the presence, so a
                // refresh started earlier cannot overwrite the newer finding.
                ++self->m_keyWrites[service];
                emit self->apiKeyPresenceChanged();
            }
            // Comes after the update above, so done already sees the new presence through
            // hasAPIKey.
            if (done && (!guarded || !guard.isNull())) {
                done(error);
            }
        });
    });
}
