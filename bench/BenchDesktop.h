#pragma once

// The desktop parts of a benchmark's environment, all faked: the measured work runs on the
// calling thread, and background tasks are dropped.
#include <AppEnvironment.h>
#include <AppStorage.h>
#include <TaskRunner.h>

#include <FakeClipboard.h>
#include <FakeKeyWatcher.h>
#include <FakeSettingsBackend.h>
#include <FakeSyntheticInput.h>
#include <FakeTextRecognizer.h>
#include <FakeWindowSystem.h>
#include <ManualScheduler.h>

class NoTasks : public TaskRunner {
public:
    void runInBackground(std::function<void()>) override {}
    void runOnMain(std::function<void()>) override {}
};

struct BenchDesktop {
    FakeSettingsBackend settings;
    FakeClipboard clipboard;
    FakeWindowSystem windowSystem;
    FakeSyntheticInput input;
    FakeKeyWatcher keyWatcher;
    FakeTextRecognizer recognizer;
    ManualScheduler scheduler;
    NoTasks tasks;

    // The fakes and a fresh in-memory database; the settings backend becomes the standard one.
    AppEnvironmentParts parts() {
        SettingsBackend::setStandard(&settings);
        AppEnvironmentParts p;
        p.settingsBackend = &settings;
        p.clipboard = &clipboard;
        p.windowSystem = &windowSystem;
        p.syntheticInput = &input;
        p.keyWatcher = &keyWatcher;
        p.textRecognizer = &recognizer;
        p.scheduler = &scheduler;
        p.taskRunner = &tasks;
        p.storage = AppStorage::inMemory();
        return p;
    }
};
