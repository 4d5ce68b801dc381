#pragma once

#include <AppLanguage.h>

#include <QString>
#include <QTranslator>

#include <memory>

// Qt's own texts in the interface language: the labels, buttons, tool tips and context menus of
// the dialogs and fields Qt draws itself (file dialogs, input dialogs, message boxes). Qt's
// texts are English at the source, so English needs no table; German installs Qt's German
// tables into the application. Main thread only; needs a QCoreApplication.
class QtOwnTranslations {
public:
    // `folder` holds Qt's tables (qt_de.qm and those it names); by default Qt's installed folder.
    explicit QtOwnTranslations(QString folder = defaultFolder());
    ~QtOwnTranslations();
    QtOwnTranslations(const QtOwnTranslations&) = delete;
    QtOwnTranslations& operator=(const QtOwnTranslations&) = delete;

    // Installs the tables of `language` in place of those installed before. Returns false when
    // the language needs tables and none were found (Qt's texts then stay English).
    bool follow(AppLanguage language);

    static QString defaultFolder();

private:
    QString m_folder;
    std::unique_ptr<QTranslator> m_installed;
};
