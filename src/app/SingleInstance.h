#pragma once

#include "InstanceChannel.h"
#include "InstanceLock.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Decides at start-up whether this process becomes the tray program or hands over to the one
// that already runs. The instance lock decides; the instance channel only carries the
// messages. So a refused socket folder costs the command-line commands, never the guard
// against a second program on the same history.
class SingleInstance {
public:
    // Set in the environment of the program that "Tavrin neu starten" starts: it waits up to
    // kSuccessorWait for its predecessor to end instead of handing over to it.
    static inline constexpr const char* kRestartVariable = "TAVRIN_RESTART";
    static constexpr std::chrono::milliseconds kSuccessorWait{5000};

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
    // channel's path or throws InstanceChannel::Error. `waitForPrevious` is how long a held
    // lock is waited for (zero for an ordinary start). Blocks for at most that long.
    static Claim claim(const QString& lockPath, const std::function<QString()>& socketPath,
                       std::chrono::milliseconds waitForPrevious = {});
};
