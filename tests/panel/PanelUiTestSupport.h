#pragma once

// For tests of the panel's QML views: every warning Qt or QML reports while a test runs is
// collected, so that a view that loads with a broken binding fails its test.

#include <QByteArray>
#include <QMutex>
#include <QStringList>
#include <QtGlobal>

class QmlWarnings {
public:
    QmlWarnings() {
        lines().clear();
        m_previous = qInstallMessageHandler(&QmlWarnings::handle);
    }
    ~QmlWarnings() { qInstallMessageHandler(m_previous); }

    QStringList take() {
        QMutexLocker lock(&mutex());
        QStringList result = lines();
        lines().clear();
        return result;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtDebugMsg || type == QtInfoMsg) {
            return;
        }
        QMutexLocker lock(&mutex());
        lines().append(message);
    }
    static QStringList& lines() {
        static QStringList collected;
        return collected;
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }

    QtMessageHandler m_previous = nullptr;
};
