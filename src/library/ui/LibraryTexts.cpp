/*
 * Formats counts with the locale of the interface language, read at each call, and falls back to
 * German once the environment is gone.
 */
#include "LibraryTexts.h"

#include <AppEnvironment.h>
#include <AppLanguage.h>


LibraryTexts::LibraryTexts(AppEnvironment& environment, QObject* parent)
    : PanelTexts(environment, parent), m_environment(&environment) {}

QString LibraryTexts::number(qint64 count) const {
    return AppLanguages::locale(m_environment ? m_environment->appLanguage() : AppLanguage::german)
        .toString(count);
}
