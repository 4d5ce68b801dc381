#include "LibraryTexts.h"

#include <AppEnvironment.h>
#include <AppLanguage.h>

#include <QLocale>

LibraryTexts::LibraryTexts(AppEnvironment& environment, QObject* parent)
    : PanelTexts(environment, parent), m_environment(&environment) {}

QString LibraryTexts::counted(const QString& key, qint64 count) const {
    return t(key).replace(QStringLiteral("%lld"), number(count));
}

QString LibraryTexts::number(qint64 count) const {
    const bool english = m_environment && m_environment->appLanguage() == AppLanguage::english;
    return QLocale(english ? QLocale::English : QLocale::German).toString(count);
}

QString LibraryTexts::named(const QString& key, const QString& text) const {
    return t(key).replace(QStringLiteral("%@"), text);
}
