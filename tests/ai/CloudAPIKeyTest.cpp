// The cloud API keys with an in-memory secret store: trimming, refusing unusable keys, replacing
// as remove then add, a locked keyring counting as a key, the cached presence, and no
// secret-store call on the main thread.

#include <CloudProvider.h>

#include <APIKeyStore.h>
#include <APIKeyStoreError.h>
#include <BundleInfo.h>
#include <CloudService.h>
#include <TextPieceStream.h>

#include <FakeSecretStore.h>
#include <FakeSettingsBackend.h>
#include <LoopbackHttpServer.h>
#include <ManualTaskRunner.h>
#include <QtApplicationEnvironment.h>
#include <QtTaskRunner.h>

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

// gtest finds a PrintTo by argument-dependent lookup, so the overload has to stand in the
// namespace QString belongs to. The macros open that namespace when Qt is built inside one and
// expand to nothing otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }
QT_END_NAMESPACE

namespace {

// Registered while statics are initialised, so it is set up before the first test. gtest takes
// ownership of the environment, which is why nothing here deletes it. The tests need its
// application object, since note() asks it for the main thread.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("CloudAPIKeyTest"));

// A secret store that notes every call and the thread it came on, and can fail the next add.
class RecordingSecretStore : public SecretStore {
public:
    // The hook runs after the inner read and outside m_mutex. It can therefore call back into this
    // store, and whatever it stores no longer changes the result already taken: the caller gets
    // the answer from before the hook.
    SecretReadResult read(const QString& service, const QString& account) override {
        note();
        SecretReadResult result = inner.read(service, account);
        if (onRead) onRead(account);
        return result;
    }
    // An injected failure returns before the inner store is touched, so that store stays as the
    // preceding remove left it. The lock covers only the look at m_failNextAdd and is released
    // before inner.add.
    SecretStoreStatus add(const QString& service, const QString& account,
                          const QByteArray& value) override {
        note();
        {
            QMutexLocker lock(&m_mutex);
            if (m_failNextAdd != 0) {
                // The exchange disarms the failure as it is used. With one failure armed, the
                // first add fails and the next one goes through, which is what lets a test watch
                // the old key being put back.
                const std::int32_t status = std::exchange(m_failNextAdd, 0);
                return SecretStoreStatus::failure(status, QStringLiteral("injected"));
            }
        }
        return inner.add(service, account, value);
    }
    SecretStoreStatus remove(const QString& service, const QString& account) override {
        note();
        return inner.remove(service, account);
    }
    SecretStoreStatus removeAll(const QString& service) override {
        note();
        return inner.removeAll(service);
    }

    // Arms exactly one failure. The status must not be 0, because 0 is the value that means
    // nothing is armed.
    void failNextAdd(std::int32_t status) {
        QMutexLocker lock(&m_mutex);
        m_failNextAdd = status;
    }
    int calls() const {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    int callsOnMainThread() const {
        QMutexLocker lock(&m_mutex);
        return m_callsOnMain;
    }

    FakeSecretStore inner;
    // Runs after every read, on the reading thread, with the account read.
    std::function<void(const QString& account)> onRead;

private:
    // Counts a call and whether it came on the application's thread. The mutex is needed because a
    // QtTaskRunner brings calls from pool threads while the test thread reads the counters.
    void note() {
        QMutexLocker lock(&m_mutex);
        ++m_calls;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            ++m_callsOnMain;
        }
    }

    mutable QMutex m_mutex;
    int m_calls = 0;
    int m_callsOnMain = 0;
    std::int32_t m_failNextAdd = 0;
};

// Each test makes its CloudProvider as a local, so the provider goes before the settings, the
// secret store and the task runner it was given. The secret store starts empty for every test.
class CloudAPIKeyTest : public ::testing::Test {
protected:
    FakeSettingsBackend settings;
    RecordingSecretStore secrets;
    ManualTaskRunner tasks;
    const QString service = BundleInfo::bundleIdentifier();
    const QString account = CloudServices::keyAccount(CloudService::openAI);

    // Looks into the inner store directly, so a check does not count as a call and does not
    // trigger onRead.
    std::optional<QByteArray> stored() const { return secrets.inner.stored(service, account); }

    // Stores through the provider and runs the background and main-thread work.
    std::optional<APIKeyStoreError> store(CloudProvider& cloud, const QString& key) {
        std::optional<APIKeyStoreError> result;
        // An empty result means success, but it would also be empty if the callback had not run at
        // all. This flag tells the two apart.
        bool done = false;
        QObject context;
        cloud.storeAPIKey(CloudService::openAI, key, &context,
                          [&](std::optional<APIKeyStoreError> error) {
                              result = std::move(error);
                              done = true;
                          });
        // The callback refers to locals of this function, so the queued work has to be drained
        // before they go out of scope.
        tasks.runAll();
        EXPECT_TRUE(done);
        return result;
    }
};

TEST_F(CloudAPIKeyTest, KeysAreStoredTrimmedAndReplaceTheOldOne) {
    CloudProvider cloud(settings, secrets, tasks);
    // Runs the presence reading that the constructor queued, so the answer below is a learned one
    // and not the starting value.
    tasks.runAll();
    EXPECT_FALSE(cloud.hasAPIKey(CloudService::openAI));
    // The rows share one provider and one store, so each starts from what the row before it left.
    // The second empty row deletes a key that is already gone, and the row after it stores into an
    // empty place.
    struct Row {
        const char* typed;
        std::optional<QByteArray> stored;
    } rows[] = {
        {"sk-first", QByteArray("sk-first")},
        {"  sk-second\t\r\n", QByteArray("sk-second")},
        {" \n\u00a0sk-third key\u2003 ", QByteArray("sk-third key")},
        {"", std::nullopt},
        {"", std::nullopt},
        {"sk-again", QByteArray("sk-again")},
        {" \t ", std::nullopt},
    };
    // An empty or all-blank text removes the key and is no error. Trimming takes the no-break
    // space and the em space too, but the blank inside "sk-third key" stays.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const std::optional<APIKeyStoreError> error = store(cloud, QString::fromUtf8(row.typed));
        EXPECT_FALSE(error) << error->description().toStdString();
        EXPECT_EQ(stored(), row.stored);
        EXPECT_EQ(cloud.hasAPIKey(CloudService::openAI), row.stored.has_value());
        // One item at most: if a replacement left the old item behind, the count would reach 2 on
        // the second row.
        EXPECT_LE(secrets.inner.itemCount(), 1);
    }
}

TEST_F(CloudAPIKeyTest, KeysWithControlOrNonAsciiCharactersAreRefusedAndTheOldOneStays) {
    secrets.inner.put(service, account, "sk-old");
    CloudProvider cloud(settings, secrets, tasks);
    // No sample loses its offending character to trimming: it stands inside the text, or it is no
    // blank. The last ones look harmless when printed, such as the zero-width space and the
    // full-width letter.
    for (const char* typed : {"sk-a\nb", "sk-a\rb", "sk-a\tb", "sk-a\x7f", "sk-\x01", "sk-ä",
                              "sk-\u200bx", "sk-ｘ", "sk-🔑"}) {
        SCOPED_TRACE(typed);
        const std::optional<APIKeyStoreError> error = store(cloud, QString::fromUtf8(typed));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), APIKeyStoreError::Case::invalidKey);
        EXPECT_FALSE(error->description().isEmpty());
        // An error text may end up on screen or in a log, so it must not repeat the key that was
        // typed.
        EXPECT_FALSE(error->description().contains(QString::fromUtf8(typed)));
        EXPECT_EQ(stored(), QByteArray("sk-old"));
    }
    // The refusal comes before the store is written at all. The old key was laid down with put(),
    // which does not count as an add.
    EXPECT_EQ(secrets.inner.addCount(), 0);
}

TEST_F(CloudAPIKeyTest, AFailedWriteIsAnErrorAndLosesNothing) {
    CloudProvider cloud(settings, secrets, tasks);

    // No secret service: nothing is stored anywhere.
    secrets.inner.setRemoveFailure(SecretStatus::kNotAvailable);
    std::optional<APIKeyStoreError> error = store(cloud, QStringLiteral("sk-new"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), APIKeyStoreError::Case::writeFailed);
    EXPECT_EQ(error->status(), SecretStatus::kNotAvailable);
    EXPECT_FALSE(error->description().contains(QStringLiteral("sk-new")));
    EXPECT_EQ(secrets.inner.itemCount(), 0);
    secrets.inner.setRemoveFailure(0);

    // The add fails after the old key was removed: the old key is put back.
    secrets.inner.put(service, account, "sk-old");
    // Only the next add fails. The sequence is: remove "sk-old", add "sk-new" fails, add "sk-old"
    // again succeeds. The reported status is that of the failed add, not of the successful
    // restoring one.
    secrets.failNextAdd(SecretStatus::kInteractionNotAllowed);
    error = store(cloud, QStringLiteral("sk-new"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), SecretStatus::kInteractionNotAllowed);
    EXPECT_EQ(stored(), QByteArray("sk-old"));
    EXPECT_TRUE(cloud.hasAPIKey(CloudService::openAI));
}

TEST_F(CloudAPIKeyTest, ALockedKeyringCountsAsAKeyWithoutBeingOpened) {
    // unavailabilityReason() speaks about the selected service, so it has to be the one whose key
    // the rows vary.
    CloudServices::setSelectedService(settings, CloudService::openAI);
    secrets.inner.put(service, account, "sk-locked");
    struct Row {
        std::int32_t readFailure;
        bool present;
    } rows[] = {
        {SecretStatus::kInteractionNotAllowed, true},
        {SecretStatus::kSuccess, true},
        {SecretStatus::kNotAvailable, false},
        {SecretStatus::kInternalComponent, false},
    };
    // Only the status that says the keyring would have to be unlocked counts as a key. The other
    // failures say nothing about a key being there, so they count as none.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.readFailure);
        secrets.inner.setReadFailure(row.readFailure);
        // A new provider for each row, since a presence learned under the previous read status
        // would otherwise still be cached.
        CloudProvider cloud(settings, secrets, tasks);
        tasks.runAll();
        EXPECT_EQ(cloud.hasAPIKey(CloudService::openAI), row.present);
        EXPECT_EQ(cloud.unavailabilityReason(),
                  row.present ? std::nullopt
                              : std::optional<QString>(u"Noch kein API-Key verbunden."_qs));
    }
}

TEST_F(CloudAPIKeyTest, PresenceIsCachedUntilLearnedAgain) {
    CloudServices::setSelectedService(settings, CloudService::custom);
    // The custom service also needs a usable base address. Without one the reason below would be
    // about the address and not about the key.
    settings.setValue(QString(CloudProvider::kCustomBaseURLKey), u"http://localhost:8080/v1"_qs);
    const QString customAccount = CloudServices::keyAccount(CloudService::custom);
    CloudProvider cloud(settings, secrets, tasks);
    int changes = 0;
    QObject::connect(&cloud, &CloudProvider::apiKeyPresenceChanged, [&] { ++changes; });
    EXPECT_FALSE(cloud.hasAPIKey(CloudService::custom)) << "nothing learned yet";
    tasks.runAll();
    // The signal comes although the answer is still "no key": learning it for the first time is
    // reported too.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(cloud.hasAPIKey(CloudService::custom));

    // Put straight into the inner store, behind the provider's back, as another program would.
    // Neither the call counter nor the cache notices.
    secrets.inner.put(service, customAccount, "sk-elsewhere");
    const int callsBefore = secrets.calls();
    EXPECT_FALSE(cloud.hasAPIKey(CloudService::custom)) << "answers from the cache";
    EXPECT_TRUE(cloud.unavailabilityReason().has_value());
    EXPECT_EQ(secrets.calls(), callsBefore) << "the readiness check asks no secret store";

    cloud.refreshAPIKeyPresence();
    tasks.runAll();
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(cloud.hasAPIKey(CloudService::custom));
    EXPECT_EQ(cloud.unavailabilityReason(), std::nullopt);

    // Nothing is refreshed or drained after this, so the address is judged from the settings at
    // the moment of asking. Plain http was accepted for localhost above but is not for this host.
    settings.setValue(QString(CloudProvider::kCustomBaseURLKey), u"http://192.168.0.9/v1"_qs);
    EXPECT_EQ(cloud.unavailabilityReason(), CloudProvider::invalidBaseURLText())
        << "an invalid base address comes first";
}

TEST_F(CloudAPIKeyTest, APresenceAnswerReadBeforeAStoreDoesNotUndoIt) {
    CloudProvider cloud(settings, secrets, tasks);
    tasks.runAll();
    // A reading of every service is under way: it has read the first service (no key yet) and
    // goes on with the others while a key for that service is stored and its answer is in.
    const QString first = CloudServices::keyAccount(kAllCloudServices.front());
    bool firstRead = false;
    bool stored = false;
    QObject context;
    secrets.onRead = [&](const QString& readAccount) {
        if (readAccount == first) {
            firstRead = true;
        } else if (firstRead && !stored) {
            // Set before the nested run, so that a read made during that run does not start a
            // second store.
            stored = true;
            cloud.storeAPIKey(kAllCloudServices.front(), u"sk-new"_qs, &context,
                              [](std::optional<APIKeyStoreError>) {});
            // Both queues are run from inside the outer reading: the key is written and its answer
            // delivered while that reading still holds "no key" for the same service.
            tasks.runBackground();
            tasks.runMain();
        }
    };
    cloud.refreshAPIKeyPresence();
    // The outer reading now finishes and hands in its older answer last. If the latest delivery
    // simply won, the key would seem to be gone.
    tasks.runAll();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(cloud.hasAPIKey(kAllCloudServices.front()))
        << "the older reading undid the stored key";

    // Without the hook this reading runs straight through, and what it finds may be taken over
    // again.
    secrets.onRead = nullptr;
    cloud.refreshAPIKeyPresence();
    tasks.runAll();
    EXPECT_TRUE(cloud.hasAPIKey(kAllCloudServices.front())) << "a reading begun later counts";
}

TEST_F(CloudAPIKeyTest, NoSecretStoreCallRunsOnTheMainThread) {
    LoopbackHttpServer server(LoopbackHttpServer::Response::ok(R"({"data":[]})"));
    CloudProvider::Endpoints endpoints;
    // Points the service at the loopback server, so the stream and the model listing stay on this
    // machine.
    endpoints.openAI = QUrl(server.url("/v1"));
    CloudServices::setSelectedService(settings, CloudService::openAI);
    secrets.inner.put(service, account, "sk-1");

    // Each operation leaves its secret-store work to the task runner's background queue.
    CloudProvider cloud(settings, secrets, tasks, endpoints);
    cloud.refreshAPIKeyPresence();
    // A null context and an empty callback are allowed: the key is stored and nobody is told.
    cloud.storeAPIKey(CloudService::openAI, u"sk-2"_qs, nullptr, {});
    std::unique_ptr<TextPieceStream> stream = cloud.stream(u"s"_qs, u"p"_qs);
    cloud.listModels(QString(), nullptr, [](const CloudProvider::ModelList&) {});
    (void)cloud.hasAPIKey(CloudService::openAI);
    (void)cloud.unavailabilityReason();
    EXPECT_EQ(secrets.calls(), 0);
    // One task each from the constructor, the refresh, the store, the stream and the model
    // listing. The two questions before the counts, for the key and for the reason, queue nothing.
    EXPECT_EQ(tasks.backgroundCount(), 5);
    tasks.runBackground();
    EXPECT_GT(secrets.calls(), 0);
    stream->cancel();

    // With real threads, every call comes on another thread.
    RecordingSecretStore threaded;
    threaded.inner.put(service, account, "sk-1");
    QtTaskRunner pool;
    {
        // The inner scope destroys the provider before the calls are counted.
        CloudProvider real(settings, threaded, pool, endpoints);
        bool stored = false;
        QObject context;
        real.storeAPIKey(CloudService::openAI, u"sk-3"_qs, &context,
                         [&](std::optional<APIKeyStoreError>) { stored = true; });
        EXPECT_TRUE(LoopbackHttpServer::waitUntil([&] { return stored; }));
        bool listed = false;
        real.listModels(QString(), &context,
                        [&](const CloudProvider::ModelList&) { listed = true; });
        EXPECT_TRUE(LoopbackHttpServer::waitUntil([&] { return listed; }));
    }
    // Keeps the next check from passing merely because the store was not called at all.
    EXPECT_GT(threaded.calls(), 3);
    EXPECT_EQ(threaded.callsOnMainThread(), 0);
}

}  // namespace
