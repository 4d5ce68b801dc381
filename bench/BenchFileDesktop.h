#pragma once

// The desktop parts of a benchmark that runs on Qt's event loop over a database file in a
// folder of its own: the desktop faked, the scheduler and task runner real, so that timers and
// background work run as in the program.
#include <AppEnvironmentParts.h>
#include <AppPaths.h>
#include <AppStorage.h>
#include <FakeClipboard.h>
#include <FakeKeyWatcher.h>
#include <FakeSecretStore.h>
#include <FakeSettingsBackend.h>
#include <FakeSyntheticInput.h>
#include <FakeTextRecognizer.h>
#include <FakeWindowSystem.h>
#include <QtScheduler.h>
#include <QtTaskRunner.h>

#include <QTemporaryDir>

struct BenchFileDesktop {
    QTemporaryDir folder;
    FakeSecretStore secrets;
    FakeSettingsBackend settingsBackend;
    FakeClipboard clipboard;
    FakeWindowSystem windowSystem;
    FakeSyntheticInput syntheticInput;
    FakeKeyWatcher keyWatcher;
    FakeTextRecognizer textRecognizer;
    QtScheduler scheduler;
    QtTaskRunner taskRunner;

    // The parts over the fakes and the storage opened in the folder (a new database the first
    // time). Diagnostics are dropped unless the caller sets writeDiagnostic.
    AppEnvironmentParts parts() {
        const AppPaths paths(folder.filePath(QStringLiteral("data")),
                             folder.filePath(QStringLiteral("cache")),
                             QStringLiteral("app.tavrin.Bench"));
        AppEnvironmentParts p;
        p.settingsBackend = &settingsBackend;
        p.clipboard = &clipboard;
        p.windowSystem = &windowSystem;
        p.syntheticInput = &syntheticInput;
        p.keyWatcher = &keyWatcher;
        p.textRecognizer = &textRecognizer;
        p.scheduler = &scheduler;
        p.taskRunner = &taskRunner;
        p.storage = AppStorage::open(paths, secrets);
        p.writeDiagnostic = [](const QString&) {};
        return p;
    }
};
