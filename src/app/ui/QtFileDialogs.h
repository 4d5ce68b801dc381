#pragma once

#include <FileDialogs.h>

#include <QPointer>
#include <QWindow>
#include <functional>

class QFileDialog;

// The file choosers as desktop dialogs (QFileDialog: the desktop's own where the platform
// theme offers one), modal to the whole program and kept above the window `parentWindow` gives
// at the time of the request. Saving starts in the home folder with the suggested name filled
// in and asks before replacing a file. Needs a QApplication.
class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(std::function<QWindow*()> parentWindow = {});
    // An open chooser is closed and answered with none.
    ~QtFileDialogs() override;

    void chooseSaveFile(const QString& suggestedFileName,
                        std::function<void(std::optional<QString>)> reply) override;
    void chooseOpenFile(std::function<void(std::optional<QString>)> reply) override;

private:
    void show(QFileDialog* dialog, std::function<void(std::optional<QString>)> reply);

    std::function<QWindow*()> m_parentWindow;
    QPointer<QFileDialog> m_open;
};
