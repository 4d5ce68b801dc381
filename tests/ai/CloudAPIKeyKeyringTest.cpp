// The cloud API keys in a real Secret Service (tests/scripts/with-keyring.sh starts a private one)
// and, in ai_CloudAPIKeyNoServiceTest, without any: storing fails and keeps the key nowhere.

#include <CloudProvider.h>

#include <APIKeyStoreError.h>
#include <BundleInfo.h>
#include <CloudService.h>

#include <LoopbackHttpServer.h>
#include <QtApplicationEnvironment.h>
#include <QtTaskRunner.h>
#include <linux/JsonFileSettingsBackend.h>
#include <linux/LibsecretSecretStore.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QCoreApplication>("CloudAPIKeyKeyringTest"));

// Stores through the provider and waits for the answer on the main thread.
std::optional<APIKeyStoreError> store(CloudProvider& cloud, CloudService service,
                                      const QString& key) {
    std::optional<APIKeyStoreError> result;
    bool done = false;
    QObject context;
    cloud.storeAPIKey(service, key, &context, [&](std::optional<APIKeyStoreError> error) {
        result = std::move(error);
        done = true;
    });
    EXPECT_TRUE(LoopbackHttpServer::waitUntil([&] { return done; }));
    return result;
}

#ifndef TAVRIN_NO_SECRET_SERVICE

}  // namespace
#include <FakeSettingsBackend.h>
namespace {

class CloudAPIKeyKeyringTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(secrets.removeAll(service).ok()); }

    const QString service = BundleInfo::bundleIdentifier();
    LibsecretSecretStore secrets{BundleInfo::bundleIdentifier()};
    FakeSettingsBackend settings;
    QtTaskRunner tasks;

    std::optional<QByteArray> stored(CloudService cloudService) {
        const SecretReadResult read =
            secrets.read(service, CloudServices::keyAccount(cloudService));
        EXPECT_TRUE(read.status.ok()) << read.status.message.toStdString();
        return read.value;
    }
    bool learnedPresence(CloudProvider& cloud, CloudService cloudService) {
        bool changed = false;
        QObject context;
        QObject::connect(&cloud, &CloudProvider::apiKeyPresenceChanged, &context,
                         [&] { changed = true; });
        cloud.refreshAPIKeyPresence();
        EXPECT_TRUE(LoopbackHttpServer::waitUntil([&] { return changed; }));
        return cloud.hasAPIKey(cloudService);
    }
};

TEST_F(CloudAPIKeyKeyringTest, StoreReplaceAndDeleteOneItemPerService) {
    CloudProvider cloud(settings, secrets, tasks);
    EXPECT_FALSE(learnedPresence(cloud, CloudService::anthropic));

    EXPECT_FALSE(store(cloud, CloudService::anthropic, u"  sk-ant-first\n"_qs));
    EXPECT_EQ(stored(CloudService::anthropic), QByteArray("sk-ant-first"));
    EXPECT_TRUE(cloud.hasAPIKey(CloudService::anthropic));

    // An existing item is replaced, though the store itself never overwrites one.
    EXPECT_FALSE(store(cloud, CloudService::anthropic, u"sk-ant-second"_qs));
    EXPECT_EQ(stored(CloudService::anthropic), QByteArray("sk-ant-second"));

    EXPECT_FALSE(store(cloud, CloudService::moonshot, u"sk-moon"_qs));
    EXPECT_EQ(stored(CloudService::moonshot), QByteArray("sk-moon"));
    EXPECT_EQ(stored(CloudService::anthropic), QByteArray("sk-ant-second"));
    EXPECT_FALSE(stored(CloudService::openAI));
    EXPECT_TRUE(learnedPresence(cloud, CloudService::moonshot));
    EXPECT_FALSE(cloud.hasAPIKey(CloudService::openAI));

    // An empty key deletes; deleting nothing is quiet.
    EXPECT_FALSE(store(cloud, CloudService::anthropic, QString()));
    EXPECT_FALSE(stored(CloudService::anthropic));
    EXPECT_FALSE(cloud.hasAPIKey(CloudService::anthropic));
    EXPECT_FALSE(store(cloud, CloudService::anthropic, u" "_qs));
    EXPECT_TRUE(cloud.hasAPIKey(CloudService::moonshot));
}

TEST_F(CloudAPIKeyKeyringTest, AKeyWithALineBreakIsRefusedAndTheOldOneStays) {
    CloudProvider cloud(settings, secrets, tasks);
    ASSERT_FALSE(store(cloud, CloudService::openAI, u"sk-old"_qs));
    const std::optional<APIKeyStoreError> error =
        store(cloud, CloudService::openAI, u"sk-new\r\nX-Other: 1"_qs);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), APIKeyStoreError::Case::invalidKey);
    EXPECT_EQ(stored(CloudService::openAI), QByteArray("sk-old"));
}

#else

TEST(CloudAPIKeyNoServiceTest, WithoutASecretServiceStoringFailsAndKeepsTheKeyNowhere) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrin-test-bus", 1);
    ::unsetenv("DISPLAY");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString settingsFile = folder.filePath(QStringLiteral("settings.json"));
    JsonFileSettingsBackend settings(settingsFile);
    settings.setValue(QString(CloudServices::kSelectedServiceKey), u"openAI"_qs);
    LibsecretSecretStore secrets(BundleInfo::bundleIdentifier());
    QtTaskRunner tasks;
    CloudProvider cloud(settings, secrets, tasks);

    const std::optional<APIKeyStoreError> error =
        store(cloud, CloudService::openAI, u"sk-nowhere-0123"_qs);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), APIKeyStoreError::Case::writeFailed);
    EXPECT_EQ(error->status(), SecretStatus::kNotAvailable);
    EXPECT_FALSE(error->description().contains(u"sk-nowhere"_qs));
    EXPECT_FALSE(cloud.hasAPIKey(CloudService::openAI));
    EXPECT_TRUE(cloud.unavailabilityReason().has_value());

    QFile file(settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("sk-nowhere")) << "never kept in the settings file";
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden)) {
        QFile other(folder.filePath(name));
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_FALSE(other.readAll().contains("sk-nowhere")) << name.toStdString();
    }
}

#endif

}  // namespace
