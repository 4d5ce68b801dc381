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
    EXPECT_EQ(store.addCount(), 0);
}

TEST_F(ContentKeyTest, WriteFailureSurfacesAsKeychainWriteAndKeyIsDropped) {
    store.setAddFailure(SecretStatus::kNotAvailable);
    const EncryptionKeyError error =
        expectKeyError([&] { loadOrCreateContentKey(store, false); });
    EXPECT_EQ(error.errorCase(), EncryptionKeyError::Case::keychainWrite);
    EXPECT_EQ(error.status(), SecretStatus::kNotAvailable);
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
    EXPECT_EQ(error.status(), -7);
    EXPECT_EQ(store.itemCount(), 0);
}

// What the user reads when the key cannot be had: what is wrong and what to do, never a bare
// status code.
TEST_F(ContentKeyTest, KeyringFailuresSayWhatIsWrongAndWhatToDo) {
    const QString noService = QStringLiteral(
        "Kein Schlüsselbund erreichbar: Es läuft kein Secret-Service-Dienst (etwa GNOME "
        "Keyring oder KWallet). Starte einen und dann Tavrin erneut.");
    const QString locked = QStringLiteral(
        "Der Schlüsselbund ist gesperrt. Entsperre ihn (etwa in „Passwörter und Schlüssel“) und "
        "starte Tavrin erneut.");
    const struct {
        const char* name;
        std::int32_t readFailure;
        std::int32_t addFailure;
        EncryptionKeyError::Case errorCase;
        QString description;
    } cases[] = {
        {"no secret service on read", SecretStatus::kNotAvailable, 0,
         EncryptionKeyError::Case::keychainRead, noService},
        {"no secret service on write", 0, SecretStatus::kNotAvailable,
         EncryptionKeyError::Case::keychainWrite, noService},
        {"locked on read", SecretStatus::kInteractionNotAllowed, 0,
         EncryptionKeyError::Case::keychainRead, locked},
        {"locked on write", 0, SecretStatus::kInteractionNotAllowed,
         EncryptionKeyError::Case::keychainWrite, locked},
        {"stored key unreadable", SecretStatus::kDecode, 0, EncryptionKeyError::Case::keychainRead,
         QStringLiteral(
             "Der Schlüssel deines Verlaufs im Schlüsselbund (Eintrag „%1 vvqnlzl-hcf“) ist "
             "unlesbar. Tavrin verwendet und ersetzt ihn nicht, denn ohne ihn lässt sich der "
             "gespeicherte Verlauf nicht öffnen. Stelle den Eintrag aus einer Sicherung des "
             "Schlüsselbunds wieder her, oder lösche ihn samt der Datei tavrin.sqlite, um mit "
             "leerem Verlauf neu zu beginnen.")
             .arg(BundleInfo::bundleIdentifier())},
        {"no default keyring", 0, SecretStatus::kNoDefaultKeychain,
         EncryptionKeyError::Case::keychainWrite,
         QStringLiteral("Im Schlüsselbund-Dienst gibt es keinen Standard-Schlüsselbund, in dem "
                        "Tavrin den Schlüssel deines Verlaufs ablegen kann. Lege einen an (etwa "
                        "in „Passwörter und Schlüssel“) und starte Tavrin erneut.")},
        {"key appeared meanwhile", 0, SecretStatus::kDuplicateItem,
         EncryptionKeyError::Case::keychainWrite,
         QStringLiteral("Inzwischen liegt schon ein Schlüssel für deinen Verlauf im "
                        "Schlüsselbund. Starte Tavrin erneut, damit er ihn liest.")},
        {"other failure on read", SecretStatus::kInternalComponent, 0,
         EncryptionKeyError::Case::keychainRead,
         QStringLiteral("Der Schlüsselbund hat das Lesen des Schlüssels deines Verlaufs "
                        "abgelehnt (injected failure). Prüfe den Schlüsselbund-Dienst und starte "
                        "Tavrin erneut.")},
        {"other failure on write", 0, SecretStatus::kInternalComponent,
         EncryptionKeyError::Case::keychainWrite,
         QStringLiteral("Der Schlüsselbund hat das Ablegen des Schlüssels deines Verlaufs "
                        "abgelehnt (injected failure). Prüfe den Schlüsselbund-Dienst und starte "
                        "Tavrin erneut.")},
    };
    for (const auto& c : cases) {
        FakeSecretStore fresh;
        fresh.setReadFailure(c.readFailure);
        fresh.setAddFailure(c.addFailure);
        const EncryptionKeyError error =
            expectKeyError([&] { loadOrCreateContentKey(fresh, false); });
        EXPECT_EQ(error.errorCase(), c.errorCase) << c.name;
        EXPECT_EQ(error.description(), c.description) << c.name;
        EXPECT_EQ(fresh.itemCount(), 0) << c.name;
    }

    const RandomBytesSource failing = [](unsigned char*, std::size_t) { return -7; };
    EXPECT_EQ(expectKeyError([&] { loadOrCreateContentKey(store, false, failing); }).description(),
              QStringLiteral("Der Zufallsgenerator des Systems hat versagt (Fehler -7), darum "
                             "konnte kein Schlüssel angelegt werden. Starte Tavrin erneut."));
}

}  // namespace
