#pragma once

#include "AppEnvironment.h"
#include "AppStorage.h"

#include <BoardStore.h>
#include <ClipStore.h>

#include <memory>

// The database, its cipher and the two repositories over them, in destruction-safe order.
// Shared between the environment and its background work, so a pass that is still running
// when the environment goes keeps them alive to its end.
struct AppEnvironment::Core {
    AppStorage storage;
    std::unique_ptr<ClipStore> store;
    std::unique_ptr<BoardStore> boardStore;

    Core(AppStorage takenStorage, const std::function<QDateTime()>& clock);
    ~Core();
};
