#pragma once

#include "InstanceChannel.h"
#include "InstanceLock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

// Decides at start-up whether this process becomes the tray program or hands over to the one
// that already runs. The instance lock decides; the instance channel only carries the
// messages. So a refused socket folder costs the command-line commands, never the guard
// against a second program on the same history.
class SingleInstance {
public:
    // Set in the environment of the program that "Tavrin neu starten" starts, to the process
    // id of the program that starts it: the successor waits for that process to end instead
    // of handing over to it.
    static inline constexpr const char* kRestartVariable = "TAVRIN_RESTART";
    // Longest a successor waits for its predecessor: only one that hangs takes that long, an
    // ending however slow on a busy machine is waited for to its end.
    static constexpr std::chrono::milliseconds kSuccessorMostWait{30000};

    // The program a restarted one follows: the process `pid` (none when the variable named no
    // process, as an older version's "1"; then the lock's release is waited for instead).
    struct Predecessor {
        std::optional<pid_t> pid;
        std::chrono::milliseconds mostWait = kSuccessorMostWait;
    };
    // The predecessor kRestartVariable's `value` names.
    static Predecessor predecessorFrom(const QByteArray& value);

    struct Claim {
        enum class Role {
            first,   // this process is the tray program
            second,  // another one runs; ask it over `socketPath` to show itself
        };
        Role role = Role::first;
        // first: the lock held for the program's life; none only when the file system
        // refuses locks (then the socket alone decided, as a fallback).
        std::optional<InstanceLock> lock;
        // first: the listening channel; none when no socket could be made.
        std::unique_ptr<InstanceChannel> channel;
        // second: the running program's socket; empty when it cannot be reached.
        QString socketPath;
        // What went wrong on the way, to be said once; each a full sentence.
        QStringList warnings;
    };

    // `lockPath` is the lock file in the program's private folder; `socketPath` gives the
    // channel's path or throws InstanceChannel::Error. An ordinary start tries the lock once.
    // A restarted program (`predecessor`) first waits for its predecessor's process to end,
    // not merely to let go of the lock (the predecessor lets go of its hot keys, tray icon and
    // clipboard only as it ends), then tries the lock once; it is second only when another
    // program holds the lock by then or the predecessor did not end within its most wait.
    // Blocks for at most that long.
    static Claim claim(const QString& lockPath, const std::function<QString()>& socketPath,
                       const std::optional<Predecessor>& predecessor = std::nullopt);
};
