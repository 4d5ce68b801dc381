#include "LibraryTexts.h"

#include <AppEnvironment.h>
#include <AppLanguage.h>

#include <QLocale>

LibraryTexts::LibraryTexts(AppEnvironment& environment, QObject* parent)
    : PanelTexts(environment, parent), m_environment(&environment) {}

QString LibraryTexts::number(qint64 count) const {
    const bool english = m_environment && m_environment->appLanguage() == AppLanguage::english;
    return QLocale(english ? QLocale::English : QLocale::German).toString(count);
}
