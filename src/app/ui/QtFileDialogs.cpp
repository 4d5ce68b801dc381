/*
 * Opens one save or open chooser at a time and hands the result to a callback. Both requests build
 * a dialog and pass it to show(), which adds the shared labels, places it above the parent window
 * and connects its finish to the reply. m_open remembers the current dialog and becomes null by
 * itself once that dialog is deleted.
 */
#include "QtFileDialogs.h"

#include <AppLanguage.h>

#include <QDir>
#include <QFileDialog>

QtFileDialogs::QtFileDialogs(std::function<QWindow*()> parentWindow)
    : m_parentWindow(std::move(parentWindow)) {}

QtFileDialogs::~QtFileDialogs() {
    // reject() emits finished, so the reply runs with no value while the callback can still be
    // reached through the dialog.
    if (m_open && m_open->isVisible()) {
        m_open->reject();
    }
}

void QtFileDialogs::chooseSaveFile(const QString& suggestedFileName,
                                   std::function<void(std::optional<QString>)> reply) {
    // A closed dialog lingers until its deferred deletion; only a visible one is open.
    if (m_open && m_open->isVisible()) {
        // A second request is answered at once with no value; the chooser already open stays
        // untouched and still answers its own caller.
        reply(std::nullopt);
        return;
    }
    auto* dialog = new QFileDialog(nullptr, QString(), QDir::homePath());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowTitle(localized(QStringLiteral("Sichern unter")));
    dialog->setLabelText(QFileDialog::Accept, localized(QStringLiteral("Sichern")));
    dialog->selectFile(suggestedFileName);
    show(dialog, std::move(reply));
}

void QtFileDialogs::chooseOpenFile(std::function<void(std::optional<QString>)> reply) {
    // A closed dialog lingers until its deferred deletion; only a visible one is open.
    if (m_open && m_open->isVisible()) {
        reply(std::nullopt);
        return;
    }
    auto* dialog = new QFileDialog(nullptr, QString(), QDir::homePath());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setWindowTitle(localized(QStringLiteral("Öffnen")));
    dialog->setLabelText(QFileDialog::Accept, localized(QStringLiteral("Öffnen")));
    show(dialog, std::move(reply));
}

void QtFileDialogs::show(QFileDialog* dialog, std::function<void(std::optional<QString>)> reply) {
    // Set before the dialog opens, so that later requests and the destructor find it.
    m_open = dialog;
    // The labels the program names are its own wording; the rest is Qt's, in Qt's tables.
    dialog->setLabelText(QFileDialog::Reject, localized(QStringLiteral("Abbrechen")));
    dialog->setLabelText(QFileDialog::FileName, localized(QStringLiteral("Dateiname:")));
    dialog->setLabelText(QFileDialog::LookIn, localized(QStringLiteral("Ordner:")));
    dialog->setLabelText(QFileDialog::FileType, localized(QStringLiteral("Dateityp:")));
    dialog->setNameFilter(localized(QStringLiteral("Alle Dateien")) + QStringLiteral(" (*)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (QWindow* parent = m_parentWindow ? m_parentWindow() : nullptr) {
        // winId() forces the native window into being; without it windowHandle() would still be
        // null here.
        dialog->winId();
        dialog->windowHandle()->setTransientParent(parent);
    }
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, reply = std::move(reply)](int result) {
                         const QStringList chosen = dialog->selectedFiles();
                         if (result != QDialog::Accepted || chosen.isEmpty() ||
                             chosen.first().isEmpty()) {
                             reply(std::nullopt);
                             return;
                         }
                         // The caller gets an absolute path without detours:
                         // "/home/user/docs/../a.txt" becomes "/home/user/a.txt".
                         reply(QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath()));
                     });
    dialog->open();
}
