#include "QtFileDialogs.h"

#include <QDir>
#include <QFileDialog>

QtFileDialogs::QtFileDialogs(std::function<QWindow*()> parentWindow)
    : m_parentWindow(std::move(parentWindow)) {}

QtFileDialogs::~QtFileDialogs() {
    if (m_open) {
        m_open->reject();
    }
}

void QtFileDialogs::chooseSaveFile(const QString& suggestedFileName,
                                   std::function<void(std::optional<QString>)> reply) {
    if (m_open) {
        reply(std::nullopt);
        return;
    }
    auto* dialog = new QFileDialog(nullptr, QString(), QDir::homePath());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(suggestedFileName);
    show(dialog, std::move(reply));
}

void QtFileDialogs::chooseOpenFile(std::function<void(std::optional<QString>)> reply) {
    if (m_open) {
        reply(std::nullopt);
        return;
    }
    auto* dialog = new QFileDialog(nullptr, QString(), QDir::homePath());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    show(dialog, std::move(reply));
}

void QtFileDialogs::show(QFileDialog* dialog, std::function<void(std::optional<QString>)> reply) {
    m_open = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (QWindow* parent = m_parentWindow ? m_parentWindow() : nullptr) {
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
                         reply(QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath()));
                     });
    dialog->open();
}
