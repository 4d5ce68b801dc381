#pragma once

#include <PassphrasePrompt.h>

#include <QPointer>
#include <QWindow>
#include <functional>

class QInputDialog;

// The passphrase prompt as a desktop dialog (QInputDialog with a masked field), modal to the
// whole program and kept above the window `parentWindow` gives at the time of the request
// (none: a free dialog). Needs a QApplication.
class QtPassphrasePrompt : public PassphrasePrompt {
public:
    explicit QtPassphrasePrompt(std::function<QWindow*()> parentWindow = {});
    // An open prompt is closed and answered with none.
    ~QtPassphrasePrompt() override;

    void askPassphrase(const QString& title, const QString& informativeText,
                       std::function<void(std::optional<QString>)> reply) override;

private:
    std::function<QWindow*()> m_parentWindow;
    QPointer<QInputDialog> m_open;
};
