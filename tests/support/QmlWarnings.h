#pragma once

// For tests of QML views: collects the warnings Qt reports while the object lives, so that a
// view that loads with a broken binding or a failing script fails its test. Make one per test
// (a fixture member) and check take() at the end:
//   EXPECT_EQ(warnings.take(), QStringList());
// Debug and info messages never count. Only one collector may live at a time.

#include <QMessageLogContext>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QmlWarnings {
public:
    // Which warnings count.
    enum class Scope {
        // Every warning, whoever reports it.
        everything,
        // Only those of the QML engine and of the views' scripts; the offscreen platform's own
        // remarks ("does not support raise()") are not the views' business.
        qmlOnly,
    };
    // What becomes of every message once looked at.
    enum class Echo {
        // Nothing more: a test's log stays free of the platform's remarks.
        none,
        // Passed on to the handler installed before (Qt's own prints it).
        passOn,
    };

    explicit QmlWarnings(Scope scope = Scope::everything, Echo echo = Echo::none) {
        QMutexLocker lock(&mutex());
        state() = {scope, echo, {}, nullptr};
        state().previous = qInstallMessageHandler(&QmlWarnings::handle);
    }
    ~QmlWarnings() {
        qInstallMessageHandler(state().previous);
        QMutexLocker lock(&mutex());
        state() = {};
    }
    QmlWarnings(const QmlWarnings&) = delete;
    QmlWarnings& operator=(const QmlWarnings&) = delete;

    // The warnings collected since the last call.
    QStringList take() {
        QMutexLocker lock(&mutex());
        QStringList result = state().lines;
        state().lines.clear();
        return result;
    }

private:
    struct State {
        Scope scope = Scope::everything;
        Echo echo = Echo::none;
        QStringList lines;
        QtMessageHandler previous = nullptr;
    };

    static bool fromQml(const QMessageLogContext& context, const QString& message) {
        const QLatin1String category(context.category != nullptr ? context.category : "");
        return category == QLatin1String("qml") || category == QLatin1String("js") ||
               category.startsWith(QLatin1String("qt.qml")) ||
               category.startsWith(QLatin1String("qt.quick")) ||
               message.contains(QLatin1String(".qml"));
    }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QtMessageHandler passOn = nullptr;
        {
            QMutexLocker lock(&mutex());
            State& current = state();
            const bool counts = type != QtDebugMsg && type != QtInfoMsg &&
                                (current.scope == Scope::everything || fromQml(context, message));
            if (counts) {
                current.lines.append(message);
            }
            if (current.echo == Echo::passOn) {
                passOn = current.previous;
            }
        }
        if (passOn != nullptr) {
            passOn(type, context, message);
        }
    }

    static State& state() {
        static State current;
        return current;
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
};
