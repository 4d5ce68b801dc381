#include "SingleInstance.h"

#include <AppLanguage.h>

namespace {

QString withoutChannel(const InstanceChannel::Error& error) {
    return error.description() + QLatin1Char(' ') +
           localized(QStringLiteral("Befehle wie „tavrin latest“ erreichen Tavrin so nicht."));
}

}  // namespace

SingleInstance::Claim SingleInstance::claim(const QString& lockPath,
                                            const std::function<QString()>& socketPath,
                                            std::chrono::milliseconds waitForPrevious) {
    using Role = Claim::Role;
    Claim claim;
    try {
        claim.lock = InstanceLock::acquire(lockPath, waitForPrevious);
        if (!claim.lock) {
            claim.role = Role::second;
        }
    } catch (const InstanceLock::Error& error) {
        // Without a lock the socket below is all that tells a second start.
        claim.warnings << error.description();
    }

    QString path;
    try {
        path = socketPath();
    } catch (const InstanceChannel::Error& error) {
        claim.warnings << withoutChannel(error);
        return claim;
    }
    if (claim.role == Role::second) {
        claim.socketPath = path;
        return claim;
    }
    auto channel = std::make_unique<InstanceChannel>(path);
    try {
        if (channel->listen() == InstanceChannel::ListenResult::otherInstanceRunning) {
            // A program that does not share this lock (one on another data folder) answers
            // on the same socket: hand over to it rather than run beside it.
            claim.role = Role::second;
            claim.lock.reset();
            claim.socketPath = path;
            return claim;
        }
        claim.channel = std::move(channel);
    } catch (const InstanceChannel::Error& error) {
        claim.warnings << withoutChannel(error);
    }
    return claim;
}
