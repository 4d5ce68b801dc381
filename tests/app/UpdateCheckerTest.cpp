// The update check against a loopback HTTP server: a newer version opens its release page,
// the same version does not, and malformed or oversized answers are refused.

#include <UpdateChecker.h>

#include <FakeSettingsBackend.h>
#include <LoopbackHttpServer.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

using Kind = UpdateChecker::Result::Kind;
using Case = UpdateChecker::Error::Case;

using Response = LoopbackHttpServer::Response;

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

    std::unique_ptr<UpdateChecker> checker(bool allowLoopbackHttp = true) {
        UpdateChecker::Options options;
        options.allowLoopbackHttp = allowLoopbackHttp;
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

TEST_F(UpdateCheckerTest, ServerErrorsAreNetworkFailures) {
    LoopbackHttpServer server(Response::status(404, {}));
    useFeed(server.url("/version.json"));
    auto updater = checker();
    const UpdateChecker::Result result = run(*updater);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->errorCase(), Case::network);
    EXPECT_FALSE(result.error->description().isEmpty());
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
