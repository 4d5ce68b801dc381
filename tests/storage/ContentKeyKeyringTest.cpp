// Runs against a real Secret Service (tests/scripts/with-keyring.sh starts a private one).
#include <libsecret/secret.h>

#include "BundleInfo.h"
#include "ContentKey.h"
#include "EncryptionKeyError.h"
#include "linux/LibsecretSecretStore.h"

#include <gtest/gtest.h>

namespace {

const QString kAccount = QString::fromLatin1(kContentKeyAccount);

class ContentKeyKeyringTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.removeAll(service).ok()); }

    const QString service = BundleInfo::bundleIdentifier();
    LibsecretSecretStore store{BundleInfo::bundleIdentifier()};
};

TEST_F(ContentKeyKeyringTest, ContentKeyRoundTripAndRemoval) {
    EXPECT_FALSE(readContentKey(store).has_value());

    const QByteArray key = loadOrCreateContentKey(store, false);
    ASSERT_EQ(key.size(), 32);
    EXPECT_EQ(readContentKey(store), key);
    EXPECT_EQ(loadOrCreateContentKey(store, true), key);

    // Add-only: a second key never replaces the first.
    try {
        writeContentKey(store, QByteArray(32, '\x01'));
        ADD_FAILURE() << "second add succeeded";
    } catch (const EncryptionKeyError& error) {
        EXPECT_EQ(error.errorCase(), EncryptionKeyError::Case::keychainWrite);
        EXPECT_EQ(error.status(), SecretStatus::kDuplicateItem);
    }
    EXPECT_EQ(readContentKey(store), key);

    ASSERT_TRUE(store.remove(service, kAccount).ok());
    EXPECT_FALSE(readContentKey(store).has_value());
    EXPECT_TRUE(store.remove(service, kAccount).ok()) << "removing nothing is success";
}

TEST_F(ContentKeyKeyringTest, BinaryValuesSurviveAndRemoveAllKeepsOtherServices) {
    QByteArray binary;
    for (int i = 0; i < 256; ++i) binary.append(static_cast<char>(i));
    ASSERT_TRUE(store.add(service, kAccount, binary).ok());
    ASSERT_TRUE(store.add(service, QStringLiteral("openai"), "sk-test").ok());
    ASSERT_TRUE(store.add(QStringLiteral("other.service"), kAccount, "keep").ok());

    EXPECT_EQ(store.read(service, kAccount).value, binary);

    ASSERT_TRUE(store.removeAll(service).ok());
    const SecretReadResult key = store.read(service, kAccount);
    EXPECT_TRUE(key.status.ok());
    EXPECT_FALSE(key.value.has_value());
    EXPECT_FALSE(store.read(service, QStringLiteral("openai")).value.has_value());
    EXPECT_EQ(store.read(QStringLiteral("other.service"), kAccount).value, "keep");
    EXPECT_TRUE(store.removeAll(service).ok()) << "removing nothing is success";
    EXPECT_TRUE(store.removeAll(QStringLiteral("other.service")).ok());
}

TEST_F(ContentKeyKeyringTest, TextNotWrittenByUsIsAReadFailureNotAKey) {
    // An item of our schema whose secret is not base64 (written by another tool).
    SecretSchema schema{};
    schema.name = store.schemaName().constData();
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    const QByteArray serviceUtf8 = service.toUtf8();
    GError* error = nullptr;
    ASSERT_TRUE(secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, "foreign",
                                           "not base64 !", nullptr, &error, "service",
                                           serviceUtf8.constData(), "account", kContentKeyAccount,
                                           nullptr));
    try {
        loadOrCreateContentKey(store, false);
        ADD_FAILURE() << "a foreign item was taken as the key";
    } catch (const EncryptionKeyError& keyError) {
        EXPECT_EQ(keyError.errorCase(), EncryptionKeyError::Case::keychainRead);
        EXPECT_EQ(keyError.status(), SecretStatus::kDecode);
    }
}

// Locks the keyring for good (unlocking needs a prompt), so it runs last in this file.
TEST_F(ContentKeyKeyringTest, LockedKeyringFailsInsteadOfLookingEmpty) {
    ASSERT_TRUE(store.add(service, kAccount, QByteArray(32, '\x05')).ok());

    GError* error = nullptr;
    SecretService* secretService =
        secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    ASSERT_NE(secretService, nullptr);
    GList* collections = secret_service_get_collections(secretService);
    ASSERT_NE(collections, nullptr);
    EXPECT_GT(secret_service_lock_sync(secretService, collections, nullptr, nullptr, &error), 0);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(secretService);

    const SecretReadResult read = store.read(service, kAccount);
    EXPECT_EQ(read.status.code, SecretStatus::kInteractionNotAllowed);
    EXPECT_FALSE(read.value.has_value());
    try {
        loadOrCreateContentKey(store, false);
        ADD_FAILURE() << "a locked keyring gave a key";
    } catch (const EncryptionKeyError& keyError) {
        EXPECT_EQ(keyError.errorCase(), EncryptionKeyError::Case::keychainRead);
        EXPECT_EQ(keyError.status(), SecretStatus::kInteractionNotAllowed);
    }
    EXPECT_EQ(store.add(service, QStringLiteral("openai"), "x").code,
              SecretStatus::kInteractionNotAllowed);
    EXPECT_EQ(store.removeAll(service).code, SecretStatus::kInteractionNotAllowed);
}

}  // namespace
