/*
 * Defines both interfaces' virtual destructors out of line, anchoring their vtables here.
 */
#include "LocalRuntime.h"

LocalModel::~LocalModel() = default;
LocalRuntime::~LocalRuntime() = default;
