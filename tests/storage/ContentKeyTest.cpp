#include "BundleInfo.h"
#include "ContentCipher.h"
#include "ContentKey.h"
#include "EncryptionKeyError.h"
#include "FakeSecretStore.h"

#include <gtest/gtest.h>

namespace {

const QString kAccount = QString::fromLatin1(kContentKeyAccount);

class ContentKeyTest : public ::testing::Test {
protected:
    std::optional<QByteArray> storedKey() const {
        return store.stored(BundleInfo::bundleIdentifier(), kAccount);
    }

    // Runs `action` and returns the EncryptionKeyError it throws.
    template <typename Action>
    EncryptionKeyError expectKeyError(Action action) {
        try {
            action();
        } catch (const EncryptionKeyError& error) {
            return error;
        }
        ADD_FAILURE() << "no EncryptionKeyError";
        return EncryptionKeyError(EncryptionKeyError::Case::keychainRead, 0);
    }

    FakeSecretStore store;
};

TEST_F(ContentKeyTest, FirstStartCreatesKeyOnceAndLaterStartsReadIt) {
    const QByteArray created = loadOrCreateContentKey(store, false);
    ASSERT_EQ(created.size(), 32);
    EXPECT_EQ(storedKey(), created);
    EXPECT_EQ(store.itemCount(), 1);

    EXPECT_EQ(loadOrCreateContentKey(store, true), created);
    EXPECT_EQ(loadOrCreateContentKey(store, false), created);
    EXPECT_EQ(store.addCount(), 1);
    // The key is usable as it comes back.
    const ContentCipher cipher(created);
    EXPECT_EQ(ContentCipher(loadOrCreateContentKey(store, true)).open(cipher.seal("x")), "x");
}

TEST_F(ContentKeyTest, ExistingKeyIsReturnedAndNothingWritten) {
    const QByteArray existing(32, '\x42');
    store.put(BundleInfo::bundleIdentifier(), kAccount, existing);
    // A write attempt would fail loudly.
    store.setAddFailure(SecretStatus::kInternalComponent);
    EXPECT_EQ(loadOrCreateContentKey(store, false), existing);
    EXPECT_EQ(store.addCount(), 0);
}

TEST_F(ContentKeyTest, ReadFailureIsPassedOnAndNoKeyIsMade) {
    store.setReadFailure(SecretStatus::kInteractionNotAllowed);
    const EncryptionKeyError error =
        expectKeyError([&] { loadOrCreateContentKey(store, false); });
    EXPECT_EQ(error.errorCase(), EncryptionKeyError::Case::keychainRead);
    EXPECT_EQ(error.status(), SecretStatus::kInteractionNotAllowed);
    EXPECT_EQ(error.description(), "keychainRead(-25308)");
    EXPECT_EQ(store.addCount(), 0);
}

TEST_F(ContentKeyTest, WriteFailureSurfacesAsKeychainWriteAndKeyIsDropped) {
    store.setAddFailure(SecretStatus::kNotAvailable);
    const EncryptionKeyError error =
        expectKeyError([&] { loadOrCreateContentKey(store, false); });
    EXPECT_EQ(error.errorCase(), EncryptionKeyError::Case::keychainWrite);
    EXPECT_EQ(error.description(), "keychainWrite(-25291)");
    EXPECT_FALSE(storedKey().has_value());
}

TEST_F(ContentKeyTest, WriteNeverReplacesAnExistingItem) {
    const QByteArray existing(32, '\x01');
    store.put(BundleInfo::bundleIdentifier(), kAccount, existing);
    const EncryptionKeyError error =
        expectKeyError([&] { writeContentKey(store, QByteArray(32, '\x02')); });
    EXPECT_EQ(error.errorCase(), EncryptionKeyError::Case::keychainWrite);
    EXPECT_EQ(error.status(), SecretStatus::kDuplicateItem);
    EXPECT_EQ(storedKey(), existing);
}

TEST_F(ContentKeyTest, StoredKeyOfWrongLengthIsRejectedAndKept) {
    for (qsizetype length : {0, 16, 31, 33, 64}) {
        SCOPED_TRACE(length);
        const QByteArray bad(length, '\x07');
        store.put(BundleInfo::bundleIdentifier(), kAccount, bad);
        const EncryptionKeyError error =
            expectKeyError([&] { loadOrCreateContentKey(store, false); });
        EXPECT_EQ(error.errorCase(), EncryptionKeyError::Case::invalidKeyLength);
        EXPECT_EQ(error.status(), length);
        EXPECT_TRUE(error.description().contains(QStringLiteral("ungültige Länge")));
        EXPECT_EQ(storedKey(), bad);
    }
    EXPECT_EQ(store.addCount(), 0);
}

TEST_F(ContentKeyTest, MissingKeyWithExistingDataIsRefused) {
    const EncryptionKeyError error = expectKeyError([&] { loadOrCreateContentKey(store, true); });
    EXPECT_EQ(error.errorCase(), EncryptionKeyError::Case::missingKeyForExistingData);
    EXPECT_TRUE(error.description().contains(QStringLiteral("fehlt im Schlüsselbund")));
    EXPECT_EQ(store.itemCount(), 0);
}

TEST_F(ContentKeyTest, RandomFailureIsReportedWithItsStatus) {
    const RandomBytesSource failing = [](unsigned char*, std::size_t) { return -7; };
    const EncryptionKeyError error =
        expectKeyError([&] { loadOrCreateContentKey(store, false, failing); });
    EXPECT_EQ(error.errorCase(), EncryptionKeyError::Case::randomBytesFailed);
    EXPECT_EQ(error.description(), "randomBytesFailed(-7)");
    EXPECT_EQ(store.itemCount(), 0);
}

}  // namespace
