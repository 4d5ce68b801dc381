/*
 * Hands the URL to Qt, whose true means requested, not shown.
 */
#include "DesktopUrlOpener.h"

#include <QDesktopServices>

bool DesktopUrlOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
