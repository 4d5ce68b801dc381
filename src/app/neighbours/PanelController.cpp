/*
 * Anchors the interface's vtable by defining its virtual destructor out of line.
 */
#include "PanelController.h"

PanelController::~PanelController() = default;
