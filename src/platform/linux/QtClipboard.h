#pragma once

#include "Clipboard.h"

#include <QClipboard>
#include <QObject>

#include <memory>

// The clipboard through QClipboard (X11: the CLIPBOARD selection; its primarySelection() is the
// PRIMARY selection, where the platform offers one).
//
// The change count rises on every QClipboard::changed signal for its mode, so it only
// moves while the Qt event loop runs. Reading asks the owner for every format at once; on X11
// each format is one round trip to the owning program (Qt waits at most a few seconds for an
// owner that does not answer).
//
// Needs a QGuiApplication; main thread only.
class QtClipboard : public Clipboard {
public:
    // `clipboard` defaults to the application's clipboard. Not owned. `mode` names the
    // selection; only a QClipboard::Clipboard one has a primarySelection().
    explicit QtClipboard(QClipboard* clipboard = nullptr,
                         QClipboard::Mode mode = QClipboard::Clipboard);
    ~QtClipboard() override;

    qint64 changeCount() const override;
    Content read() const override;
    void write(const Content& content) override;
    Clipboard* primarySelection() override { return m_primary.get(); }

private:
    QClipboard* m_clipboard;
    QClipboard::Mode m_mode;
    std::unique_ptr<QtClipboard> m_primary;
    QObject m_receiver;  // ends the signal connection with this object
    qint64 m_changeCount = 0;
};
