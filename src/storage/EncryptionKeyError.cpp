/*
 * Builds the message the user sees when the content key cannot be loaded or created, once, while
 * the error is constructed. The constructor hands case, status and detail to describe, which
 * chooses by case; the two keyring cases go on to describeKeyring, which chooses by status and
 * needs the case only to tell reading from storing. The finished text goes to the TavrinError
 * base, while the three inputs stay in members for callers that branch on them.
 */
#include "EncryptionKeyError.h"

#include "AppLanguage.h"
#include "BundleInfo.h"
#include "ContentKey.h"
#include "SecretStore.h"

namespace {

// Failures of the secret store, read or write, in the user's words: what is wrong and what to
// do about it.
QString describeKeyring(EncryptionKeyError::Case errorCase, std::int32_t status,
                        const QString& detail) {
    // False means storing: describe sends only keychainRead and keychainWrite here.
    const bool reading = errorCase == EncryptionKeyError::Case::keychainRead;
    switch (status) {
    case SecretStatus::kNotAvailable:
        return localized(QStringLiteral(
            "Kein Schlüsselbund erreichbar: Es läuft kein Secret-Service-Dienst (etwa GNOME "
            "Keyring oder KWallet). Starte einen und dann Tavrin erneut."));
    case SecretStatus::kInteractionNotAllowed:
        return localized(QStringLiteral(
            "Der Schlüsselbund ist gesperrt. Entsperre ihn (etwa in „Passwörter und Schlüssel“) "
            "und starte Tavrin erneut."));
    case SecretStatus::kNoDefaultKeychain:
        return localized(QStringLiteral(
            "Im Schlüsselbund-Dienst gibt es keinen Standard-Schlüsselbund, in dem Tavrin den "
            "Schlüssel deines Verlaufs ablegen kann. Lege einen an (etwa in „Passwörter und "
            "Schlüssel“) und starte Tavrin erneut."));
    case SecretStatus::kDecode:
        // The user has to find this entry to restore or delete it, so %1 names it: bundle
        // identifier, a space, then the account.
        return localized(QStringLiteral(
                   "Der Schlüssel deines Verlaufs im Schlüsselbund (Eintrag „%1“) ist unlesbar. "
                   "Tavrin verwendet und ersetzt ihn nicht, denn ohne ihn lässt sich der "
                   "gespeicherte Verlauf nicht öffnen. Stelle den Eintrag aus einer Sicherung des "
                   "Schlüsselbunds wieder her, oder lösche ihn samt der Datei tavrin.sqlite, um "
                   "mit leerem Verlauf neu zu beginnen."))
            .arg(BundleInfo::bundleIdentifier() + QLatin1Char(' ') +
                 QLatin1String(kContentKeyAccount));
    case SecretStatus::kDuplicateItem:
        // A collision while storing means a key is already there, which the next start can read.
        // On a read this status has no text of its own and leaves the switch for the general one
        // below.
        if (!reading) {
            return localized(QStringLiteral(
                "Inzwischen liegt schon ein Schlüssel für deinen Verlauf im Schlüsselbund. Starte "
                "Tavrin erneut, damit er ihn liest."));
        }
        break;
    default:
        break;
    }
    // Without a detail the number stands in, so status 7 shows as "(7)" rather than empty
    // brackets.
    const QString reason = detail.isEmpty() ? QString::number(status) : detail;
    // The text is looked up with %1 still in it and filled afterwards; filled first, it would no
    // longer match its source text.
    return (reading ? localized(QStringLiteral(
                          "Der Schlüsselbund hat das Lesen des Schlüssels deines Verlaufs "
                          "abgelehnt (%1). Prüfe den Schlüsselbund-Dienst und starte Tavrin "
                          "erneut."))
                    : localized(QStringLiteral(
                          "Der Schlüsselbund hat das Ablegen des Schlüssels deines Verlaufs "
                          "abgelehnt (%1). Prüfe den Schlüsselbund-Dienst und starte Tavrin "
                          "erneut.")))
        .arg(reason);
}

QString describe(EncryptionKeyError::Case errorCase, std::int32_t status, const QString& detail) {
    switch (errorCase) {
    case EncryptionKeyError::Case::randomBytesFailed:
        return localized(QStringLiteral(
                   "Der Zufallsgenerator des Systems hat versagt (Fehler %1), darum konnte kein "
                   "Schlüssel angelegt werden. Starte Tavrin erneut."))
            .arg(status);
    case EncryptionKeyError::Case::keychainRead:
    case EncryptionKeyError::Case::keychainWrite:
        return describeKeyring(errorCase, status, detail);
    // Here status is a length, not an error code: a stored key of 16 bytes reads "16 statt 32
    // Bytes".
    case EncryptionKeyError::Case::invalidKeyLength:
        return localized(QStringLiteral(
                   "Der gespeicherte Inhaltsschlüssel hat eine ungültige Länge (%1 statt 32 "
                   "Bytes). Er wird weder verwendet noch ersetzt."))
            .arg(status);
    case EncryptionKeyError::Case::missingKeyForExistingData:
        return localized(QStringLiteral(
            "Der Schlüssel der gespeicherten Inhalte fehlt im Schlüsselbund. Die vorhandenen "
            "Einträge lassen sich ohne ihn nicht öffnen, darum wird kein neuer Schlüssel "
            "angelegt."));
    }
    // Reached only by a value outside the enum, which gets an empty message.
    return {};
}

}  // namespace

// The base is initialised before the members, so describe reads detail before it is moved into
// m_detail.
EncryptionKeyError::EncryptionKeyError(Case errorCase, std::int32_t status, QString detail)
    : TavrinError(describe(errorCase, status, detail)),
      m_case(errorCase),
      m_status(status),
      m_detail(std::move(detail)) {}

QString EncryptionKeyError::caseName(Case errorCase) {
    switch (errorCase) {
    case Case::randomBytesFailed: return QStringLiteral("randomBytesFailed");
    case Case::keychainRead: return QStringLiteral("keychainRead");
    case Case::keychainWrite: return QStringLiteral("keychainWrite");
    case Case::invalidKeyLength: return QStringLiteral("invalidKeyLength");
    case Case::missingKeyForExistingData: return QStringLiteral("missingKeyForExistingData");
    }
    return {};
}
