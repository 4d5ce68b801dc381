#pragma once

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

// The libraries the program loads when a feature is first used, so that a program that never
// uses the feature maps neither them nor what they link. Each is built beside the program and
// exports one entry point. Loaded once, never unloaded.
namespace ProgramLibrary {

// `fileName` in the folder of the running program.
QString besideProgram(const QString& fileName);

// The entry point `symbol` of the first of `paths` that loads; null when none does, and then
// `failure` says why (for the log).
QFunctionPointer entryPoint(const QStringList& paths, const char* symbol, QString& failure);

}  // namespace ProgramLibrary
