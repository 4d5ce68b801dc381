// Runs against a real Secret Service (tests/scripts/with-keyring.sh starts a private one).
#include <libsecret/secret.h>

#include "BundleInfo.h"
#include "ContentKey.h"
#include "EncryptionKeyError.h"
#include "linux/LibsecretSecretStore.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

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

// A keyring daemon that takes over the session's Secret Service, as at a new login, with its
// keyrings in `dataHome`. Given the login password it unlocks (or makes) the login keyring;
// without, every keyring read from disk stays locked. Stopped, by its own id, at the end.
class ReplacementKeyringDaemon {
public:
    explicit ReplacementKeyringDaemon(const QString& dataHome,
                                      const QByteArray& loginPassword = QByteArray()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        QStringList arguments = {QStringLiteral("--replace"), QStringLiteral("--foreground"),
                                 QStringLiteral("--components=secrets")};
        if (!loginPassword.isEmpty()) arguments.append(QStringLiteral("--unlock"));
        m_process.start(QStringLiteral("gnome-keyring-daemon"), arguments);
        m_process.waitForStarted();
        // No event loop runs here: the password is written out before the channel closes.
        if (!loginPassword.isEmpty()) {
            m_process.write(loginPassword);
            m_process.waitForBytesWritten(5000);
        }
        m_process.closeWriteChannel();
        // Ready once it owns the Secret Service's name on the bus.
        for (int i = 0; i < 200 && !ownsServiceName(); ++i) QThread::msleep(50);
        // libsecret keeps one connection per process: the next call makes a fresh one.
        secret_service_disconnect();
    }
    ~ReplacementKeyringDaemon() {
        m_process.terminate();
        m_process.waitForFinished(5000);
        secret_service_disconnect();
    }
    bool isReady() const { return ownsServiceName(); }

private:
    bool ownsServiceName() const {
        QProcess query;
        query.start(QStringLiteral("dbus-send"),
                    {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=org.freedesktop.DBus"),
                     QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus.GetConnectionUnixProcessID"),
                     QStringLiteral("string:org.freedesktop.secrets")});
        query.waitForFinished(5000);
        return query.readAllStandardOutput().trimmed().endsWith(
            "uint32 " + QByteArray::number(m_process.processId()));
    }

    QProcess m_process;
};

// These take the session's Secret Service over, each with keyrings of its own, so they run after
// the tests above.

// After a new login the keyring is read from disk and stays locked until the user unlocks it;
// its items' attributes are then known only as hashes. The stored key must show as locked, not
// as missing: "missing" with a history present would say the key is lost.
TEST(ContentKeyKeyringStatesTest, KeyInAKeyringLockedSinceLoginIsLockedNotMissing) {
    const QString service = BundleInfo::bundleIdentifier();
    LibsecretSecretStore store(service);
    QTemporaryDir dataHome;
    {
        ReplacementKeyringDaemon unlocked(dataHome.path(), "tavrin-test");
        ASSERT_TRUE(unlocked.isReady());
        ASSERT_TRUE(store.add(service, kAccount, QByteArray(32, '\x06')).ok());
    }
    ReplacementKeyringDaemon locked(dataHome.path());
    ASSERT_TRUE(locked.isReady());

    EXPECT_EQ(store.read(service, kAccount).status.code, SecretStatus::kInteractionNotAllowed);
    try {
        loadOrCreateContentKey(store, true);
        ADD_FAILURE() << "a key came out of a locked keyring";
    } catch (const EncryptionKeyError& keyError) {
        EXPECT_EQ(keyError.errorCase(), EncryptionKeyError::Case::keychainRead);
        EXPECT_EQ(keyError.status(), SecretStatus::kInteractionNotAllowed);
    }
}

// A Secret Service without any keyring yet (none was ever made in this account).
TEST(ContentKeyKeyringStatesTest, NoDefaultKeyringIsToldApartFromNoService) {
    const QString service = BundleInfo::bundleIdentifier();
    LibsecretSecretStore store(service);
    QTemporaryDir emptyDataHome;
    ReplacementKeyringDaemon empty(emptyDataHome.path());
    ASSERT_TRUE(empty.isReady());

    const SecretReadResult read = store.read(service, kAccount);
    EXPECT_TRUE(read.status.ok());
    EXPECT_FALSE(read.value.has_value());
    try {
        loadOrCreateContentKey(store, false);
        ADD_FAILURE() << "a key was stored without a keyring";
    } catch (const EncryptionKeyError& keyError) {
        EXPECT_EQ(keyError.errorCase(), EncryptionKeyError::Case::keychainWrite);
        EXPECT_EQ(keyError.status(), SecretStatus::kNoDefaultKeychain);
    }
}

}  // namespace
