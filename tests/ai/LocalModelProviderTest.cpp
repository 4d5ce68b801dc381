/*
 * Drives LocalModelProvider through downloads, loads, answers and deletions, with real files in a
 * temporary folder, a loopback HTTP server as the hub, and fakes for the settings and the runtime.
 * Work the provider hands to the task runner waits until a test drains the background or main
 * queue, and a load or generation ends only when the test tells the fake runtime so. A download
 * therefore goes from the background queue to the main queue, then to the runtime and back to the
 * main queue, and can be checked at each stop. Stream signals may need the Qt event loop, hence
 * waitUntil. Rows are put on disk before make(), or announced afterwards with
 * refreshModelStates().
 */
#include <CancellationToken.h>
#include <LocalModelProvider.h>
#include <ModelHubClient.h>
#include <TextPieceStream.h>

#include <EventLoopWait.h>
#include <FakeLocalRuntime.h>
#include <FakeSettingsBackend.h>
#include <LoopbackHttpServer.h>
#include <ManualTaskRunner.h>
#include <QtApplicationEnvironment.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// GoogleTest takes ownership of the environment, so nothing here deletes it. The variable exists
// only to make the call run during static initialisation, before the tests start.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("LocalModelProviderTest"));

using State = LocalModelProvider::ModelState;

// Main-thread tasks can be run newest first, to deliver a report after what followed it.
class ReorderingTaskRunner : public ManualTaskRunner {
public:
    // Both run functions only store the task. Nothing happens until a test drains the queue, which
    // leaves the time between a request and its effect open to checks.
    void runInBackground(std::function<void()> task) override { background.push_back(std::move(task)); }
    void runOnMain(std::function<void()> task) override { main.push_back(std::move(task)); }
    // Each task is taken off the queue before it runs, so it may queue further background tasks,
    // which then run in the same call. What it posts to the main thread stays waiting.
    void runBackgroundTasks() {
        while (!background.empty()) {
            auto task = std::move(background.front());
            background.pop_front();
            task();
        }
    }
    // Picks the end of the queue anew for each task. With report 1, report 2 and the end waiting,
    // newest first runs the end, then report 2, then report 1; a task posted by a running one
    // would be next.
    void runMainTasks(bool newestFirst = false) {
        while (!main.empty()) {
            std::function<void()> task;
            if (newestFirst) {
                task = std::move(main.back());
                main.pop_back();
            } else {
                task = std::move(main.front());
                main.pop_front();
            }
            task();
        }
    }
    // One pass over each queue: background work that a main task queues stays there until the next
    // call.
    void runAllTasks() {
        runBackgroundTasks();
        runMainTasks();
    }
    // Public, so that tests can count the waiting tasks or take a single one out and run it
    // themselves.
    std::deque<std::function<void()>> background;
    std::deque<std::function<void()>> main;
};

// Fills the buffer with a repeatable pattern that the seed shifts, so each model has its own
// content and digest. Seed 1 begins with 7, 38, 69 and seed 2 with 14, 45, 76; the mask keeps each
// value within one byte.
QByteArray generated(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = char((i * 31 + seed * 7) & 0xff);
    }
    return bytes;
}

// Size and digest are computed from the very bytes the hub serves later, so an undisturbed
// download passes verification without any hash written by hand.
LocalModelInfo testRow(const QString& id, const QString& file, const QByteArray& content,
                       bool advanced = false) {
    LocalModelInfo row;
    row.id = id;
    row.revision = QString(40, QLatin1Char('a'));
    // Takes what follows the first slash: "org/First-GGUF" is shown as "First-GGUF".
    row.displayName = id.section(u'/', 1);
    row.sizeDescription = QStringLiteral("~1 MB");
    row.description = QStringLiteral("Ein Testmodell.");
    row.recommendedMemoryGB = 8;
    row.licenseName = QStringLiteral("Apache-2.0");
    row.isAdvanced = advanced;
    row.files = {ModelFile{file, content.size(),
                           QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()}};
    return row;
}

// Three catalogue rows served by a loopback hub; everything stored in a temporary folder.
class LocalModelProviderTest : public ::testing::Test {
protected:
    // The three contents differ in length as well as in pattern, and only the third row is
    // advanced. The hub's handler captures this and looks rows up at request time, so it needs the
    // catalogue and the contents for as long as the server runs.
    LocalModelProviderTest()
        : contents{generated(40'000, 1), generated(30'000, 2), generated(20'000, 3)},
          catalogue{testRow(QStringLiteral("org/First-GGUF"), QStringLiteral("first.gguf"), contents[0]),
                    testRow(QStringLiteral("org/Second-GGUF"), QStringLiteral("second.gguf"), contents[1]),
                    testRow(QStringLiteral("org/Third-GGUF"), QStringLiteral("third.gguf"), contents[2], true)},
          hub([this](const LoopbackHttpServer::Request& request) {
              for (qsizetype i = 0; i < catalogue.size(); ++i) {
                  // Compares only the end of the path, with the slash in front of the file name.
                  // The id and revision in the request are not checked, so the file names of the
                  // rows have to differ from one another.
                  if (request.path().endsWith("/" + catalogue[i].files[0].path.toUtf8())) {
                      // Looked at only after a row has matched, so an unknown path still gets 404
                      // while the hub is set to fail.
                      if (failing.loadAcquire()) {
                          return LoopbackHttpServer::Response::status(500, "kaputt");
                      }
                      return LoopbackHttpServer::Response::file(request, contents[i]);
                  }
              }
              return LoopbackHttpServer::Response::status(404, "Entry not found");
          }) {}

    QString modelsFolder() const { return folder.path() + QStringLiteral("/Models"); }
    QString id(int row) const { return catalogue[row].id; }

    // Each call builds a new provider over the same settings, folder and task queues, which is how
    // the tests imitate a restart of the program. The runtime may be null, for a provider that can
    // load nothing.
    std::unique_ptr<LocalModelProvider> make(LocalRuntime* withRuntime) {
        LocalModelProvider::Setup setup;
        setup.catalogue = catalogue;
        setup.hubBase = QUrl(hub.url());
        setup.modelsFolder = modelsFolder();
        setup.runtime = withRuntime;
        setup.tasks = &tasks;
        auto provider = std::make_unique<LocalModelProvider>(settings, std::move(setup));
        // Captures the raw pointer because the local unique_ptr is gone once the provider is
        // handed to the caller. The provider is also the sender, so the pointer is valid whenever
        // changed is emitted.
        QObject::connect(provider.get(), &LocalModelProvider::changed, [this, p = provider.get()] {
            seenStates.append(p->state(id(0)));
        });
        return provider;
    }
    std::unique_ptr<LocalModelProvider> make() { return make(&runtime); }

    // A row put on disk as an earlier run of the program left it.
    void preload(int row) {
        // Works with a client of its own and past the provider, so no task is queued and no model
        // is selected. It does ask the hub, so each preload counts in hub.requestCount(), and it
        // needs failing to be off.
        ModelHubClient client(QUrl(hub.url()), modelsFolder());
        client.download(catalogue[row].fileSet(), {}, CancellationToken());
    }

    // Runs a download to its end; the load (when a runtime is there) finishes with `loadError`.
    std::optional<QString> downloadAndLoad(LocalModelProvider& provider, int row,
                                           std::optional<AIError> loadError = std::nullopt) {
        // Two levels of optional: the outer one says whether the callback ran at all, the inner
        // one holds its error. Success is an outer value around an empty inner one.
        std::optional<std::optional<QString>> result;
        provider.download(id(row), [&](std::optional<QString> error) { result = error; });
        tasks.runAllTasks();
        // No result with a load pending means that the files have arrived and the provider is
        // waiting for the runtime. When the hub fails, the result is already there and this step
        // is skipped.
        if (!result && runtime.pendingLoads() > 0) {
            if (loadError) {
                runtime.failLoad(*loadError);
            } else {
                runtime.finishLoad();
            }
            tasks.runMainTasks();
        }
        EXPECT_TRUE(result.has_value());
        // If the callback never came, an error text is returned, so that a caller expecting
        // std::nullopt cannot mistake it for success.
        return result.value_or(QStringLiteral("no result"));
    }

    struct Answer {
        QStringList pieces;
        std::optional<AIError> error;
        bool finished = false;
    };
    // Collects what a stream hands out until it ends.
    static std::shared_ptr<Answer> listen(TextPieceStream& stream) {
        // Held by the three connections as well as by the caller, so the record outlives whichever
        // of the stream and the test's handle goes first.
        auto answer = std::make_shared<Answer>();
        QObject::connect(&stream, &TextPieceStream::piece,
                         [answer](const QString& piece) { answer->pieces.append(piece); });
        QObject::connect(&stream, &TextPieceStream::failed,
                         [answer](const AIError& error) { answer->error = error; });
        QObject::connect(&stream, &TextPieceStream::finished, [answer] { answer->finished = true; });
        return answer;
    }

    // Members are initialised in this order, whatever the constructor's list says. The contents
    // have to come before the catalogue, which hashes them, and both of them and failing before
    // the hub, whose handler reads them. Destruction runs backwards, so the hub goes before the
    // data it serves.
    QTemporaryDir folder;
    QList<QByteArray> contents;
    QList<LocalModelInfo> catalogue;
    // Set to 1 to make the hub answer 500 for known files. It is atomic because the handler may
    // not run on the thread that sets it.
    QAtomicInt failing{0};
    LoopbackHttpServer hub;
    FakeSettingsBackend settings;
    ReorderingTaskRunner tasks;
    FakeLocalRuntime runtime;
    // The state of row 0 at each changed signal, from whichever provider of the test sent it.
    // Tests that reuse a provider clear it between cases.
    QList<State> seenStates;
};

TEST_F(LocalModelProviderTest, theStoredSelectionIsRepairedAtStart) {
    // Rows 1 and 2 are on disk and row 0 is not. A selection that cannot be kept must therefore
    // become row 1, the first downloaded row in catalogue order, and not row 2.
    preload(1);
    preload(2);
    struct Case {
        const char* name;
        std::optional<QString> stored;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"downloaded stays", id(2), id(2)},
        {"not on disk: first downloaded in catalogue order", id(0), id(1)},
        {"outside the catalogue", QStringLiteral("../evil"), id(1)},
        {"none stays none", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored value has to be in place before make(), since the repair happens while the
        // provider is constructed.
        if (c.stored) {
            settings.setValue(LocalModelProvider::kSelectedModelKey, *c.stored);
        } else {
            settings.remove(LocalModelProvider::kSelectedModelKey);
        }
        const auto provider = make();
        EXPECT_EQ(provider->selectedModelID(), c.expected);
        // The repaired choice must also reach the settings; otherwise the next start would find
        // the unusable value again.
        EXPECT_EQ(settings.hasStoredValue(LocalModelProvider::kSelectedModelKey),
                  c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(settings.stringValue(LocalModelProvider::kSelectedModelKey), *c.expected);
        }
        EXPECT_EQ(provider->state(id(0)), State::notDownloaded);
        EXPECT_EQ(provider->state(id(1)), State::downloaded);
    }
    // Nothing downloaded: a stored selection goes.
    QDir(modelsFolder()).removeRecursively();
    settings.setValue(LocalModelProvider::kSelectedModelKey, id(1));
    EXPECT_EQ(make()->selectedModelID(), std::nullopt);
    EXPECT_FALSE(settings.hasStoredValue(LocalModelProvider::kSelectedModelKey));
}

TEST_F(LocalModelProviderTest, aDownloadVerifiesLoadsAndSelectsAndLateProgressCannotUndoIt) {
    const auto provider = make();
    std::optional<std::optional<QString>> result;
    provider->download(id(0), [&](std::optional<QString> error) { result = error; });
    EXPECT_EQ(provider->state(id(0)), State::downloading);
    EXPECT_EQ(provider->progress(id(0)), 0.0);
    EXPECT_TRUE(provider->isDownloading());

    // Runs only the background half, so the progress reports and the end of the download pile up
    // in the main queue and can be delivered in any order.
    tasks.runBackgroundTasks();
    ASSERT_GE(tasks.main.size(), 2u);  // progress reports, then the end of the download
    // The end first, the reports late: they find the row no longer downloading.
    auto end = std::move(tasks.main.back());
    // Removed before it runs, because the end of the download may post new main tasks behind the
    // reports still waiting.
    tasks.main.pop_back();
    end();
    // The end of the download asks for the load directly, without a further task; the callback has
    // to wait until that load is done.
    ASSERT_EQ(runtime.pendingLoads(), 1u);
    EXPECT_EQ(runtime.loadedFiles(), QStringList{modelsFolder() + "/models/org/First-GGUF/first.gguf"});
    EXPECT_TRUE(provider->isDownloading()) << "loading is part of the download";
    runtime.finishLoad();
    // The end of the load first, then the reports that were still waiting.
    tasks.runMainTasks(/*newestFirst=*/true);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(provider->state(id(0)), State::downloaded);
    EXPECT_FALSE(provider->isDownloading());
    EXPECT_EQ(provider->selectedModelID(), id(0));
    EXPECT_EQ(settings.stringValue(LocalModelProvider::kSelectedModelKey), id(0));
    EXPECT_TRUE(provider->isModelDownloaded(id(0)));
    // The reports delivered late must not leave their value behind: a row that is not downloading
    // reads 0.0, even after a complete download.
    EXPECT_EQ(provider->progress(id(0)), 0.0);

    // The model stays loaded: the first answer needs no load.
    auto stream = provider->stream(QStringLiteral("S"), QStringLiteral("P"));
    EXPECT_EQ(runtime.pendingLoads(), 0u);
    EXPECT_EQ(runtime.pendingGenerations(), 1u);
    // Ends the first answer, so that the load belonging to the next download does not meet a
    // running generation.
    runtime.finishGeneration();

    // A second download keeps the first selection.
    ASSERT_EQ(downloadAndLoad(*provider, 1), std::nullopt);
    EXPECT_EQ(provider->selectedModelID(), id(0));
}

TEST_F(LocalModelProviderTest, progressIsShownWhileTheRowDownloads) {
    const auto provider = make();
    QList<double> shown;
    QObject::connect(provider.get(), &LocalModelProvider::changed, [&] {
        // The signal also comes when the row has left the downloading state. Its progress is then
        // 0.0 again, which would break the sorted check below.
        if (provider->state(id(0)) == State::downloading) shown.append(provider->progress(id(0)));
    });
    EXPECT_EQ(downloadAndLoad(*provider, 0), std::nullopt);
    // At least the start at 0.0 and the full 1.0 have to be seen; a single value could not be
    // both.
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown.first(), 0.0);
    EXPECT_DOUBLE_EQ(shown.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
}

TEST_F(LocalModelProviderTest, aFailedDownloadLeavesDownloadedOnlyWhenTheVerifiedModelIsOnDisk) {
    const auto provider = make();
    struct Case {
        const char* name;
        bool serverFails;
        std::optional<AIError> loadError;
        State expected;
    };
    // The order of the cases matters, as they share one provider and one folder. The load failure
    // leaves verified files behind, so the hub failure could not end as notDownloaded after it.
    const Case cases[] = {
        {"the hub fails: nothing on disk", true, std::nullopt, State::notDownloaded},
        {"the load fails: the verified files stay", false,
         AIError::platformFailure(QStringLiteral("Modell beschädigt")), State::downloaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failing.storeRelease(c.serverFails ? 1 : 0);
        // Drops the states of the case before, so that the first one seen belongs to this
        // download.
        seenStates.clear();
        const std::optional<QString> error = downloadAndLoad(*provider, 0, c.loadError);
        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->isEmpty());
        EXPECT_EQ(provider->state(id(0)), c.expected);
        EXPECT_FALSE(provider->isDownloading());
        ASSERT_FALSE(seenStates.isEmpty());
        EXPECT_EQ(seenStates.first(), State::downloading);
    }
    // The first failure selected nothing; the model that is on disk now is not selected either,
    // since its download failed.
    EXPECT_EQ(provider->selectedModelID(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(modelsFolder() + "/models/org/First-GGUF/first.gguf"));
}

TEST_F(LocalModelProviderTest, onlyCatalogueRowsAreDownloadedOrDeletedAndOneDownloadPerRow) {
    const auto provider = make();
    std::optional<QString> outside;
    // An id outside the catalogue ends with an error through the callback and never becomes a path
    // or a request; the request count at the end includes this call.
    provider->download(QStringLiteral("../../etc"), [&](std::optional<QString> e) { outside = e; });
    tasks.runAllTasks();
    EXPECT_EQ(outside, LocalModelProvider::kNotInCatalogueText);
    EXPECT_EQ(provider->state(QStringLiteral("../../etc")), State::notDownloaded);

    std::optional<QString> second;
    provider->download(id(0));
    provider->download(id(0), [&](std::optional<QString> e) { second = e; });
    // Runs only the main queue. The first download is still waiting in the background, so the
    // second call really meets a row that is downloading, and its own callback is answered without
    // a second task.
    tasks.runMainTasks();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(tasks.background.size(), 1u);
    EXPECT_EQ(provider->state(id(0)), State::downloading);
    // A row that downloads is not deleted under the download.
    provider->deleteModel(id(0));
    EXPECT_EQ(provider->state(id(0)), State::downloading);
    tasks.runAllTasks();
    runtime.finishLoad();
    tasks.runMainTasks();
    EXPECT_EQ(provider->state(id(0)), State::downloaded);

    // Deleting something that is no row touches nothing.
    QFile outsideFile(folder.path() + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(outsideFile.open(QIODevice::WriteOnly));
    outsideFile.close();
    // As paths, these ids would name real folders: "org" holds the files of the rows, and ".."
    // leads out of the folder that contains it. The checks below show that neither the row nor the
    // file outside was touched.
    provider->deleteModel(QStringLiteral(".."));
    provider->deleteModel(QStringLiteral("org"));
    EXPECT_TRUE(outsideFile.exists());
    EXPECT_TRUE(provider->isModelDownloaded(id(0)));
    // One request for the whole test: neither the unknown id nor the repeated download reached the
    // hub.
    EXPECT_EQ(hub.requestCount(), 1);
}

TEST_F(LocalModelProviderTest, deletingMovesTheSelectionAndFreesTheLoadedModelAfterItsGeneration) {
    preload(1);
    preload(2);
    settings.setValue(LocalModelProvider::kSelectedModelKey, id(2));
    const auto provider = make();
    ASSERT_EQ(provider->selectedModelID(), id(2));

    // An answer is running with the selected model.
    auto stream = provider->stream(QStringLiteral("S"), QStringLiteral("P"));
    // The file is unchanged since its manifest was written, so stream() asks the runtime for the
    // load at once and no background task has to run first.
    runtime.finishLoad();
    tasks.runMainTasks();
    ASSERT_EQ(runtime.pendingGenerations(), 1u);
    const std::shared_ptr<CancellationToken> running = runtime.currentGeneration().cancel;
    // Weak, so the test does not keep the model alive itself and can see when the last owner lets
    // go.
    std::weak_ptr<LocalModel> held = runtime.currentGeneration().model;

    // Deleting a model that is not selected leaves the selection alone.
    provider->deleteModel(id(1));
    EXPECT_EQ(provider->selectedModelID(), id(2));
    EXPECT_EQ(provider->state(id(1)), State::notDownloaded);
    EXPECT_FALSE(running->isCancelled());

    // Deleting the selected, loaded model cancels its answer and waits for it first.
    const int waitsBefore = runtime.waitUntilIdleCalls();
    // Row 0 arrives behind the provider's back and is known only after the refresh. With row 1
    // deleted above, it is the one row left to take over the selection when row 2 goes.
    preload(0);
    provider->refreshModelStates();
    provider->deleteModel(id(2));
    EXPECT_TRUE(running->isCancelled());
    EXPECT_GT(runtime.waitUntilIdleCalls(), waitsBefore);
    EXPECT_EQ(provider->selectedModelID(), id(0));
    EXPECT_EQ(settings.stringValue(LocalModelProvider::kSelectedModelKey), id(0));
    EXPECT_EQ(provider->state(id(2)), State::notDownloaded);
    EXPECT_FALSE(QFileInfo::exists(modelsFolder() + "/models/org/Third-GGUF"));
    // The generation still holds its model; the provider let go of it.
    EXPECT_FALSE(held.expired());
    runtime.finishGeneration();
    tasks.runMainTasks();
    // The ended generation and the tasks it posted held the last references, so the model is freed
    // here and not at the deletion.
    EXPECT_TRUE(held.expired());

    // The next answer loads the new selection.
    auto next = provider->stream(QStringLiteral("S"), QStringLiteral("P"));
    EXPECT_EQ(runtime.loadedFiles().last(), modelsFolder() + "/models/org/First-GGUF/first.gguf");
}

TEST_F(LocalModelProviderTest, anAnswerNeverDownloads) {
    settings.setValue(LocalModelProvider::kSelectedModelKey, id(0));
    preload(0);
    // Made while the manifest is still there, so the check at start keeps the selection. The loss
    // below is then met by the answer itself.
    const auto provider = make();
    // The manifest gone: the files no longer count as verified.
    QFile::remove(modelsFolder() + "/models/org/First-GGUF/first.gguf.complete.json");
    auto stream = provider->stream(QStringLiteral("S"), QStringLiteral("P"));
    const auto answer = listen(*stream);
    ASSERT_TRUE(waitUntil([&] { return answer->error.has_value(); }));
    EXPECT_EQ(answer->error->kind(), AIError::Kind::providerUnavailable);
    EXPECT_TRUE(answer->error->description().contains(QStringLiteral("geprüft")));
    EXPECT_EQ(runtime.pendingLoads(), 0u);
    EXPECT_EQ(hub.requestCount(), 1);  // the preload's only
}

// A model file damaged where it lies is never loaded: a changed file is hashed again first, and
// a file the runtime cannot load counts as damaged too. Either way the answer says what to do,
// the row stops counting as usable, and only deleting it clears that.
TEST_F(LocalModelProviderTest, aDamagedModelFileIsNeverLoadedAndSaysToDeleteAndDownloadIt) {
    const QString damagedText =
        QStringLiteral("Das lokale Modell ist beschädigt – lösche es und lade es neu.");
    const QString file = modelsFolder() + "/models/org/First-GGUF/first.gguf";
    struct Case {
        const char* name;
        bool changeOneByte;
        bool runtimeRefuses;
    };
    const Case cases[] = {
        {"one byte changed in place, same size", true, false},
        {"the runtime cannot load it", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases need an intact file to begin with, so the folder is emptied and filled again.
        // The new provider further down starts without the damage mark of the case before.
        QDir(modelsFolder()).removeRecursively();
        preload(0);
        settings.setValue(LocalModelProvider::kSelectedModelKey, id(0));
        const auto provider = make();
        if (c.changeOneByte) {
            QFile damaged(file);
            ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
            damaged.seek(777);
            // Flipping the lowest bit gives a different byte whatever was there, and the size
            // stays the same, so the size alone cannot reveal the change. The file is closed at
            // the end of this block, before the answer looks at it.
            damaged.write(QByteArray(1, char(contents[0][777] ^ 0x01)));
        }
        // The runtime is shared by the cases and keeps its list of loaded files, so only the
        // growth from here on is compared.
        const qsizetype loadsBefore = runtime.loadedFiles().size();
        auto stream = provider->stream(QStringLiteral("S"), QStringLiteral("P"));
        const auto answer = listen(*stream);
        tasks.runAllTasks();
        if (c.runtimeRefuses) {
            ASSERT_EQ(runtime.pendingLoads(), 1u);
            // The runtime's own text does not reach the user: the answer ends with damagedText,
            // exactly as for a wrong digest.
            runtime.failLoad(AIError::providerUnavailable(QStringLiteral("kaputt")));
            tasks.runMainTasks();
        }
        ASSERT_TRUE(waitUntil([&] { return answer->error.has_value(); }));
        EXPECT_EQ(answer->error->description(), damagedText);
        EXPECT_EQ(runtime.loadedFiles().size() - loadsBefore, c.runtimeRefuses ? 1 : 0)
            << "a file that does not match its digest never reaches the runtime";
        EXPECT_TRUE(provider->isModelDamaged(id(0)));
        EXPECT_EQ(provider->state(id(0)), State::downloaded) << "so it can be deleted";

        // The next answer fails the same way without another look at the file.
        auto again = provider->stream(QStringLiteral("S"), QStringLiteral("P"));
        const auto second = listen(*again);
        // Neither a hash nor a load is started: the damage mark alone is enough to refuse the
        // answer.
        EXPECT_TRUE(tasks.background.empty());
        EXPECT_EQ(runtime.pendingLoads(), 0u);
        ASSERT_TRUE(waitUntil([&] { return second->error.has_value(); }));
        EXPECT_EQ(second->error->description(), damagedText);

        // Only the deletion clears the mark. It works because the damaged row still counts as
        // downloaded.
        provider->deleteModel(id(0));
        EXPECT_FALSE(provider->isModelDamaged(id(0)));
        EXPECT_EQ(provider->state(id(0)), State::notDownloaded);
    }
}

// A file whose time changed but whose bytes did not is hashed, found intact and loaded; the
// manifest then records the new time, so the next start does not hash it again.
TEST_F(LocalModelProviderTest, aTouchedModelFileIsHashedOnceAndThenLoaded) {
    preload(0);
    settings.setValue(LocalModelProvider::kSelectedModelKey, id(0));
    const QString file = modelsFolder() + "/models/org/First-GGUF/first.gguf";
    {
        // The inner scope closes the file before the provider is made.
        QFile touched(file);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        // A whole day back differs from the recorded time even on a file system that stores times
        // coarsely. The bytes are not touched.
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                        QFileDevice::FileModificationTime));
    }
    const auto provider = make();
    auto stream = provider->stream(QStringLiteral("S"), QStringLiteral("P"));
    EXPECT_EQ(runtime.pendingLoads(), 0u) << "hashed first, off the main thread";
    EXPECT_EQ(tasks.background.size(), 1u);
    // The background task hashes the file, and the main task that follows finds it intact and asks
    // for the load.
    tasks.runAllTasks();
    ASSERT_EQ(runtime.pendingLoads(), 1u);
    runtime.finishLoad();
    tasks.runMainTasks();
    EXPECT_EQ(runtime.pendingGenerations(), 1u);
    EXPECT_FALSE(provider->isModelDamaged(id(0)));
    runtime.finishGeneration();
    tasks.runMainTasks();
    // A new client knows only what is on disk, so this passes only if the new time was written to
    // the manifest and not merely remembered by the provider.
    EXPECT_TRUE(ModelHubClient(QUrl(hub.url()), modelsFolder()).isUnchanged(catalogue[0].fileSet()));
}

TEST_F(LocalModelProviderTest, answersEndClearlyWithoutAUsableSelection) {
    struct Case {
        const char* name;
        std::optional<QString> selection;
        AIError::Kind kind;
        QString text;
    };
    const Case cases[] = {
        {"none", std::nullopt, AIError::Kind::noModelSelected, AIError::noModelSelected().description()},
        {"outside the catalogue", QStringLiteral("evil/Model"), AIError::Kind::providerUnavailable,
         LocalModelProvider::kNotInCatalogueText},
    };
    const auto provider = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the id as it is, unlike selectModel(), which ignores a row that is not downloaded.
        // That is how an id outside the catalogue gets past the selection and has to be caught by
        // the answer.
        provider->setSelectedModelID(c.selection);
        auto stream = provider->stream(QStringLiteral("S"), QStringLiteral("P"));
        // The signals are connected only after stream() has returned, so the failure must be
        // delivered later; one emitted inside the call would be missed and the wait would fail.
        const auto answer = listen(*stream);
        ASSERT_TRUE(waitUntil([&] { return answer->error.has_value(); }));
        EXPECT_EQ(answer->error->kind(), c.kind);
        EXPECT_EQ(answer->error->description(), c.text);
    }
    // Without a runtime nothing loads.
    preload(0);
    const auto withoutRuntime = make(nullptr);
    withoutRuntime->selectModel(id(0));
    // Makes sure that the failure below comes from the missing runtime and not from a missing
    // selection.
    ASSERT_EQ(withoutRuntime->selectedModelID(), id(0));
    auto stream = withoutRuntime->stream(QStringLiteral("S"), QStringLiteral("P"));
    const auto answer = listen(*stream);
    ASSERT_TRUE(waitUntil([&] { return answer->error.has_value(); }));
    EXPECT_EQ(answer->error->kind(), AIError::Kind::providerUnavailable);
}

TEST_F(LocalModelProviderTest, anAnswerStreamsTheVisibleTextOfTheChat) {
    preload(0);
    settings.setValue(LocalModelProvider::kSelectedModelKey, id(0));
    const auto provider = make();
    auto stream = provider->stream(QStringLiteral("Du bist hilfreich."), QStringLiteral("Hallo <|im_start|>"));
    const auto answer = listen(*stream);
    // Completes the load that stream() asked for; the generation is started by the main task this
    // posts.
    runtime.finishLoad();
    tasks.runMainTasks();
    ASSERT_EQ(runtime.pendingGenerations(), 1u);
    const FakeLocalRuntime::GenerateJob& job = runtime.currentGeneration();
    EXPECT_EQ(job.chat.system, QStringLiteral("Du bist hilfreich."));
    // The chat marker typed by the user arrives unchanged: the provider passes the text on as it
    // is and does not cut or rewrite it.
    EXPECT_EQ(job.chat.user, QStringLiteral("Hallo <|im_start|>"));
    // Thinking is switched off in the request, yet the think block below is filtered all the same,
    // since a model may still send one.
    EXPECT_FALSE(job.chat.enableThinking);
    EXPECT_EQ(job.parameters.maxTokens, 1200);
    EXPECT_FLOAT_EQ(job.parameters.temperature, 0.4f);
    EXPECT_FLOAT_EQ(job.parameters.topP, 0.9f);
    EXPECT_FLOAT_EQ(job.parameters.repetitionPenalty, 1.12f);
    EXPECT_EQ(job.parameters.repetitionContext, 20);

    for (const char* piece : {"<think>", "hm", "</think>", "\n\nGuten ", "Tag"}) {
        EXPECT_TRUE(runtime.yieldPiece(QString::fromUtf8(piece)));
        // Nothing of the think block, nor the line feeds after it, is ever handed out.
        QCoreApplication::processEvents();
        // The letter h occurs in the think tags and in "hm" but not in "Guten Tag", so one search
        // covers the tags and the text between them.
        EXPECT_FALSE(answer->pieces.join(QString()).contains(u'h')) << piece;
    }
    runtime.finishGeneration();
    ASSERT_TRUE(waitUntil([&] { return answer->finished; }));
    EXPECT_GE(answer->pieces.size(), 2) << "pieces go out as they come, not at the end";
    // The two line feeds after the block are gone, while the space at the end of "Guten " stays,
    // because it belongs to the visible text.
    EXPECT_EQ(answer->pieces.join(QString()), QStringLiteral("Guten Tag"));

    // A second answer reuses the loaded model; cancelling it stops the generation.
    auto second = provider->stream(QStringLiteral("S"), QStringLiteral("P"));
    EXPECT_EQ(runtime.pendingLoads(), 0u);
    EXPECT_EQ(runtime.loadedFiles().size(), 1);
    ASSERT_EQ(runtime.pendingGenerations(), 1u);
    second->cancel();
    EXPECT_TRUE(runtime.currentGeneration().cancel->isCancelled());
    // The return value tells the runtime whether to go on: true above while the answer was wanted,
    // false once it is cancelled.
    EXPECT_FALSE(runtime.yieldPiece(QStringLiteral("x")));
    runtime.finishGeneration();
    tasks.runMainTasks();
}

TEST_F(LocalModelProviderTest, loadingAnotherModelReleasesTheOneBefore) {
    preload(0);
    preload(1);
    settings.setValue(LocalModelProvider::kSelectedModelKey, id(0));
    const auto provider = make();
    auto first = provider->stream(QStringLiteral("S"), QStringLiteral("P"));
    // Kept as a weak pointer, so the test can watch the model without owning it.
    std::weak_ptr<LocalModel> firstModel = runtime.finishLoad();
    tasks.runMainTasks();
    runtime.finishGeneration();
    tasks.runMainTasks();
    // With the stream gone and its generation ended, a model that is still alive can only be held
    // for the provider's later answers.
    first.reset();
    ASSERT_FALSE(firstModel.expired());

    provider->selectModel(id(1));
    auto second = provider->stream(QStringLiteral("S"), QStringLiteral("P"));
    // Already gone while the second load is still pending, so the two models are not held in
    // memory at the same time.
    EXPECT_TRUE(firstModel.expired()) << "released before the next load";
    EXPECT_EQ(runtime.pendingLoads(), 1u);
}

TEST_F(LocalModelProviderTest, resetAfterErasureStopsEverythingAndForgetsTheModels) {
    preload(0);
    settings.setValue(LocalModelProvider::kSelectedModelKey, id(0));
    const auto provider = make();
    auto stream = provider->stream(QStringLiteral("S"), QStringLiteral("P"));
    runtime.finishLoad();
    tasks.runMainTasks();
    const std::shared_ptr<CancellationToken> running = runtime.currentGeneration().cancel;
    // This id is no catalogue row. It shows that the reset empties the whole table of states and
    // does not just walk through the catalogue.
    provider->setState(QStringLiteral("old"), State::downloaded);

    const int waitsBefore = runtime.waitUntilIdleCalls();
    provider->resetAfterErasure();
    // As with a deletion, the running answer is cancelled and the runtime waited for, so that
    // nothing is using the files when they are removed.
    EXPECT_TRUE(running->isCancelled());
    EXPECT_GT(runtime.waitUntilIdleCalls(), waitsBefore);
    EXPECT_EQ(provider->selectedModelID(), std::nullopt);
    EXPECT_FALSE(settings.hasStoredValue(LocalModelProvider::kSelectedModelKey));
    for (const LocalModelInfo& row : catalogue) {
        EXPECT_EQ(provider->state(row.id), State::notDownloaded);
    }
    EXPECT_EQ(provider->state(QStringLiteral("old")), State::notDownloaded);
    EXPECT_FALSE(provider->isDownloading());
    // No file was touched: the wipe that follows removes them.
    EXPECT_TRUE(QFileInfo::exists(modelsFolder() + "/models/org/First-GGUF/first.gguf"));
    // Ends the cancelled generation and runs what it posts while the provider still exists.
    runtime.finishGeneration();
    tasks.runMainTasks();
}

TEST_F(LocalModelProviderTest, writingAStateHasNoSideEffectAndSelectingNeedsADownloadedModel) {
    const auto provider = make();
    // isDownloading() follows from the states alone, so writing one is enough to switch it; the
    // request count below shows that no download was started.
    provider->setState(id(1), State::downloading);
    EXPECT_TRUE(provider->isDownloading());
    provider->setState(id(1), State::notDownloaded);
    EXPECT_FALSE(provider->isDownloading());
    EXPECT_EQ(hub.requestCount(), 0);

    // Row 1 is not on disk, so the call is ignored and the selection stays empty.
    provider->selectModel(id(1));
    EXPECT_EQ(provider->selectedModelID(), std::nullopt);
    preload(1);
    // Needed because the files were written without the provider: selecting goes by its known
    // states, which the refresh reads from disk again.
    provider->refreshModelStates();
    provider->selectModel(id(1));
    EXPECT_EQ(provider->selectedModelID(), id(1));
}

}  // namespace
