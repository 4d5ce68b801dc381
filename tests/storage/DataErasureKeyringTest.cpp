// Runs against a real Secret Service (tests/scripts/with-keyring.sh starts a private one).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "AppDatabase.h"
#include "AppPaths.h"
#include "BundleInfo.h"
#include "ContentKey.h"
#include "DataErasureService.h"
#include "FakeSettingsBackend.h"
#include "linux/LibsecretSecretStore.h"

TEST(DataErasureKeyringTest, ContentKeyAndApiKeysAreGoneOtherProgramsStay) {
    const QString service = BundleInfo::bundleIdentifier();
    LibsecretSecretStore store{service};
    ASSERT_TRUE(store.removeAll(service).ok());
    const QByteArray key = loadOrCreateContentKey(store, false);
    ASSERT_EQ(readContentKey(store), key);
    ASSERT_TRUE(store.add(service, QStringLiteral("anthropic"), "sk-ant-test").ok());
    ASSERT_TRUE(store.add(QStringLiteral("other.program"), QStringLiteral("key"), "keep").ok());

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const AppPaths paths(home.filePath(QStringLiteral("data")),
                         home.filePath(QStringLiteral("cache")), service);
    AppDatabase database = AppDatabase::inMemory();
    FakeSettingsBackend settings;
    DataErasureService(database, paths, settings, store).eraseAll();

    const SecretReadResult contentKey =
        store.read(service, QString::fromLatin1(kContentKeyAccount));
    EXPECT_TRUE(contentKey.status.ok());
    EXPECT_FALSE(contentKey.value.has_value());
    EXPECT_FALSE(store.read(service, QStringLiteral("anthropic")).value.has_value());
    EXPECT_EQ(store.read(QStringLiteral("other.program"), QStringLiteral("key")).value, "keep");

    // With nothing left, a second erase succeeds too.
    DataErasureService(database, paths, settings, store).eraseAll();
    EXPECT_TRUE(store.removeAll(QStringLiteral("other.program")).ok());
}
