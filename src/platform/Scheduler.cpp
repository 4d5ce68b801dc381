/*
 * Defines the destructor out of line, giving the interface's vtable one home.
 */
#include "Scheduler.h"

Scheduler::~Scheduler() = default;
