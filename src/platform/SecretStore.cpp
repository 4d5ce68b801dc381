/*
 * Holds the interface's one out-of-line definition, the destructor that implementations link
 * against.
 */
#include "SecretStore.h"

SecretStore::~SecretStore() = default;
