/*
 * Keeps the open passphrase request as its reply callback: a non-empty callback is what makes the
 * prompt count as open. Accepting or cancelling moves the callback out and signals the closed
 * state before calling it, so a reply may ask for another passphrase at once. The alert is a flag
 * with two texts and reports no answer.
 */
#include "LibraryWindowDialogs.h"

LibraryWindowDialogs::LibraryWindowDialogs(QObject* parent) : QObject(parent) {}

LibraryWindowDialogs::~LibraryWindowDialogs() {
    // Replies run callers' code: hand them over first, so nothing here is touched afterwards.
    auto passphraseReply = std::move(m_passphraseReply);
    if (passphraseReply) passphraseReply(std::nullopt);
}

void LibraryWindowDialogs::askPassphrase(const QString& title, const QString& informativeText,
                                         std::function<void(std::optional<QString>)> reply) {
    if (m_passphraseReply) {
        if (reply) reply(std::nullopt);
        return;
    }
    m_passphraseTitle = title;
    m_passphraseText = informativeText;
    // A null reply becomes one that does nothing, since an empty function would mean that no
    // prompt is open.
    m_passphraseReply = reply ? std::move(reply) : [](std::optional<QString>) {};
    emit passphraseChanged();
}

void LibraryWindowDialogs::acceptPassphrase(const QString& passphrase) {
    if (!m_passphraseReply) return;
    auto reply = std::move(m_passphraseReply);
    // A moved-from function has no specified content; without this line isPassphraseOpen() could
    // still be true in the signal below.
    m_passphraseReply = nullptr;
    emit passphraseChanged();
    reply(passphrase);
}

void LibraryWindowDialogs::cancelPassphrase() {
    if (!m_passphraseReply) return;
    auto reply = std::move(m_passphraseReply);
    m_passphraseReply = nullptr;
    emit passphraseChanged();
    reply(std::nullopt);
}

void LibraryWindowDialogs::showAlert(const QString& message, const QString& informativeText) {
    m_alertMessage = message;
    m_alertText = informativeText;
    m_alertOpen = true;
    emit alertChanged();
}

void LibraryWindowDialogs::closeAlert() {
    if (!m_alertOpen) return;
    m_alertOpen = false;
    emit alertChanged();
}

void LibraryWindowDialogs::cancelAll() {
    // The prompt goes first: its reply runs at once and may show an alert, which the next line
    // then closes too.
    cancelPassphrase();
    closeAlert();
}

