// Verification speed of model downloads.
//
// BM_VerifiedDownload: the model-hub client fetches a generated 128 MiB file from a loopback
// server (its own thread), hashing (SHA-256) and writing it as it arrives, then checks size and
// digest, renames it into place and writes the manifest. Reports bytes per second of the whole
// road; the target is at least 500 MB/s, so that checking never holds a download back.
//
// BM_PlainGet: the same transfer read and dropped, without hashing or writing: the share of the
// road that belongs to the loopback server and the network stack (on a busy machine the server
// thread alone can hold both below the target; compare the two).
//
// BM_Sha256: OpenSSL's SHA-256 alone over the same bytes in 64 KiB steps, the ceiling of the
// road above.
#include <CancellationToken.h>
#include <ModelHubClient.h>

#include <LoopbackHttpServer.h>

#include <QCoreApplication>
#include <cstring>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr qsizetype kFileSize = qsizetype(128) << 20;
// The server writes the body in 1 MiB pieces, as a file server streams a file.
constexpr int kServerPieces = 128;

const QByteArray& fileContent() {
    static const QByteArray content = [] {
        QByteArray bytes(kFileSize, Qt::Uninitialized);
        quint64 state = 0x9e3779b97f4a7c15ull;
        for (qsizetype i = 0; i < bytes.size(); i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::memcpy(bytes.data() + i, &state, 8);
        }
        return bytes;
    }();
    return content;
}

void BM_VerifiedDownload(benchmark::State& state) {
    const QByteArray& content = fileContent();
    LoopbackHttpServer server([&content](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response::file(request, content, -1, kServerPieces);
    });
    const ModelFileSet set{
        QStringLiteral("bench/Model-GGUF"), QString(40, QLatin1Char('a')),
        {ModelFile{QStringLiteral("model.gguf"), content.size(),
                   QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()}}};
    QTemporaryDir folder;
    ModelHubClient client(QUrl(server.url()), folder.path());
    for (auto _ : state) {
        client.download(set, {}, CancellationToken());
        state.PauseTiming();
        if (!client.isComplete(set)) {
            state.SkipWithError("download not complete");
            break;
        }
        client.remove(set);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(BM_VerifiedDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_PlainGet(benchmark::State& state) {
    const QByteArray& content = fileContent();
    LoopbackHttpServer server([&content](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response::file(request, content, -1, kServerPieces);
    });
    QNetworkAccessManager network;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (auto _ : state) {
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(server.url("/x")))));
        qint64 received = 0;
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] {
            while (reply->bytesAvailable() > 0) {
                received += reply->read(buffer.data(), buffer.size());
            }
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        if (received != content.size()) {
            state.SkipWithError("short transfer");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(BM_PlainGet)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_Sha256(benchmark::State& state) {
    const QByteArray& content = fileContent();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    for (auto _ : state) {
        EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
        for (qsizetype at = 0; at < content.size(); at += 65536) {
            EVP_DigestUpdate(context, content.constData() + at,
                             size_t(std::min<qsizetype>(65536, content.size() - at)));
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(context);
    state.SetBytesProcessed(state.iterations() * content.size());
}
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
