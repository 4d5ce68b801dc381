#pragma once

// A test over the composition root with every desktop part faked: an in-memory database with a
// throwaway key, a manual scheduler whose clock also drives the environment's clock, and a task
// runner that runs nothing until the test says so. Link tavrin_test_support_app.
//
// A fixture of an area takes fakeParts(), adds what it needs (a diagnostics sink, owner
// authentication, a voice controller) and builds `env` from them.

#include "ManualTaskRunner.h"

#include <AppEnvironment.h>
#include <AppStorage.h>

#include <FakeClipboard.h>
#include <FakeKeyWatcher.h>
#include <FakeSettingsBackend.h>
#include <FakeSyntheticInput.h>
#include <FakeTextRecognizer.h>
#include <FakeWindowSystem.h>
#include <ManualScheduler.h>

#include <ClipItem.h>
#include <ClipStore.h>

#include <QDateTime>
#include <QString>
#include <gtest/gtest.h>

#include <memory>

// Monday 2 March 2026, 09:00 UTC (10:00 in Zurich): the fake clock's zero.
inline const QDateTime kStartTime = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

class FakeEnvironmentTest : public ::testing::Test {
protected:
    FakeSettingsBackend settingsBackend;
    FakeClipboard clipboard;
    FakeWindowSystem windowSystem;
    FakeSyntheticInput syntheticInput;
    FakeKeyWatcher keyWatcher;
    FakeTextRecognizer textRecognizer;
    ManualScheduler scheduler;
    ManualTaskRunner taskRunner;
    std::unique_ptr<AppEnvironment> env;

    // The fakes, a fresh in-memory database and the scheduler's clock.
    AppEnvironmentParts fakeParts() {
        AppEnvironmentParts p;
        p.settingsBackend = &settingsBackend;
        p.clipboard = &clipboard;
        p.windowSystem = &windowSystem;
        p.syntheticInput = &syntheticInput;
        p.keyWatcher = &keyWatcher;
        p.textRecognizer = &textRecognizer;
        p.scheduler = &scheduler;
        p.taskRunner = &taskRunner;
        p.storage = AppStorage::inMemory();
        p.clock = [this] { return now(); };
        return p;
    }

    QDateTime now() const { return kStartTime.addMSecs(scheduler.now().count()); }

    // A text clip as the store takes it, not yet stored.
    static ClipItem textClip(const QString& text, const QDateTime& createdAt) {
        ClipItem item;
        item.kind = ClipItemKind::text;
        item.plainText = text;
        item.byteSize = text.toUtf8().size();
        item.createdAt = createdAt;
        return item;
    }

    // Runs fixed SQL of the test on the environment's database.
    void executeSql(const QString& sql) {
        env->database().dbQueue().writeWithoutTransaction(
            [&](DatabaseConnection& db) { db.execute(sql); });
    }
};
