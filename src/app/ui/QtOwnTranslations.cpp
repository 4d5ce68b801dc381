/*
 * Swaps the translator for Qt's own texts when the language changes, holding at most one
 * installed. The application only borrows the translator, so m_installed keeps it alive until it
 * has been removed.
 */
#include "QtOwnTranslations.h"

#include <AppLanguage.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

QtOwnTranslations::QtOwnTranslations(QString folder) : m_folder(std::move(folder)) {}

QtOwnTranslations::~QtOwnTranslations() {
    if (m_installed) QCoreApplication::removeTranslator(m_installed.get());
}

QString QtOwnTranslations::defaultFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtOwnTranslations::follow(AppLanguage language) {
    // The old tables go first, so English or a failed load leaves Qt's source texts showing.
    if (m_installed) {
        QCoreApplication::removeTranslator(m_installed.get());
        m_installed.reset();
    }
    if (language == AppLanguage::english) return true;
    auto translator = std::make_unique<QTranslator>();
    // "qt_de" is the catalogue that loads the tables of every Qt module it names.
    const QLocale locale = AppLanguages::locale(language);
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), m_folder)) {
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    m_installed = std::move(translator);
    return true;
}
