// The cloud provider's HTTP client against a loopback server: how far a sender gets ahead of
// callbacks that are slower than it.

#include <CloudHttpClient.h>

#include <LoopbackHttpServer.h>
#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkRequest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("CloudHttpClientTest"));

using Response = LoopbackHttpServer::Response;

constexpr qint64 kMiB = 1024 * 1024;
// Far beyond what the client reads ahead plus what the kernel keeps in the connection's socket
// buffers; a sender that gets this far was not held back.
constexpr qint64 kHeldBackBelow = 48 * kMiB;

// An endless body that counts what the server has made of it so far.
Response countedEndlessBody(const std::shared_ptr<std::atomic<qint64>>& made) {
    const QByteArray block = QByteArray("data: {}\n\n").repeated(6554);
    return Response::generated("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                               "Connection: close\r\n\r\n",
                               [made, block] {
                                   if (made->load() >= 2 * kHeldBackBelow) {
                                       return QByteArray();
                                   }
                                   *made += block.size();
                                   return block;  // shared, not copied
                               });
}

// Blocks the client's thread until the sender got past `kHeldBackBelow` or has made nothing new
// for a while: a consumer that does not keep up at all.
void waitForTheSender(const std::atomic<qint64>& made) {
    const QDeadlineTimer deadline(30'000);
    qint64 seen = -1;
    while (made.load() < kHeldBackBelow && made.load() != seen && !deadline.hasExpired()) {
        seen = made.load();
        QThread::msleep(300);
    }
}

TEST(CloudHttpClientTest, ASenderFasterThanTheCallbacksIsHeldBack) {
    struct Row {
        const char* name;
        bool redirected;
    } rows[] = {{"the answer itself", false}, {"the answer after a redirect in the origin", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto made = std::make_shared<std::atomic<qint64>>(0);
        LoopbackHttpServer server([&row, made](const LoopbackHttpServer::Request& request) {
            if (row.redirected && request.path() == "/first") {
                return Response::redirect(307, "/second");
            }
            return countedEndlessBody(made);
        });
        CloudHttpClient client;
        std::atomic<bool> stopped = false;
        client.send(QNetworkRequest(QUrl(server.url("/first"))), "POST", "{}", nullptr,
                    {[made, &stopped](int, QByteArrayView) {
                         waitForTheSender(*made);
                         stopped = true;
                         return false;
                     },
                     [&stopped](const CloudHttpClient::Ending&) { stopped = true; }});
        ASSERT_TRUE(LoopbackHttpServer::waitUntil([&] { return stopped.load(); }, 60'000));
        EXPECT_LT(made->load(), kHeldBackBelow);
        EXPECT_TRUE(server.waitForClientDisconnects(1));
    }
}

}  // namespace
