#pragma once

// Benchmarks of the real program as its own processes: a history written where the program
// will find it, and the processes started and stopped.

#include <AppPaths.h>
#include <AppStorage.h>
#include <BundleInfo.h>
#include <ClipStore.h>
#include <RecordCodec.h>
#include <SettingsStore.h>
#include <linux/JsonFileSettingsBackend.h>
#include <linux/LibsecretSecretStore.h>

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

// Writes `count` text clips, 37 s apart up to now, into the program's history under the
// environment's folders and keyring; `textOf(i)` is clip i's text, oldest first. The settings
// are those of a later start, not the first (no setup window), and keep the whole history: no
// limit of count or age prunes it at start.
inline void writeProgramHistory(int count, const std::function<QString(int)>& textOf) {
    const AppPaths paths = AppPaths::fromEnvironment();
    LibsecretSecretStore secrets(BundleInfo::bundleIdentifier());
    AppStorage storage = AppStorage::open(paths, secrets);
    ClipStore store(*storage.database, *storage.cipher);
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-qint64(count) * 37);
    constexpr int kBatch = 5000;
    for (int begin = 0; begin < count; begin += kBatch) {
        storage.database->dbQueue().write([&](DatabaseConnection& db) {
            for (int i = begin; i < std::min(count, begin + kBatch); ++i) {
                ClipItem item;
                item.kind = ClipItemKind::text;
                item.createdAt = start.addSecs(qint64(i) * 37);
                item.plainText = textOf(i);
                item.byteSize = item.plainText->toUtf8().size();
                item.sourceAppName = QStringLiteral("Terminal");
                item.contentHash = store.contentHash(item);
                ClipItemRecord record = store.makeRecord(item);
                record.normalizedHash = store.normalizedHash(item);
                RecordCodec::insert(db, record);
            }
        });
    }
    JsonFileSettingsBackend settings(JsonFileSettingsBackend::defaultFilePath());
    SettingsStore kept(settings);
    kept.setDidShowOnboarding(true);
    kept.setMaxItems(0);
    kept.setRetentionDays(0);
}

// Starts `command` (a path and its arguments); quiet sends its output to /dev/null. -1 when it
// could not start.
inline pid_t spawnProgram(const std::vector<std::string>& command, bool quiet) {
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Its exit status; 128 + the signal that ended it.
inline int waitForProgram(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline void stopProgram(pid_t pid) {
    ::kill(pid, SIGTERM);
    waitForProgram(pid);
}
