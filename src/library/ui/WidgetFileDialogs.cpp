/*
 * Runs one file dialog at a time and hands its outcome to a callback. Both choose methods go
 * through open(), which stores the callback in m_reply and returns; the dialog's finished signal
 * later leads to finish(), which passes on the path or none. A filled m_reply marks a request as
 * pending, and the destructor answers one that is still waiting.
 */
#include "WidgetFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QWindow>
#include <cstdio>

WidgetFileDialogs::WidgetFileDialogs(QObject* parent) : QObject(parent) {}

WidgetFileDialogs::~WidgetFileDialogs() {
    if (m_dialog) {
        // Cut off first, so that nothing the dialog emits while it is destroyed can reach finish()
        // on a half-destroyed object.
        m_dialog->disconnect(this);
        delete m_dialog.data();
    }
    auto reply = std::move(m_reply);
    if (reply) reply(std::nullopt);
}

QString WidgetFileDialogs::startFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

void WidgetFileDialogs::chooseSaveFile(const QString& suggestedFileName,
                                       std::function<void(std::optional<QString>)> reply) {
    open(true, suggestedFileName, std::move(reply));
}

void WidgetFileDialogs::chooseOpenFile(std::function<void(std::optional<QString>)> reply) {
    open(false, QString(), std::move(reply));
}

void WidgetFileDialogs::open(bool save, const QString& suggestedFileName,
                             std::function<void(std::optional<QString>)> reply) {
    // An empty callback is replaced because m_reply doubles as the busy mark and calling an empty
    // std::function throws.
    if (!reply) reply = [](std::optional<QString>) {};
    // A second request is turned down at once; the dialog already open and its callback stay
    // untouched.
    if (m_reply) {
        reply(std::nullopt);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "Tavrin: Dateiauswahl nicht verfügbar (keine Widgets-Anwendung)\n");
        reply(std::nullopt);
        return;
    }
    if (m_folder.isEmpty()) m_folder = startFolder();
    auto* dialog = new QFileDialog(nullptr, QString(), m_folder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) dialog->selectFile(suggestedFileName);
    if (m_window) {
        // winId() forces the native window into being; before that windowHandle() would be null.
        dialog->winId();
        dialog->windowHandle()->setTransientParent(m_window);
        dialog->setWindowModality(Qt::WindowModal);
    }
    m_dialog = dialog;
    m_reply = std::move(reply);
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        // Remembered after a cancel too, so the next dialog starts in the folder last looked at.
        m_folder = dialog->directory().absolutePath();
        const QStringList files = dialog->selectedFiles();
        finish(result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty()
                   ? std::optional(files.first())
                   : std::nullopt);
    });
    dialog->open();
}

void WidgetFileDialogs::finish(std::optional<QString> path) {
    m_dialog = nullptr;
    // Moved out before the call, so the callback finds no request pending and may ask for another
    // dialog straight away.
    auto reply = std::move(m_reply);
    m_reply = nullptr;
    if (reply) reply(std::move(path));
}
