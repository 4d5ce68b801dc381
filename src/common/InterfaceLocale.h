#pragma once

#include <AppLanguage.h>

#include <QLocale>

namespace AppLanguages {

// The locale every number, date and size in the interface is written with: the interface
// language's, never the system's, so a German interface on an English system reads German.
inline QLocale locale(AppLanguage language) {
    return QLocale(localeIdentifier(language));
}

}  // namespace AppLanguages
