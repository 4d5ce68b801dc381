/*
 * Passes the parent to QObject, which deletes this object with it.
 */
#include "CompositorWatch.h"

CompositorWatch::CompositorWatch(QObject* parent) : QObject(parent) {}

CompositorWatch::~CompositorWatch() = default;
