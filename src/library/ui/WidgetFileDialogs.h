#pragma once

#include <FileDialogs.h>

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWindow>
#include <functional>
#include <optional>

// The desktop's save and open dialogs as Qt's file dialog (the desktop's own where its
// platform theme offers one), modal to the window that asks, shown without blocking: the
// reply comes when the user has chosen. The dialogs open in the documents folder (the home
// folder without one) and then where the user last was.
//
// Without a widgets application (QApplication) there are no such dialogs: every request is
// answered with none at once and one "Tavrin: " line says why.
//
// Main thread only. The window is watched, not owned.
class WidgetFileDialogs : public QObject, public FileDialogs {
    Q_OBJECT

public:
    explicit WidgetFileDialogs(QObject* parent = nullptr);
    // An open dialog is closed and answered with none.
    ~WidgetFileDialogs() override;

    // The window the dialogs belong to (transient for it, modal to it); none: to no window.
    void setWindow(QWindow* window) { m_window = window; }

    void chooseSaveFile(const QString& suggestedFileName,
                        std::function<void(std::optional<QString>)> reply) override;
    void chooseOpenFile(std::function<void(std::optional<QString>)> reply) override;

    bool isOpen() const { return bool(m_reply); }
    // The open dialog, or null.
    QFileDialog* dialog() const { return m_dialog; }

    // Where the dialogs open first.
    static QString startFolder();

private:
    void open(bool save, const QString& suggestedFileName,
              std::function<void(std::optional<QString>)> reply);
    void finish(std::optional<QString> path);

    QPointer<QWindow> m_window;
    QPointer<QFileDialog> m_dialog;
    QString m_folder;
    std::function<void(std::optional<QString>)> m_reply;
};
