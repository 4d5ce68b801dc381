/*
 * Supplies the identifier set at build time, with a default when the build defines none, and tests
 * candidate strings.
 */
#include "BundleInfo.h"

#include <QRegularExpression>

#ifndef TAVRIN_BUNDLE_ID
#define TAVRIN_BUNDLE_ID "app.tavrin.Tavrin"
#endif

namespace BundleInfo {

QString bundleIdentifier() {
    return QStringLiteral(TAVRIN_BUNDLE_ID);
}

bool isValidBundleIdentifier(const QString& identifier) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._-]+$"));
    // Both names pass the pattern, yet in a path they mean the current and the parent folder.
    return pattern.match(identifier).hasMatch() && identifier != QLatin1String(".") &&
           identifier != QLatin1String("..");
}

}  // namespace BundleInfo
