/*
 * Defines the revealer interface's virtual destructor once, outside the header, anchoring its
 * vtable.
 */
#include "FolderRevealer.h"

FolderRevealer::~FolderRevealer() = default;
