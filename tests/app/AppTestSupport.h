#pragma once

// A test graph of the composition root: every desktop part faked, an in-memory database with a
// throwaway key, a manual scheduler whose clock also drives the environment's clock, and a task
// runner that runs nothing until the test says so.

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

#include <ClipStore.h>
#include <SettingsStore.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

// Background and main-thread tasks wait in two queues; the test runs them on its own thread.
class ManualTaskRunner : public TaskRunner {
public:
    void runInBackground(std::function<void()> task) override {
        m_background.push_back(std::move(task));
    }
    void runOnMain(std::function<void()> task) override { m_main.push_back(std::move(task)); }

    // Runs the waiting background tasks (and any they add), then the main-thread tasks.
    void runAll() {
        runBackground();
        runMain();
    }
    void runBackground() { drain(m_background); }
    void runMain() { drain(m_main); }
    int backgroundCount() const { return static_cast<int>(m_background.size()); }
    int mainCount() const { return static_cast<int>(m_main.size()); }

private:
    static void drain(std::deque<std::function<void()>>& queue) {
        while (!queue.empty()) {
            std::function<void()> task = std::move(queue.front());
            queue.pop_front();
            task();
        }
    }

    std::deque<std::function<void()>> m_background;
    std::deque<std::function<void()>> m_main;
};

// The watcher's poll timer needs a Qt application on the test thread.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "tavrin-app-test";
            static char* argv[] = {name, nullptr};
            m_app = std::make_unique<QCoreApplication>(argc, argv);
        }
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};

inline const ::testing::Environment* const kQtApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

inline const QDateTime kStartTime = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// PNG bytes of a small image.
inline QByteArray pngImage(int width = 40, int height = 30) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class AppEnvironmentTest : public ::testing::Test {
protected:
    FakeSettingsBackend settingsBackend;
    FakeClipboard clipboard;
    FakeWindowSystem windowSystem;
    FakeSyntheticInput syntheticInput;
    FakeKeyWatcher keyWatcher;
    FakeTextRecognizer textRecognizer;
    ManualScheduler scheduler;
    ManualTaskRunner taskRunner;
    QStringList diagnostics;
    std::unique_ptr<AppEnvironment> env;

    // Parts over the fakes; a test changes what it needs before build().
    AppEnvironmentParts parts() {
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
        p.writeDiagnostic = [this](const QString& line) { diagnostics.append(line); };
        return p;
    }

    AppEnvironment& build() { return build(parts()); }
    AppEnvironment& build(AppEnvironmentParts p) {
        env = std::make_unique<AppEnvironment>(std::move(p));
        return *env;
    }

    QDateTime now() const { return kStartTime.addMSecs(scheduler.now().count()); }

    // A stored clip, straight through the store.
    ClipItem storeText(const QString& text, std::optional<QDateTime> createdAt = std::nullopt) {
        ClipItem item;
        item.kind = ClipItemKind::text;
        item.plainText = text;
        item.byteSize = text.toUtf8().size();
        item.createdAt = createdAt.value_or(now());
        return env->store().insert(item);
    }

    qint64 rowCount(const QString& table = QStringLiteral("clipItem")) const {
        return env->database().dbQueue().read([&](DatabaseConnection& db) {
            return db.queryValue(QStringLiteral("SELECT count(*) FROM ") + table).toInt64();
        });
    }

    // Runs fixed SQL of the test on the environment's database.
    void executeSql(const QString& sql) {
        env->database().dbQueue().writeWithoutTransaction(
            [&](DatabaseConnection& db) { db.execute(sql); });
    }
};
