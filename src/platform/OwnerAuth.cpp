/*
 * Holds the authentication interface's out-of-line destructor, which anchors its vtable.
 */
#include "OwnerAuth.h"

OwnerAuth::~OwnerAuth() = default;
