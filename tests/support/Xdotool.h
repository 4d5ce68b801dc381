#pragma once

// Real keys and pointer moves on the test's X display through xdotool (installed with the
// test dependencies), with the event loop turning meanwhile so the keys reach this process.

#include "EventLoopWait.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// Whether xdotool ran `arguments` to the end and reported success.
inline bool runXdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(3000)) return false;
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000)) return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
