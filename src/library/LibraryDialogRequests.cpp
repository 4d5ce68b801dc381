/*
 * Holds the open passphrase prompt, file chooser and alert as state that views read, and passes
 * their answers back to whoever asked. A request parks its reply callback and raises a change
 * signal; the matching answer or cancel takes the callback out, signals again and then calls it.
 * The passphrase and the chooser have a slot each, so both can be open together, and the save and
 * open choosers share one. The alert has no callback.
 */
#include "LibraryDialogRequests.h"

#include <utility>

LibraryDialogRequests::LibraryDialogRequests(QObject* parent) : QObject(parent) {}

LibraryDialogRequests::~LibraryDialogRequests() {
    // Replies may reach objects that are going too; nothing is emitted from here.
    if (auto reply = std::exchange(m_passphraseReply, {})) reply(std::nullopt);
    if (auto reply = std::exchange(m_fileReply, {})) reply(std::nullopt);
}

void LibraryDialogRequests::askPassphrase(const QString& title, const QString& informativeText,
                                          std::function<void(std::optional<QString>)> reply) {
    // A waiting reply marks the slot as taken. The newcomer gets none at once, and the prompt on
    // show keeps its texts and its caller.
    if (m_passphraseReply) {
        reply(std::nullopt);
        return;
    }
    m_passphraseReply = std::move(reply);
    m_passphraseTitle = title;
    m_passphraseText = informativeText;
    emit passphraseChanged();
}

void LibraryDialogRequests::answerPassphrase(const QString& passphrase) {
    // The slot is emptied before the signal and the call, so views already read the prompt as
    // closed and the reply may ask for a new one straight away. A second answer finds no reply and
    // does nothing.
    auto reply = std::exchange(m_passphraseReply, {});
    if (!reply) return;
    emit passphraseChanged();
    reply(passphrase);
}

void LibraryDialogRequests::cancelPassphrase() {
    auto reply = std::exchange(m_passphraseReply, {});
    if (!reply) return;
    emit passphraseChanged();
    reply(std::nullopt);
}

void LibraryDialogRequests::chooseSaveFile(const QString& suggestedFileName,
                                           std::function<void(std::optional<QString>)> reply) {
    askFile(QStringLiteral("save"), suggestedFileName, std::move(reply));
}

void LibraryDialogRequests::chooseOpenFile(std::function<void(std::optional<QString>)> reply) {
    askFile(QStringLiteral("open"), QString(), std::move(reply));
}

void LibraryDialogRequests::askFile(const QString& kind, const QString& suggestedName,
                                    std::function<void(std::optional<QString>)> reply) {
    if (m_fileReply) {
        reply(std::nullopt);
        return;
    }
    m_fileReply = std::move(reply);
    m_fileRequest = kind;
    m_suggestedFileName = suggestedName;
    emit fileRequestChanged();
}

void LibraryDialogRequests::answerFile(const QUrl& file) {
    auto reply = std::exchange(m_fileReply, {});
    if (!reply) return;
    m_fileRequest.clear();
    m_suggestedFileName.clear();
    emit fileRequestChanged();
    // For example, an http address ends as a cancelled choice, while a file address is passed on
    // as a plain path.
    if (!file.isLocalFile() || file.toLocalFile().isEmpty()) {
        reply(std::nullopt);
        return;
    }
    reply(file.toLocalFile());
}

void LibraryDialogRequests::cancelFile() {
    auto reply = std::exchange(m_fileReply, {});
    if (!reply) return;
    m_fileRequest.clear();
    m_suggestedFileName.clear();
    emit fileRequestChanged();
    reply(std::nullopt);
}

void LibraryDialogRequests::showAlert(const QString& message, const QString& informativeText) {
    // Alerts do not queue: a second one replaces the texts of the first, and one dismissal closes
    // it.
    m_alertShown = true;
    m_alertMessage = message;
    m_alertText = informativeText;
    emit alertChanged();
}

void LibraryDialogRequests::dismissAlert() {
    if (!m_alertShown) return;
    m_alertShown = false;
    emit alertChanged();
}

// The order matters: a file request or an alert that the cancelled passphrase caller raises at
// once is still closed by the two calls after it.
void LibraryDialogRequests::cancelAll() {
    cancelPassphrase();
    cancelFile();
    dismissAlert();
}
