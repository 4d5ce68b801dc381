// The cloud provider against a loopback server: the requests each service gets, byte for byte;
// streamed answers, error answers, error events, cut-off answers, cancelling, redirects; the
// model list; and the custom base address.

#include <CloudProvider.h>

#include <AIError.h>
#include <AppLanguage.h>
#include <BundleInfo.h>
#include <CloudService.h>
#include <TextPieceStream.h>

#include <FakeSecretStore.h>
#include <FakeSettingsBackend.h>
#include <LoopbackHttpServer.h>
#include <QtApplicationEnvironment.h>
#include <QtTaskRunner.h>
#include <ResidentMemory.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << bytes.toStdString(); }
QT_END_NAMESPACE

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("CloudProviderTest"));

using Response = LoopbackHttpServer::Response;
using Write = LoopbackHttpServer::Write;

const QString kKey = QStringLiteral("sk-test-0123456789abcdef");

// What a consumer saw of one stream.
struct Received {
    QStringList pieces;
    bool finished = false;
    std::optional<AIError> error;

    bool ended() const { return finished || error.has_value(); }
};

std::shared_ptr<Received> consume(TextPieceStream& stream) {
    auto received = std::make_shared<Received>();
    QObject::connect(&stream, &TextPieceStream::piece,
                     [received](const QString& text) { received->pieces << text; });
    QObject::connect(&stream, &TextPieceStream::finished,
                     [received] { received->finished = true; });
    QObject::connect(&stream, &TextPieceStream::failed,
                     [received](const AIError& error) { received->error = error; });
    return received;
}

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(TAVRIN_AI_FIXTURES "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QByteArray openAIEvent(const QByteArray& content) {
    return "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + content +
           "\"},\"finish_reason\":null}]}\n\n";
}

QByteArray anthropicEvent(const QByteArray& text) {
    return "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,"
           "\"delta\":{\"type\":\"text_delta\",\"text\":\"" +
           text + "\"}}\n\n";
}

const QByteArray kOpenAIDone = "data: [DONE]\n\n";
const QByteArray kAnthropicStop = "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";

class CloudProviderTest : public ::testing::Test {
protected:
    void TearDown() override { AppLanguages::setSettingReader({}); }
    static void useLanguage(const char* raw) {
        AppLanguages::setSettingReader([value = QString::fromUtf8(raw)] { return value; });
    }

    FakeSettingsBackend settings;
    FakeSecretStore secrets;
    QtTaskRunner tasks;
    const QString service = BundleInfo::bundleIdentifier();

    // A provider whose fixed services all point at `server`.
    std::unique_ptr<CloudProvider> provider(const LoopbackHttpServer& server) {
        CloudProvider::Endpoints endpoints;
        endpoints.anthropic = QUrl(server.url());
        endpoints.openAI = QUrl(server.url("/openai/v1"));
        endpoints.moonshot = QUrl(server.url("/moonshot/v1"));
        return std::make_unique<CloudProvider>(settings, secrets, tasks, endpoints);
    }

    void choose(CloudService chosen, const QString& model = QString()) {
        CloudServices::setSelectedService(settings, chosen);
        settings.setValue(QString(CloudServices::kSelectedModelKey), model);
    }
    void storeKey(CloudService chosen, const QByteArray& key) {
        secrets.put(service, CloudServices::keyAccount(chosen), key);
    }

    // Streams one answer and waits for its end.
    std::shared_ptr<Received> ask(CloudProvider& cloud, const QString& system = u"Sei kurz."_qs,
                                  const QString& prompt = u"Hallo"_qs) {
        std::unique_ptr<TextPieceStream> stream = cloud.stream(system, prompt);
        auto received = consume(*stream);
        EXPECT_TRUE(LoopbackHttpServer::waitUntil([&] { return received->ended(); }));
        return received;
    }

    CloudProvider::ModelList listModels(CloudProvider& cloud, const QString& typedKey = {}) {
        std::optional<CloudProvider::ModelList> result;
        QObject context;
        cloud.listModels(typedKey, &context,
                         [&result](const CloudProvider::ModelList& list) { result = list; });
        EXPECT_TRUE(LoopbackHttpServer::waitUntil([&] { return result.has_value(); }));
        return result.value_or(CloudProvider::ModelList{});
    }
};

// The request as a fixture holds it: the server's port replaced by "PORT", and the value of
// "Accept-Language", which Qt takes from the machine's locale, by "LANGUAGES".
QByteArray normalized(const LoopbackHttpServer& server, QByteArray raw) {
    raw.replace("Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n",
                "Host: 127.0.0.1:PORT\r\n");
    const qsizetype language = raw.indexOf("\r\nAccept-Language: ");
    if (language >= 0) {
        const qsizetype start = language + 19;
        raw.replace(start, raw.indexOf("\r\n", start) - start, "LANGUAGES");
    }
    return raw;
}

TEST_F(CloudProviderTest, EachServiceGetsItsRequestByteForByte) {
    struct Row {
        CloudService service;
        const char* model;
        const char* chatFixture;
        const char* modelsFixture;
    } rows[] = {
        {CloudService::anthropic, "", "anthropic-chat.http", "anthropic-models.http"},
        {CloudService::openAI, "gpt-test", "openai-chat.http", "openai-models.http"},
        {CloudService::moonshot, "", "moonshot-chat.http", "moonshot-models.http"},
        {CloudService::custom, " ", "custom-chat.http", "custom-models.http"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CloudServices::rawValue(row.service).toStdString());
        LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
            if (request.method == "GET") {
                return Response::ok(R"({"data":[]})");
            }
            return Response::eventStream({{0, kOpenAIDone, {}}});
        });
        choose(row.service, QString::fromUtf8(row.model));
        settings.setValue(QString(CloudProvider::kCustomBaseURLKey),
                          QStringLiteral("  ") + server.url("/custom/v1") + QStringLiteral("//\n"));
        storeKey(row.service, kKey.toUtf8());
        auto cloud = provider(server);
        const auto received =
            ask(*cloud, u"Sei kurz und höflich."_qs, u"Schreib \"Grüezi\"\nin 2 Zeilen 👋"_qs);
        EXPECT_TRUE(received->finished);
        const CloudProvider::ModelList models = listModels(*cloud);
        EXPECT_FALSE(models.error) << models.error->description().toStdString();
        const QList<LoopbackHttpServer::Request> requests = server.requests();
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(normalized(server, requests[0].raw), fixture(QString::fromUtf8(row.chatFixture)));
        EXPECT_EQ(normalized(server, requests[1].raw),
                  fixture(QString::fromUtf8(row.modelsFixture)));
    }
}

TEST_F(CloudProviderTest, PiecesArriveInOrderAsTheServerWritesThem) {
    struct Row {
        CloudService service;
        QList<Write> writes;
    } rows[] = {
        {CloudService::openAI,
         {{0, openAIEvent("Grü"), {}},
          {20, openAIEvent("ezi"), {}},
          {20, openAIEvent(""), {}},
          {20,
           "data: {\"choices\":[{\"delta\":{\"content\":null},\"finish_reason\":\"stop\"}]}\n",
           {}},
          {5, kOpenAIDone, {}}}},
        {CloudService::anthropic,
         {{0, "event: message_start\ndata: {\"type\":\"message_start\"}\n\n", {}},
          {20, anthropicEvent("Grü"), {}},
          {20, anthropicEvent("ezi"), {}},
          {20, anthropicEvent(""), {}},
          {20, kAnthropicStop, {}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CloudServices::rawValue(row.service).toStdString());
        LoopbackHttpServer server(Response::eventStream(row.writes));
        choose(row.service);
        storeKey(row.service, kKey.toUtf8());
        auto cloud = provider(server);
        const auto received = ask(*cloud);
        EXPECT_EQ(received->pieces, (QStringList{u"Grü"_qs, u"ezi"_qs, QString()}));
        EXPECT_TRUE(received->finished);
        EXPECT_FALSE(received->error);
    }
}

// An error answer shows the service's own message from the usual JSON shapes, in one line and
// bounded, with the key taken out; a body that is no such message (an HTML page of a proxy,
// plain text, nothing, a body cut at the read limit) is never shown: the status is said in the
// user's words instead. The same on both roads a status reaches the user by.
TEST_F(CloudProviderTest, ErrorAnswersSayWhatWentWrongWithoutTheRawBody) {
    const QByteArray html =
        "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad "
        "Gateway</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
    const QString longMessage = QString::fromUtf8(QByteArray("Zu lang. ").repeated(100));
    const QByteArray textPlain = "Content-Type: text/plain\r\n";
    const QByteArray textHtml = "Content-Type: text/html\r\n";
    const QByteArray json = "Content-Type: application/json\r\n";
    struct Row {
        const char* name;
        int status;
        QByteArray headers;
        QByteArray body;
        QString german;
        QString english;
    } rows[] = {
        {"invalid key, JSON over several lines", 401, json,
         "{\n    \"error\": {\n        \"message\": \"Incorrect API key provided: " +
             kKey.toUtf8() +
             ". You can find your API key at https://platform.openai.com/account/api-keys.\",\n"
             "        \"type\": \"invalid_request_error\",\n        \"param\": null,\n"
             "        \"code\": \"invalid_api_key\"\n    }\n}\n",
         u"API-Fehler 401: Incorrect API key provided: [API-Key]. You can find your API key at "
         u"https://platform.openai.com/account/api-keys."_qs,
         u"API error 401: Incorrect API key provided: [API-Key]. You can find your API key at "
         u"https://platform.openai.com/account/api-keys."_qs},
        {"forbidden as plain text", 403, textPlain, "Forbidden\n",
         u"API-Fehler 403: Kein Zugriff – der API-Key ist dafür nicht freigeschaltet."_qs,
         u"API error 403: Access denied – the API key is not enabled for this."_qs},
        {"unknown model, the error a text", 404, json,
         R"({"error":"model \"gpt-9\" not found, try pulling it first"})",
         u"API-Fehler 404: model \"gpt-9\" not found, try pulling it first"_qs,
         u"API error 404: model \"gpt-9\" not found, try pulling it first"_qs},
        {"not found as detail", 404, json, R"({"detail":"Not Found"})",
         u"API-Fehler 404: Not Found"_qs, u"API error 404: Not Found"_qs},
        {"not found as HTML", 404, textHtml, "<html><body>404</body></html>",
         u"API-Fehler 404: Modell oder Adresse nicht gefunden."_qs,
         u"API error 404: Model or address not found."_qs},
        {"rate limit, an error event's shape", 429, json,
         R"({"type":"error","error":{"type":"rate_limit_error","message":"Number of request )"
         R"(tokens has exceeded your per-minute rate limit"}})",
         u"API-Fehler 429: Number of request tokens has exceeded your per-minute rate limit"_qs,
         u"API error 429: Number of request tokens has exceeded your per-minute rate limit"_qs},
        {"rate limit without a body", 429, json, "",
         u"API-Fehler 429: Zu viele Anfragen oder Kontingent aufgebraucht – versuche es später "
         u"noch einmal."_qs,
         u"API error 429: Too many requests or quota used up – try again later."_qs},
        {"server error, a message at the top", 500, json,
         R"({"message":"Internal server error","request_id":"req_1"})",
         u"API-Fehler 500: Internal server error"_qs, u"API error 500: Internal server error"_qs},
        {"server error without a message", 500, json, R"({"error":{"code":500}})",
         u"API-Fehler 500: Fehler beim Dienst – versuche es später noch einmal."_qs,
         u"API error 500: Error at the service – try again later."_qs},
        {"server error without a body", 500, json, "",
         u"API-Fehler 500: Fehler beim Dienst – versuche es später noch einmal."_qs,
         u"API error 500: Error at the service – try again later."_qs},
        {"not implemented, an HTML page", 501, textHtml, html,
         u"API-Fehler 501: Fehler beim Dienst – versuche es später noch einmal."_qs,
         u"API error 501: Error at the service – try again later."_qs},
        {"bad gateway, an HTML page", 502, textHtml, html,
         u"API-Fehler 502: Der Dienst ist gerade nicht erreichbar – versuche es später noch "
         u"einmal."_qs,
         u"API error 502: The service is not reachable right now – try again later."_qs},
        {"a message over several lines with control characters", 503, json,
         "{\"error\":\"Wartung\\n\\tbis 14 Uhr\\r\\n\\u0007\\u202e\"}",
         u"API-Fehler 503: Wartung bis 14 Uhr"_qs, u"API error 503: Wartung bis 14 Uhr"_qs},
        {"a message in a top-level array", 400, json,
         R"([{"error":{"code":400,"message":"API key not valid.","status":"INVALID_ARGUMENT"}}])",
         u"API-Fehler 400: API key not valid."_qs, u"API error 400: API key not valid."_qs},
        {"a long message", 400, json, "{\"error\":{\"message\":\"" + longMessage.toUtf8() + "\"}}",
         u"API-Fehler 400: "_qs + longMessage.left(199) + u"…"_qs,
         u"API error 400: "_qs + longMessage.left(199) + u"…"_qs},
        {"a huge body cut at the read limit", 500, json,
         "{\"error\":{\"message\":\"" + QByteArray(1024 * 1024, 'x') + "\"}}",
         u"API-Fehler 500: Fehler beim Dienst – versuche es später noch einmal."_qs,
         u"API error 500: Error at the service – try again later."_qs},
        {"invalid UTF-8 in the message", 400, json,
         "{\"error\":{\"message\":\"Schl\xFCssel ung\xC3\xBCltig\"}}",
         u"API-Fehler 400: Schl\uFFFDssel ungültig"_qs,
         u"API error 400: Schl\uFFFDssel ungültig"_qs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* language : {"de", "en"}) {
            SCOPED_TRACE(language);
            useLanguage(language);
            const QString& expected = QLatin1String(language) == u"de" ? row.german : row.english;
            LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
                return Response::status(row.status, row.body, row.headers);
            });
            choose(CloudService::openAI);
            storeKey(CloudService::openAI, kKey.toUtf8());
            auto cloud = provider(server);

            const auto received = ask(*cloud);
            ASSERT_TRUE(received->error);
            EXPECT_EQ(received->error->kind(), AIError::Kind::httpError);
            EXPECT_EQ(received->error->statusCode(), row.status);
            EXPECT_EQ(received->error->description(), expected) << "answer";
            EXPECT_TRUE(received->pieces.isEmpty());

            const CloudProvider::ModelList listed = listModels(*cloud, kKey);
            ASSERT_TRUE(listed.error);
            EXPECT_EQ(listed.error->statusCode(), row.status);
            EXPECT_EQ(listed.error->description(), expected) << "model list";
        }
    }
}

TEST_F(CloudProviderTest, AnErrorEventInsideASuccessfulAnswerEndsItWithTheServersMessage) {
    struct Row {
        CloudService service;
        QByteArray first;
        QByteArray errorEvent;
        QByteArray after;
        QString message;
        QString description;
    } rows[] = {
        {CloudService::anthropic, anthropicEvent("Teil"),
         "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\","
         "\"message\":\"Overloaded\"}}\n\n",
         anthropicEvent("nie") + kAnthropicStop, u"Overloaded"_qs,
         u"Fehler des Dienstes: Overloaded"_qs},
        {CloudService::moonshot, openAIEvent("Teil"),
         "data: {\"error\":{\"message\":\"Das Kontingent ist erschöpft.\",\"type\":\"quota\"}}\n\n",
         openAIEvent("nie") + kOpenAIDone, u"Das Kontingent ist erschöpft."_qs,
         u"Fehler des Dienstes: Das Kontingent ist erschöpft."_qs},
        {CloudService::moonshot, openAIEvent("Teil"), "data: {\"error\":{\"code\":500}}\n\n",
         openAIEvent("nie") + kOpenAIDone, QString(),
         u"Der Dienst hat die Antwort mit einem Fehler beendet."_qs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CloudServices::rawValue(row.service).toStdString());
        LoopbackHttpServer server(Response::eventStream(
            {{0, row.first, {}}, {10, row.errorEvent, {}}, {10, row.after, {}}}));
        choose(row.service);
        storeKey(row.service, kKey.toUtf8());
        auto cloud = provider(server);
        const auto received = ask(*cloud);
        EXPECT_EQ(received->pieces, QStringList{u"Teil"_qs});
        EXPECT_FALSE(received->finished);
        ASSERT_TRUE(received->error);
        EXPECT_EQ(received->error->kind(), AIError::Kind::httpError);
        EXPECT_EQ(received->error->statusCode(), 200);
        EXPECT_EQ(received->error->message(), row.message);
        EXPECT_EQ(received->error->description(), row.description);
    }
    useLanguage("en");
    EXPECT_EQ(AIError::httpError(200, u"Overloaded"_qs).description(), u"Service error: Overloaded"_qs);
    useLanguage("de");
}

TEST_F(CloudProviderTest, ACutOffAnswerNeverLooksComplete) {
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n";
    struct Row {
        const char* name;
        Response response;
    } rows[] = {
        // The body ends cleanly, but the service never said the answer was complete.
        {"no end mark, chunked", Response::eventStream({{0, openAIEvent("Teil"), {}}})},
        {"no end mark, closed",
         Response::raw(head + "Connection: close\r\n\r\n" + openAIEvent("Teil"))},
        // The connection breaks inside the body.
        {"chunked body broken off",
         Response::eventStream({{0, openAIEvent("Teil"), {}}, {10, kOpenAIDone.left(4), {}}},
                               /*finish=*/false)},
        {"shorter than its length",
         Response::raw(head + "Content-Length: 500\r\nConnection: close\r\n\r\n" +
                       openAIEvent("Teil"))},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackHttpServer server(row.response);
        choose(CloudService::openAI);
        storeKey(CloudService::openAI, kKey.toUtf8());
        auto cloud = provider(server);
        const auto received = ask(*cloud);
        EXPECT_EQ(received->pieces, QStringList{u"Teil"_qs}) << "what came stays delivered";
        EXPECT_FALSE(received->finished);
        ASSERT_TRUE(received->error);
        EXPECT_EQ(received->error->kind(), AIError::Kind::platformFailure);
        EXPECT_FALSE(received->error->description().isEmpty());
    }
}

TEST_F(CloudProviderTest, CancellingMidStreamClosesTheConnection) {
    QList<Write> endless;
    for (int i = 0; i < 500; ++i) {
        endless.append({20, openAIEvent("x"), {}});
    }
    LoopbackHttpServer server(Response::eventStream(endless));
    choose(CloudService::openAI);
    storeKey(CloudService::openAI, kKey.toUtf8());
    auto cloud = provider(server);
    std::unique_ptr<TextPieceStream> stream = cloud->stream(u"s"_qs, u"p"_qs);
    auto received = consume(*stream);
    ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] { return received->pieces.size() >= 2; }));
    stream->cancel();
    EXPECT_TRUE(server.waitForClientDisconnects(1)) << "the server sees the connection close";
    const qsizetype seen = received->pieces.size();
    LoopbackHttpServer::waitUntil([] { return false; }, 150);
    EXPECT_EQ(received->pieces.size(), seen);
    EXPECT_FALSE(received->ended()) << "a cancelled answer ends without finished or failed";

    // Destroying the stream stops the work just the same.
    LoopbackHttpServer second(Response::eventStream(endless));
    auto other = provider(second);
    stream = other->stream(u"s"_qs, u"p"_qs);
    received = consume(*stream);
    ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] { return !received->pieces.isEmpty(); }));
    stream.reset();
    EXPECT_TRUE(second.waitForClientDisconnects(1));
}

// What a consumer that keeps nothing saw of one stream: a huge answer costs the test no memory.
struct Tally {
    qsizetype characters = 0;
    qsizetype pieces = 0;
    bool finished = false;
    std::optional<AIError> error;

    bool ended() const { return finished || error.has_value(); }
};

std::shared_ptr<Tally> tally(TextPieceStream& stream) {
    auto seen = std::make_shared<Tally>();
    QObject::connect(&stream, &TextPieceStream::piece, [seen](const QString& text) {
        seen->characters += text.size();
        ++seen->pieces;
    });
    QObject::connect(&stream, &TextPieceStream::finished, [seen] { seen->finished = true; });
    QObject::connect(&stream, &TextPieceStream::failed,
                     [seen](const AIError& error) { seen->error = error; });
    return seen;
}

constexpr qint64 kMiB = 1024 * 1024;
// What one bounded read may add to the process's resident memory, the server's side included.
constexpr qint64 kAllowedGrowth = 64 * kMiB;

// The growth of the resident memory at its peak since the watch began.
struct MemoryWatch {
    const qint64 before = ResidentMemory::currentBytes();
    const bool started = ResidentMemory::resetPeak();

    qint64 peakGrowth() const { return ResidentMemory::peakBytes() - before; }
};

// `unit` over and over, made as the server sends it, until `budget` bytes or 20 seconds: to
// the client a body without end.
std::function<QByteArray()> repeated(const QByteArray& unit, qint64 budget) {
    QByteArray block;
    while (block.size() < 64 * 1024) {
        block += unit;
    }
    return [block, budget, sent = qint64(0), deadline = QDeadlineTimer(20'000)]() mutable {
        if (sent >= budget || deadline.hasExpired()) {
            return QByteArray();
        }
        sent += block.size();
        return block;  // shared, not copied
    };
}

Response endlessAnswer(int status, const QByteArray& start, const QByteArray& unit,
                       qint64 budget = 512 * kMiB) {
    return Response::generated(LoopbackHttpServer::statusLine(status) +
                                   "Content-Type: text/event-stream\r\nConnection: close\r\n\r\n",
                               [start, rest = repeated(unit, budget), first = true]() mutable {
                                   if (first && !start.isEmpty()) {
                                       first = false;
                                       return start;
                                   }
                                   return rest();
                               });
}

TEST_F(CloudProviderTest, AHugeOrEndlessAnswerEndsWithItsOwnErrorAndFreesItsMemory) {
    const AIError tooLarge = AIError::platformFailure(CloudProvider::tooLargeText());
    struct Row {
        const char* name;
        Response response;
        AIError::Kind kind;
        QString message;
    } rows[] = {
        {"one line of 300 MB without a break",
         endlessAnswer(200, "data: {\"choices\":[{\"delta\":{\"content\":\"", "x", 300 * kMiB),
         AIError::Kind::platformFailure, tooLarge.message()},
        {"events without end",
         endlessAnswer(200, {}, openAIEvent("ein Stück Text, ")), AIError::Kind::platformFailure,
         tooLarge.message()},
        {"an error body of 300 MB", endlessAnswer(500, {}, "Fehler ", 300 * kMiB),
         AIError::Kind::httpError, QString()},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackHttpServer server(row.response);
        choose(CloudService::openAI);
        storeKey(CloudService::openAI, kKey.toUtf8());
        auto cloud = provider(server);
        const MemoryWatch memory;
        ASSERT_TRUE(memory.started);

        std::unique_ptr<TextPieceStream> stream = cloud->stream(u"s"_qs, u"p"_qs);
        const auto seen = tally(*stream);
        ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] { return seen->ended(); }, 30'000));
        EXPECT_FALSE(seen->finished);
        ASSERT_TRUE(seen->error);
        EXPECT_EQ(seen->error->kind(), row.kind);
        EXPECT_EQ(seen->error->message(), row.message);
        EXPECT_LE(seen->characters, CloudProvider::kMaxAnswerCharacters);
        EXPECT_TRUE(server.waitForClientDisconnects(1)) << "reading stops at the limit";
        EXPECT_LT(memory.peakGrowth(), kAllowedGrowth);
    }
}

TEST_F(CloudProviderTest, CancellingAnEndlessAnswerStopsReadingAtOnce) {
    LoopbackHttpServer server(endlessAnswer(200, {}, openAIEvent("ein Stück Text, ")));
    choose(CloudService::openAI);
    storeKey(CloudService::openAI, kKey.toUtf8());
    auto cloud = provider(server);
    const MemoryWatch memory;
    ASSERT_TRUE(memory.started);

    std::unique_ptr<TextPieceStream> stream = cloud->stream(u"s"_qs, u"p"_qs);
    const auto seen = tally(*stream);
    ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] { return seen->pieces >= 1000; }));
    stream->cancel();
    const qsizetype atCancel = seen->pieces;
    EXPECT_TRUE(server.waitForClientDisconnects(1)) << "the connection closes";
    LoopbackHttpServer::waitUntil([] { return false; }, 100);
    EXPECT_EQ(seen->pieces, atCancel) << "nothing is handed on after the cancel";
    EXPECT_FALSE(seen->ended());
    EXPECT_LT(memory.peakGrowth(), kAllowedGrowth);
}

TEST_F(CloudProviderTest, AHugeModelListEndsWithItsOwnErrorAndFreesItsMemory) {
    // More entries than any service offers, in few bytes.
    QByteArray many = "{\"data\":[";
    for (int i = 0; i <= CloudProvider::kMaxModels; ++i) {
        many += "{\"id\":\"m" + QByteArray::number(i) + "\"},";
    }
    many.chop(1);
    many += "]}";
    EXPECT_THROW(CloudProvider::parseModelList(CloudService::custom, many), AIError);

    const QString tooLarge = AIError::platformFailure(CloudProvider::tooLargeText()).message();
    struct Row {
        const char* name;
        Response response;
        AIError::Kind kind;
        QString message;
    } rows[] = {
        {"300 MB of models", endlessAnswer(200, "{\"data\":[", "{\"id\":\"modell\"},", 300 * kMiB),
         AIError::Kind::platformFailure, tooLarge},
        {"more entries than allowed", Response::ok(many), AIError::Kind::platformFailure,
         tooLarge},
        {"an error body of 300 MB", endlessAnswer(503, {}, "Wartung ", 300 * kMiB),
         AIError::Kind::httpError, QString()},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackHttpServer server(row.response);
        choose(CloudService::moonshot);
        auto cloud = provider(server);
        const MemoryWatch memory;
        ASSERT_TRUE(memory.started);
        std::optional<CloudProvider::ModelList> result;
        QObject context;
        cloud->listModels(u"sk-typed"_qs, &context,
                          [&result](const CloudProvider::ModelList& list) { result = list; });
        ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] { return result.has_value(); }, 30'000));
        EXPECT_TRUE(result->ids.isEmpty());
        ASSERT_TRUE(result->error);
        EXPECT_EQ(result->error->kind(), row.kind);
        EXPECT_EQ(result->error->message(), row.message);
        EXPECT_LT(memory.peakGrowth(), kAllowedGrowth);
    }
}

TEST_F(CloudProviderTest, ARedirectToAnotherOriginIsRefusedAndSendsNothingThere) {
    LoopbackHttpServer elsewhere(
        Response::eventStream({{0, openAIEvent("fremd") + kOpenAIDone, {}}}));
    for (const int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request& request) {
            return Response::redirect(status,
                                      elsewhere.url(QString::fromUtf8(request.target)).toUtf8());
        });
        choose(CloudService::openAI);
        storeKey(CloudService::openAI, kKey.toUtf8());
        auto cloud = provider(server);
        const auto received = ask(*cloud);
        ASSERT_TRUE(received->error);
        EXPECT_EQ(received->error->kind(), AIError::Kind::httpError);
        EXPECT_EQ(received->error->statusCode(), status);
        EXPECT_TRUE(received->pieces.isEmpty());
        const CloudProvider::ModelList models = listModels(*cloud);
        ASSERT_TRUE(models.error);
        EXPECT_EQ(models.error->statusCode(), status);
    }
    EXPECT_EQ(elsewhere.requestCount(), 0) << "the key never reaches another port";
}

TEST_F(CloudProviderTest, ARedirectWithinTheOriginIsFollowed) {
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
        if (request.path() == "/openai/v1/chat/completions") {
            return Response::redirect(307, "/openai/v2/chat/completions");
        }
        return Response::eventStream({{0, openAIEvent("da") + kOpenAIDone, {}}});
    });
    choose(CloudService::openAI);
    storeKey(CloudService::openAI, kKey.toUtf8());
    auto cloud = provider(server);
    const auto received = ask(*cloud);
    EXPECT_TRUE(received->finished)
        << (received->error ? received->error->description().toStdString() : "");
    EXPECT_EQ(received->pieces, QStringList{u"da"_qs});
    const QList<LoopbackHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, requests[0].body);
}

TEST_F(CloudProviderTest, NoCookieIsKeptOrSent) {
    LoopbackHttpServer server(Response::raw(
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nSet-Cookie: session=abc; Path=/\r\n"
        "Content-Length: 14\r\nConnection: close\r\n\r\ndata: [DONE]\n\n"));
    choose(CloudService::openAI);
    storeKey(CloudService::openAI, kKey.toUtf8());
    auto cloud = provider(server);
    EXPECT_TRUE(ask(*cloud)->finished);
    EXPECT_TRUE(ask(*cloud)->finished);
    ASSERT_EQ(server.requestCount(), 2);
    EXPECT_FALSE(server.requests()[1].hasHeader("Cookie"));
}

TEST_F(CloudProviderTest, RequestsThatCannotBeSentFailBeforeTheNetwork) {
    LoopbackHttpServer server(Response::eventStream({{0, kOpenAIDone, {}}}));
    auto cloud = provider(server);
    struct Row {
        const char* name;
        CloudService service;
        std::optional<QByteArray> storedKey;
        const char* customBase;
        AIError::Kind kind;
    } rows[] = {
        {"no key", CloudService::anthropic, std::nullopt, "", AIError::Kind::missingAPIKey},
        {"empty key", CloudService::openAI, QByteArray(), "", AIError::Kind::missingAPIKey},
        {"key with a line break", CloudService::openAI, "sk-abc\r\nX-Evil: 1", "",
         AIError::Kind::providerUnavailable},
        {"key with an umlaut", CloudService::moonshot, "sk-ä", "",
         AIError::Kind::providerUnavailable},
        {"key that is not UTF-8", CloudService::moonshot, "sk-\xff", "",
         AIError::Kind::missingAPIKey},
        {"remote http base", CloudService::custom, "sk-1", "http://192.168.1.20:8080/v1",
         AIError::Kind::providerUnavailable},
        {"no base", CloudService::custom, "sk-1", "", AIError::Kind::providerUnavailable},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        (void)secrets.removeAll(service);
        if (row.storedKey) {
            storeKey(row.service, *row.storedKey);
        }
        choose(row.service);
        settings.setValue(QString(CloudProvider::kCustomBaseURLKey),
                          QString::fromUtf8(row.customBase));
        const auto received = ask(*cloud);
        ASSERT_TRUE(received->error);
        EXPECT_EQ(received->error->kind(), row.kind);
        if (row.service == CloudService::custom) {
            EXPECT_EQ(received->error->description(), CloudProvider::invalidBaseURLText());
        }
    }
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(CloudProviderTest, ALockedKeyringIsNamedInsteadOfAMissingKey) {
    LoopbackHttpServer server(Response::eventStream({{0, kOpenAIDone, {}}}));
    auto cloud = provider(server);
    choose(CloudService::openAI);
    storeKey(CloudService::openAI, kKey.toUtf8());
    secrets.setReadFailure(SecretStatus::kInteractionNotAllowed);
    const auto received = ask(*cloud);
    ASSERT_TRUE(received->error);
    EXPECT_EQ(received->error->kind(), AIError::Kind::providerUnavailable);
    EXPECT_TRUE(received->error->description().contains(u"gesperrt"_qs))
        << received->error->description().toStdString();
    const CloudProvider::ModelList models = listModels(*cloud);
    ASSERT_TRUE(models.error);
    EXPECT_EQ(models.error->description(), received->error->description());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(CloudProviderTest, AFailedConnectionEndsTheStreamWithThePlatformsError) {
    quint16 closedPort = 0;
    {
        LoopbackHttpServer gone(Response::status(200, {}));
        closedPort = gone.port();
    }
    CloudProvider::Endpoints endpoints;
    endpoints.openAI = QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(closedPort));
    CloudProvider cloud(settings, secrets, tasks, endpoints);
    choose(CloudService::openAI);
    storeKey(CloudService::openAI, kKey.toUtf8());
    const auto received = ask(cloud);
    ASSERT_TRUE(received->error);
    EXPECT_EQ(received->error->kind(), AIError::Kind::platformFailure);
    EXPECT_FALSE(received->error->description().contains(kKey));
}

TEST_F(CloudProviderTest, ModelListsAreReadSortedAndFilteredForOpenAI) {
    const QByteArray openAIList = R"({"object":"list","data":[
        {"id":"gpt-4o"},{"id":"o3-mini"},{"id":"gpt-4o-audio-preview"},{"id":"gpt-image-1"},
        {"id":"omni-moderation-latest"},{"id":"text-embedding-3-small"},{"id":"chatgpt-4o-latest"},
        {"id":"whisper-1"},{"id":"dall-e-3"},{"id":"o1"},{"id":"gpt-4o-realtime-preview"},
        {"id":"gpt-4o-mini-transcribe"},{"id":"gpt-4o-mini-tts"},{"id":"GPT-5"},{"id":"gpt-4.1"},
        {"id":"gpt-4.1"},{"id":7},{"name":"ohne id"}]})";
    struct Row {
        CloudService service;
        QByteArray body;
        QStringList ids;
    } rows[] = {
        {CloudService::openAI,
         openAIList,
         {u"gpt-4.1"_qs, u"gpt-4.1"_qs, u"gpt-4o"_qs, u"o1"_qs, u"o3-mini"_qs}},
        {CloudService::moonshot,
         R"({"data":[{"id":"kimi-k2"},{"id":"moonshot-v1-8k"},{"id":"b"}]})",
         {u"b"_qs, u"kimi-k2"_qs, u"moonshot-v1-8k"_qs}},
        {CloudService::anthropic,
         R"({"data":[{"type":"model","id":"claude-sonnet-4-5"},{"type":"model","id":"claude-haiku-4-5"}],"has_more":false})",
         {u"claude-haiku-4-5"_qs, u"claude-sonnet-4-5"_qs}},
        {CloudService::openAI, R"({"object":"list"})", {}},
        {CloudService::openAI, R"({"data":{"id":"gpt-4o"}})", {}},
        {CloudService::openAI, R"([{"id":"gpt-4o"}])", {}},
        {CloudService::moonshot, R"({"data":[{"id":"a"},"b"]})", {}},
        {CloudService::moonshot, R"({"data":[]})", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body.toStdString());
        EXPECT_EQ(CloudProvider::parseModelList(row.service, row.body), row.ids);
    }
    for (const QByteArray& notJson :
         {QByteArray("<html>"), QByteArray(""), QByteArray("{\"data\":")}) {
        EXPECT_THROW(CloudProvider::parseModelList(CloudService::moonshot, notJson), AIError);
    }

    // Through the network, with the typed key taken over the stored one.
    LoopbackHttpServer server(Response::ok(openAIList));
    choose(CloudService::openAI);
    storeKey(CloudService::openAI, "sk-stored");
    auto cloud = provider(server);
    const CloudProvider::ModelList listed = listModels(*cloud, u"  sk-typed\t\n"_qs);
    EXPECT_EQ(listed.ids, rows[0].ids);
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer sk-typed");
}

TEST_F(CloudProviderTest, ModelListFailuresSayWhatWentWrong) {
    struct Row {
        const char* name;
        Response response;
        AIError::Kind kind;
        int status;
        QString message;
    } rows[] = {
        {"error status",
         Response::status(401, R"({"error":{"message":"Incorrect API key provided: sk-typed"}})"),
         AIError::Kind::httpError, 401, u"Incorrect API key provided: [API-Key]"_qs},
        {"not JSON", Response::ok("<html>Wartung</html>"), AIError::Kind::platformFailure, 0, {}},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        LoopbackHttpServer server(row.response);
        choose(CloudService::moonshot);
        auto cloud = provider(server);
        const CloudProvider::ModelList listed = listModels(*cloud, u"sk-typed"_qs);
        ASSERT_TRUE(listed.error);
        EXPECT_EQ(listed.error->kind(), row.kind);
        EXPECT_EQ(listed.error->statusCode(), row.status);
        if (row.kind == AIError::Kind::httpError) {
            EXPECT_EQ(listed.error->message(), row.message);
        }
    }
    LoopbackHttpServer server(Response::ok(R"({"data":[]})"));
    auto cloud = provider(server);
    (void)secrets.removeAll(service);
    EXPECT_EQ(listModels(*cloud).error->kind(), AIError::Kind::missingAPIKey);
    EXPECT_EQ(listModels(*cloud, u"sk-\nx"_qs).error->kind(), AIError::Kind::providerUnavailable);
    choose(CloudService::custom);
    settings.setValue(QString(CloudProvider::kCustomBaseURLKey), u"ftp://example.org"_qs);
    EXPECT_EQ(listModels(*cloud, u"sk-1"_qs).error->kind(), AIError::Kind::providerUnavailable);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(CloudProviderTest, CustomBaseAddressesAreCheckedAsTyped) {
    struct Row {
        const char* raw;
        const char* accepted;  // null: refused
    } rows[] = {
        {"https://api.example.com/v1", "https://api.example.com/v1"},
        {"https://api.example.com/v1/", "https://api.example.com/v1"},
        {"https://api.example.com/v1///", "https://api.example.com/v1"},
        {"  \n https://api.example.com/v1 \t\n", "https://api.example.com/v1"},
        {"HTTPS://API.Example.COM/v1", "https://api.example.com/v1"},
        {"https://api.example.com", "https://api.example.com"},
        {"https://api.example.com:8443/openai/v1", "https://api.example.com:8443/openai/v1"},
        {"http://localhost:11434/v1", "http://localhost:11434/v1"},
        {"HTTP://LOCALHOST:11434/v1", "http://localhost:11434/v1"},
        {"http://127.0.0.1:8080/v1", "http://127.0.0.1:8080/v1"},
        {"http://[::1]:8080/v1", "http://[::1]:8080/v1"},
        {"http://192.168.1.20:8080/v1", nullptr},
        {"http://10.0.0.2/v1", nullptr},
        {"http://example.com/v1", nullptr},
        {"http://localhost.example.com/v1", nullptr},
        {"https://user@api.example.com/v1", nullptr},
        {"https://user:secret@api.example.com/v1", nullptr},
        {"https://api.example.com/v1?key=1", nullptr},
        {"https://api.example.com/v1#teil", nullptr},
        {"ftp://api.example.com/v1", nullptr},
        {"file:///v1", nullptr},
        {"api.example.com/v1", nullptr},
        {"/", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"https://", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.raw);
        const std::optional<QUrl> url = CloudProvider::validatedBaseURL(QString::fromUtf8(row.raw));
        if (row.accepted == nullptr) {
            EXPECT_FALSE(url) << url->toString().toStdString();
        } else {
            ASSERT_TRUE(url);
            EXPECT_EQ(url->toString(), QString::fromUtf8(row.accepted));
        }
    }
}

}  // namespace
