// The whole road of a local model: a catalogue row downloaded from a loopback hub, verified,
// loaded by the llama.cpp runtime and answering, with real threads throughout. The model has
// random weights (written by the test), so only the shape of the answer is checked.

#include <LlamaRuntime.h>
#include <LocalModelProvider.h>
#include <QtTaskRunner.h>
#include <TextPieceStream.h>

#include <EventLoopWait.h>
#include <FakeSettingsBackend.h>
#include <GgufTestModel.h>
#include <LoopbackHttpServer.h>
#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("LocalModelRoadTest"));

TEST(LocalModelRoadTest, aDownloadedCatalogueModelAnswersAndStopsWhenTheAnswerIsCancelled) {
    QTemporaryDir folder;
    const QString weightsFile = folder.filePath(QStringLiteral("written.gguf"));
    GgufTestModel model;
    model.vocabularyFile = std::string(TAVRIN_LLAMA_MODELS) + "/ggml-vocab-qwen2.gguf";
    std::string error;
    ASSERT_TRUE(model.write(weightsFile.toStdString(), &error)) << error;
    QFile written(weightsFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray weights = written.readAll();

    LocalModelInfo row = LocalModelInfo::catalog()[1];
    row.files = {ModelFile{QStringLiteral("Qwen3-1.7B-Q4_K_M.gguf"), weights.size(),
                           QCryptographicHash::hash(weights, QCryptographicHash::Sha256).toHex()}};
    LoopbackHttpServer hub([&weights](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response::file(request, weights, -1, 8);
    });

    QtTaskRunner tasks;
    LlamaRuntime runtime(1);
    FakeSettingsBackend settings;
    {
        LocalModelProvider::Setup setup;
        setup.catalogue = {row};
        setup.hubBase = QUrl(hub.url());
        setup.modelsFolder = folder.filePath(QStringLiteral("Models"));
        setup.runtime = &runtime;
        setup.tasks = &tasks;
        LocalModelProvider provider(settings, std::move(setup));

        std::optional<std::optional<QString>> downloaded;
        provider.download(row.id, [&](std::optional<QString> e) { downloaded = e; });
        ASSERT_TRUE(waitUntil([&] { return downloaded.has_value(); }, 60'000));
        ASSERT_EQ(*downloaded, std::nullopt) << downloaded->value_or(QString()).toStdString();
        EXPECT_EQ(provider.state(row.id), LocalModelProvider::ModelState::downloaded);
        EXPECT_EQ(provider.selectedModelID(), row.id);
        EXPECT_EQ(hub.requests().value(0).path(),
                  ("/ggml-org/Qwen3-1.7B-GGUF/resolve/" + row.revision + "/Qwen3-1.7B-Q4_K_M.gguf")
                      .toUtf8());

        // An answer from the model the download left loaded.
        auto stream = provider.stream(QStringLiteral("Antworte kurz."), QStringLiteral("Hallo"));
        QString answer;
        bool finished = false;
        std::optional<AIError> failed;
        QObject::connect(stream.get(), &TextPieceStream::piece,
                         [&](const QString& piece) { answer += piece; });
        QObject::connect(stream.get(), &TextPieceStream::finished, [&] { finished = true; });
        QObject::connect(stream.get(), &TextPieceStream::failed,
                         [&](const AIError& e) { failed = e; });
        // Random weights ramble: the first pieces are enough, then the answer is cancelled.
        ASSERT_TRUE(waitUntil([&] { return answer.size() >= 8 || finished || failed; }, 60'000));
        EXPECT_FALSE(failed.has_value()) << failed->description().toStdString();
        stream->cancel();
        runtime.waitUntilIdle();
        const QString atCancel = answer;
        QCoreApplication::processEvents();
        EXPECT_EQ(answer, atCancel) << "nothing arrives after the cancel";
        EXPECT_EQ(hub.requestCount(), 1) << "the answer downloaded nothing";

        // Deleting the model waits for nothing left and removes its folder.
        provider.deleteModel(row.id);
        EXPECT_EQ(provider.state(row.id), LocalModelProvider::ModelState::notDownloaded);
        EXPECT_EQ(provider.selectedModelID(), std::nullopt);
    }
    runtime.waitUntilIdle();
}

}  // namespace
