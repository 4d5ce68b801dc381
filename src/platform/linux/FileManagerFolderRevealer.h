#pragma once

#include "FolderRevealer.h"

#include <QDBusConnection>
#include <QObject>

// Asks the desktop's file manager over the session bus (org.freedesktop.FileManager1,
// ShowItems) to show the folder selected in its parent. Where no file manager answers (none
// installed, no session bus, an error or no answer within kTimeoutMs) the folder itself is
// opened with the desktop's default application for folders.
class FileManagerFolderRevealer : public QObject, public FolderRevealer {
    Q_OBJECT

public:
    static constexpr int kTimeoutMs = 5000;

    explicit FileManagerFolderRevealer(QDBusConnection bus = QDBusConnection::sessionBus(),
                                       QObject* parent = nullptr);

    void reveal(const QString& path) override;

private:
    static void openFolder(const QString& path);

    QDBusConnection m_bus;
};
