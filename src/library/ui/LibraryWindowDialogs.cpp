#include "LibraryWindowDialogs.h"

#include <QUrl>

LibraryWindowDialogs::LibraryWindowDialogs(QObject* parent) : QObject(parent) {}

LibraryWindowDialogs::~LibraryWindowDialogs() {
    // Replies run callers' code: hand them over first, so nothing here is touched afterwards.
    auto passphraseReply = std::move(m_passphraseReply);
    auto fileReply = std::move(m_fileReply);
    if (passphraseReply) passphraseReply(std::nullopt);
    if (fileReply) fileReply(std::nullopt);
}

void LibraryWindowDialogs::askPassphrase(const QString& title, const QString& informativeText,
                                         std::function<void(std::optional<QString>)> reply) {
    if (m_passphraseReply) {
        if (reply) reply(std::nullopt);
        return;
    }
    m_passphraseTitle = title;
    m_passphraseText = informativeText;
    m_passphraseReply = reply ? std::move(reply) : [](std::optional<QString>) {};
    emit passphraseChanged();
}

void LibraryWindowDialogs::acceptPassphrase(const QString& passphrase) {
    if (!m_passphraseReply) return;
    auto reply = std::move(m_passphraseReply);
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

QString LibraryWindowDialogs::fileDialogMode() const {
    switch (m_fileMode) {
    case FileMode::save:
        return QStringLiteral("save");
    case FileMode::open:
        return QStringLiteral("open");
    case FileMode::none:
        break;
    }
    return QString();
}

void LibraryWindowDialogs::chooseSaveFile(const QString& suggestedFileName,
                                          std::function<void(std::optional<QString>)> reply) {
    if (m_fileReply) {
        if (reply) reply(std::nullopt);
        return;
    }
    m_fileMode = FileMode::save;
    m_suggestedFileName = suggestedFileName;
    m_fileReply = reply ? std::move(reply) : [](std::optional<QString>) {};
    emit fileDialogChanged();
}

void LibraryWindowDialogs::chooseOpenFile(std::function<void(std::optional<QString>)> reply) {
    if (m_fileReply) {
        if (reply) reply(std::nullopt);
        return;
    }
    m_fileMode = FileMode::open;
    m_suggestedFileName.clear();
    m_fileReply = reply ? std::move(reply) : [](std::optional<QString>) {};
    emit fileDialogChanged();
}

void LibraryWindowDialogs::fileChosen(const QString& location) {
    if (!m_fileReply) return;
    const QUrl url(location);
    std::optional<QString> path;
    if (url.isLocalFile()) {
        path = url.toLocalFile();
    } else if (location.startsWith(QLatin1Char('/'))) {
        path = location;
    }
    auto reply = std::move(m_fileReply);
    m_fileReply = nullptr;
    m_fileMode = FileMode::none;
    emit fileDialogChanged();
    reply(path && !path->isEmpty() ? path : std::nullopt);
}

void LibraryWindowDialogs::fileDialogCancelled() {
    if (!m_fileReply) return;
    auto reply = std::move(m_fileReply);
    m_fileReply = nullptr;
    m_fileMode = FileMode::none;
    emit fileDialogChanged();
    reply(std::nullopt);
}

void LibraryWindowDialogs::cancelAll() {
    cancelPassphrase();
    fileDialogCancelled();
    closeAlert();
}
