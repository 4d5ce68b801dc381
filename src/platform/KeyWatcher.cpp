/*
 * Anchors the watcher interface's vtable through its one out-of-line destructor.
 */
#include "KeyWatcher.h"

KeyWatcher::~KeyWatcher() = default;
