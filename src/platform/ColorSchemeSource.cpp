/*
 * Passes the parent to QObject, which deletes this object with it.
 */
#include "ColorSchemeSource.h"

ColorSchemeSource::ColorSchemeSource(QObject* parent) : QObject(parent) {}

ColorSchemeSource::~ColorSchemeSource() = default;
