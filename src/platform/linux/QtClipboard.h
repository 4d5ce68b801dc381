#pragma once

#include "Clipboard.h"

#include <QObject>

class QClipboard;

// The clipboard through QClipboard (X11: the CLIPBOARD selection).
//
// The change count rises on every QClipboard::changed signal for the clipboard mode, so it only
// moves while the Qt event loop runs. Reading asks the owner for every format at once; on X11
// each format is one round trip to the owning program (Qt waits at most a few seconds for an
// owner that does not answer).
//
// Needs a QGuiApplication; main thread only.
class QtClipboard : public Clipboard {
public:
    // `clipboard` defaults to the application's clipboard. Not owned.
    explicit QtClipboard(QClipboard* clipboard = nullptr);
    ~QtClipboard() override;

    qint64 changeCount() const override;
    Content read() const override;
    void write(const Content& content) override;

private:
    QClipboard* m_clipboard;
    QObject m_receiver;  // ends the signal connection with this object
    qint64 m_changeCount = 0;
};
