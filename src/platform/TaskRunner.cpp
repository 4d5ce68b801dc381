/*
 * Defines only the virtual destructor, through which runners can be deleted polymorphically.
 */
#include "TaskRunner.h"

TaskRunner::~TaskRunner() = default;
