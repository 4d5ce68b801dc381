/*
 * Defines the interface's virtual destructor out of line, in one translation unit.
 */
#include "ApplicationCatalog.h"

ApplicationCatalog::~ApplicationCatalog() = default;
