/*
 * Finds an entry point by trying library paths in order; each path that fails to load or lacks the
 * symbol adds one error to the joined failure text.
 */
#include "ProgramLibrary.h"

#include <QCoreApplication>
#include <QLibrary>

namespace ProgramLibrary {

QString besideProgram(const QString& fileName) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName;
}

QFunctionPointer entryPoint(const QStringList& paths, const char* symbol, QString& failure) {
    QStringList failures;
    for (const QString& path : paths) {
        QLibrary library(path);
        if (!library.load()) {
            failures.append(library.errorString());
            continue;
        }
        // Destroying a QLibrary does not unload it, so the pointer outlives `library`.
        if (const QFunctionPointer entry = library.resolve(symbol)) return entry;
        failures.append(library.errorString());
    }
    failure = failures.isEmpty() ? QStringLiteral("no library to load") : failures.join(u"; ");
    return nullptr;
}

}  // namespace ProgramLibrary
