/*
 * Gives the abstract chooser interface its out-of-line destructor, anchoring the vtable here.
 */
#include "FileDialogs.h"

FileDialogs::~FileDialogs() = default;
