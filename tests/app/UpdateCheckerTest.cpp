// The update check against a loopback HTTP server: a newer version opens its release page,
// the same version does not, malformed or oversized answers are refused, and a failed
// connection is told in the user's language, with Qt's own (English) wording kept apart.

#include <UpdateChecker.h>

#include <AppLanguage.h>
#include <FakeSettingsBackend.h>
#include <LoopbackHttpServer.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

using Kind = UpdateChecker::Result::Kind;
using Case = UpdateChecker::Error::Case;

using Response = LoopbackHttpServer::Response;

// Raw sockets for the failure cases the shared server does not play: answering before the
// request (plain text to a TLS client) or never answering.
// Answers every request with one fixed response, then closes the connection. `when` says
// whether it waits for the request (a plain HTTP server), answers at once (so a TLS client gets
// plain text for its handshake) or never answers.
class LoopbackServer {
public:
    enum class Answer { afterRequest, atOnce, never };

    explicit LoopbackServer(QByteArray response, Answer when = Answer::afterRequest)
        : m_response(std::move(response)) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, when] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                if (when == Answer::atOnce) {
                    socket->write(m_response);
                    socket->disconnectFromHost();
                }
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, when] {
                    if (when != Answer::afterRequest) {
                        socket->readAll();
                        return;
                    }
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n")) {
                        return;
                    }
                    ++m_requests;
                    socket->write(m_response);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url(const char* path = "/version.json", const char* scheme = "http") const {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(QLatin1String(scheme))
            .arg(m_server.serverPort())
            .arg(QLatin1String(path));
    }
    int requests() const { return m_requests; }

    static QByteArray ok(const QByteArray& body, bool withLength = true) {
        QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        if (withLength) {
            response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        }
        return response + "Connection: close\r\n\r\n" + body;
    }

private:
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_request;
    int m_requests = 0;
};

class UpdateCheckerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "update-checker-test";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }

    FakeSettingsBackend settings;
    QList<QUrl> opened;

    std::unique_ptr<UpdateChecker> checker(bool allowLoopbackHttp = true,
                                           std::chrono::milliseconds timeout = UpdateChecker::kTimeout) {
        UpdateChecker::Options options;
        options.allowLoopbackHttp = allowLoopbackHttp;
        options.timeout = timeout;
        options.openReleasePage = [this](const QUrl& page) { opened.append(page); };
        return std::make_unique<UpdateChecker>(settings, QVersionNumber(1, 4, 0), options);
    }

    UpdateChecker::Result run(UpdateChecker& updater) {
        QSignalSpy finished(&updater, &UpdateChecker::finished);
        updater.check();
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(10'000));
        }
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(updater.isChecking());
        return finished.isEmpty() ? UpdateChecker::Result{}
                                  : finished.first().first().value<UpdateChecker::Result>();
    }

    void useFeed(const QString& url) { settings.setValue(QString(UpdateChecker::kFeedURLKey), url); }
};

}  // namespace

TEST_F(UpdateCheckerTest, NewerVersionOpensItsReleasePage) {
    LoopbackHttpServer server(Response::ok(
        R"({"version": "1.10.0", "url": "https://tavrin.app/releases/1.10.0"})"));
    useFeed(server.url("/version.json"));
    auto updater = checker();
    const UpdateChecker::Result result = run(*updater);
    EXPECT_EQ(result.kind, Kind::newerVersion);
    EXPECT_EQ(result.latestVersion, QVersionNumber(1, 10, 0)) << "numeric, not text order";
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://tavrin.app/releases/1.10.0"))});
}

TEST_F(UpdateCheckerTest, SameOrOlderVersionOpensNothing) {
    for (const char* version : {"1.4.0", "1.4", "1.3.9"}) {
        SCOPED_TRACE(version);
        LoopbackHttpServer server(Response::ok(
            QByteArray(R"({"version": ")") + version + R"(", "url": "https://tavrin.app/r"})"));
        useFeed(server.url("/version.json"));
        auto updater = checker();
        EXPECT_EQ(run(*updater).kind, Kind::upToDate);
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateCheckerTest, MalformedFeedsAreRefused) {
    const QByteArray bodies[] = {
        "not json",
        R"(["1.5.0", "https://tavrin.app/r"])",
        R"({"version": "1.5.0"})",
        R"({"version": 2, "url": "https://tavrin.app/r"})",
        R"({"version": "1.5.0-beta", "url": "https://tavrin.app/r"})",
        R"({"version": "1.5.0", "url": "http://tavrin.app/r"})",
        R"x({"version": "1.5.0", "url": "javascript:alert(1)"})x",
        R"({"version": "1.5.0", "url": "file:///etc/passwd"})",
        R"({"version": "1.5.0", "url": "https://user:pw@tavrin.app/r"})",
        R"({"version": "99999999.0", "url": "https://tavrin.app/r"})",
    };
    for (const QByteArray& body : bodies) {
        SCOPED_TRACE(body.toStdString());
        LoopbackHttpServer server(Response::ok(body));
        useFeed(server.url("/version.json"));
        auto updater = checker();
        const UpdateChecker::Result result = run(*updater);
        EXPECT_EQ(result.kind, Kind::failed);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->errorCase(), Case::malformedFeed);
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateCheckerTest, OversizedAnswersAreCutOffWithOrWithoutALength) {
    const QByteArray padding(UpdateChecker::kMaxFeedBytes + 10, ' ');
    const QByteArray body = R"({"version": "9.0.0", "url": "https://tavrin.app/r"})" + padding;
    for (const bool withLength : {true, false}) {
        SCOPED_TRACE(withLength);
        LoopbackHttpServer server(Response::ok(body, withLength));
        useFeed(server.url("/version.json"));
        auto updater = checker();
        const UpdateChecker::Result result = run(*updater);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->errorCase(), Case::feedTooLarge);
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateCheckerTest, ConnectionFailuresAreToldInTheUsersLanguage) {
    using namespace std::chrono_literals;
    const QByteArray feed = LoopbackServer::ok(R"({"version": "9.0", "url": "https://t.app/r"})");
    struct Row {
        const char* name;
        std::function<QString(std::unique_ptr<LoopbackServer>&)> feedAddress;
        Case expectedCase;
        const char* german;
        const char* english;
    } rows[] = {
        {"nobody listens",
         [](std::unique_ptr<LoopbackServer>&) {
             QTcpServer closed;
             EXPECT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
             const quint16 port = closed.serverPort();
             closed.close();
             return QStringLiteral("http://127.0.0.1:%1/version.json").arg(port);
         },
         Case::unreachable,
         "Die Update-Prüfung ist fehlgeschlagen: Der Update-Server ist nicht erreichbar. Prüfe "
         "die Internetverbindung.",
         "The update check failed: the update server cannot be reached. Check the internet "
         "connection."},
        {"no answer in time",
         [&](std::unique_ptr<LoopbackServer>& server) {
             server = std::make_unique<LoopbackServer>(feed, LoopbackServer::Answer::never);
             return server->url();
         },
         Case::timedOut,
         "Die Update-Prüfung ist fehlgeschlagen: Der Update-Server hat nicht rechtzeitig "
         "geantwortet.",
         "The update check failed: the update server did not answer in time."},
        {"plain text where TLS was expected",
         [&](std::unique_ptr<LoopbackServer>& server) {
             server = std::make_unique<LoopbackServer>(feed, LoopbackServer::Answer::atOnce);
             return server->url("/version.json", "https");
         },
         Case::secureConnectionFailed,
         "Die Update-Prüfung ist fehlgeschlagen: Es kam keine sichere Verbindung zum "
         "Update-Server zustande.",
         "The update check failed: no secure connection to the update server could be made."},
        {"not found",
         [](std::unique_ptr<LoopbackServer>& server) {
             server = std::make_unique<LoopbackServer>(
                 "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
             return server->url();
         },
         Case::httpStatus,
         "Die Update-Prüfung ist fehlgeschlagen: Der Update-Server antwortete mit dem Status 404.",
         "The update check failed: the update server answered with status 404."},
        {"unavailable",
         [](std::unique_ptr<LoopbackServer>& server) {
             server = std::make_unique<LoopbackServer>(
                 "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
             return server->url();
         },
         Case::httpStatus,
         "Die Update-Prüfung ist fehlgeschlagen: Der Update-Server antwortete mit dem Status 503.",
         "The update check failed: the update server answered with status 503."},
        {"closed without an answer",
         [](std::unique_ptr<LoopbackServer>& server) {
             server = std::make_unique<LoopbackServer>(QByteArray());
             return server->url();
         },
         Case::network,
         "Die Update-Prüfung ist fehlgeschlagen: Bei der Verbindung zum Update-Server trat ein "
         "Fehler auf.",
         "The update check failed: an error occurred in the connection to the update server."},
    };
    auto language = std::make_shared<QString>();
    AppLanguages::setSettingReader([language] { return *language; });
    for (const Row& row : rows) {
        for (const char* code : {"de", "en"}) {
            SCOPED_TRACE(std::string(row.name) + " " + code);
            *language = QString::fromLatin1(code);
            std::unique_ptr<LoopbackServer> server;
            useFeed(row.feedAddress(server));
            // Only the row about the time-out gets a short one: the others are about what the
            // server answered, which a busy machine may take longer than that to deliver.
            auto updater = checker(/*allowLoopbackHttp=*/true, row.expectedCase == Case::timedOut
                                                                   ? 300ms
                                                                   : UpdateChecker::kTimeout);
            const UpdateChecker::Result result = run(*updater);
            EXPECT_EQ(result.kind, Kind::failed);
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->errorCase(), row.expectedCase);
            EXPECT_EQ(result.error->description(),
                      QString::fromUtf8(*language == QLatin1String("en") ? row.english : row.german));
            EXPECT_FALSE(result.error->technicalDetail().isEmpty())
                << "what Qt said is kept for the log";
        }
    }
    AppLanguages::setSettingReader(nullptr);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdateCheckerTest, TransferErrorsMapToTheCasesTheUserIsToldOf) {
    const QString qtText = QStringLiteral("Host tavrin.app not found");
    struct Row {
        QNetworkReply::NetworkError error;
        int httpStatus;
        Case expected;
    } rows[] = {
        {QNetworkReply::HostNotFoundError, 0, Case::unreachable},
        {QNetworkReply::ConnectionRefusedError, 0, Case::unreachable},
        {QNetworkReply::TemporaryNetworkFailureError, 0, Case::unreachable},
        {QNetworkReply::NetworkSessionFailedError, 0, Case::unreachable},
        {QNetworkReply::ProxyNotFoundError, 0, Case::unreachable},
        {QNetworkReply::TimeoutError, 0, Case::timedOut},
        {QNetworkReply::OperationCanceledError, 0, Case::timedOut},
        {QNetworkReply::SslHandshakeFailedError, 0, Case::secureConnectionFailed},
        {QNetworkReply::ContentNotFoundError, 404, Case::httpStatus},
        {QNetworkReply::InternalServerError, 500, Case::httpStatus},
        {QNetworkReply::NoError, 204, Case::httpStatus},
        {QNetworkReply::InsecureRedirectError, 0, Case::network},
        {QNetworkReply::RemoteHostClosedError, 0, Case::network},
        {QNetworkReply::UnknownNetworkError, 0, Case::network},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.error));
        const UpdateChecker::Error error =
            UpdateChecker::transferFailure(row.error, row.httpStatus, qtText);
        EXPECT_EQ(error.errorCase(), row.expected);
        EXPECT_FALSE(error.description().contains(qtText)) << error.description().toStdString();
        EXPECT_FALSE(error.technicalDetail().isEmpty());
        if (row.httpStatus != 0) {
            EXPECT_TRUE(error.description().contains(QString::number(row.httpStatus)));
        }
    }
}

TEST_F(UpdateCheckerTest, OnlyHttpsFeedAddressesAreUsed) {
    struct Row {
        const char* setting;
        bool allowLoopbackHttp;
        const char* expected;  // null: refused
    } rows[] = {
        {"", false, "https://tavrin.app/version.json"},
        {"https://example.org/feed.json", false, "https://example.org/feed.json"},
        {"http://example.org/feed.json", false, nullptr},
        {"http://example.org/feed.json", true, nullptr},
        {"http://127.0.0.1:8080/feed.json", false, nullptr},
        {"http://127.0.0.1:8080/feed.json", true, "http://127.0.0.1:8080/feed.json"},
        {"http://localhost/feed.json", true, "http://localhost/feed.json"},
        {"ftp://example.org/feed.json", false, nullptr},
        {"https://user:secret@example.org/feed.json", false, nullptr},
        {"https:///feed.json", false, nullptr},
        {"kein URL", false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.setting);
        useFeed(QString::fromUtf8(row.setting));
        const std::optional<QUrl> url = UpdateChecker::feedURL(settings, row.allowLoopbackHttp);
        if (row.expected == nullptr) {
            EXPECT_FALSE(url);
        } else {
            ASSERT_TRUE(url);
            EXPECT_EQ(url->toString(), QString::fromUtf8(row.expected));
        }
    }
}

TEST_F(UpdateCheckerTest, RefusedAddressFailsWithoutAnyRequest) {
    LoopbackHttpServer server(Response::ok(R"({"version": "9.0", "url": "https://t.app/r"})"));
    useFeed(server.url("/version.json"));
    auto updater = checker(/*allowLoopbackHttp=*/false);
    const UpdateChecker::Result result = run(*updater);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->errorCase(), Case::invalidFeedAddress);
    EXPECT_EQ(server.requestCount(), 0);
}
