/*
 * Shows a folder through an asynchronous D-Bus call, so reveal() returns before the file manager
 * has answered. A missing bus is handled at once, an error or timeout in the finished handler;
 * both lead to openFolder().
 */
#include "FileManagerFolderRevealer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

FileManagerFolderRevealer::FileManagerFolderRevealer(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

void FileManagerFolderRevealer::openFolder(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void FileManagerFolderRevealer::reveal(const QString& path) {
    if (!m_bus.isConnected()) {
        openFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kTimeoutMs), this);
    // The path is captured by value because reveal() has returned by then. With `this` as context,
    // the handler does not run once the revealer is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [path](QDBusPendingCallWatcher* w) {
        if (w->isError()) {
            openFolder(path);
        }
        w->deleteLater();
    });
}
