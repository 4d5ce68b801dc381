/*
 * Defines the library controller's destructor out of line, with default behaviour.
 */
#include "LibraryController.h"

LibraryController::~LibraryController() = default;
