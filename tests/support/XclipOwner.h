#pragma once

// Another program's copy: xclip in the foreground, owning a selection (CLIPBOARD unless told
// otherwise) with a text until it loses the selection or is stopped. Needs a display and the
// event loop of a Qt application (tests/support/X11TestSupport.h).

#include "X11TestSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

class XclipOwner {
public:
    // Waits up to five seconds for xclip to own the selection; isReady() says whether it does.
    // `selection` as xclip names it: "clipboard" or "primary".
    explicit XclipOwner(const QByteArray& text,
                        const QString& selection = QStringLiteral("clipboard")) {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("xclip"),
                        {QStringLiteral("-selection"), selection, QStringLiteral("-quiet")});
        if (!m_process.waitForStarted(5000)) {
            return;
        }
        m_process.write(text);
        m_process.closeWriteChannel();
        // xclip says it waits for requests once it owns the selection.
        m_ready = runEventsUntil(
            [this] {
                m_stderr += m_process.readAllStandardError();
                return m_stderr.contains("Waiting for selection requests");
            },
            5000);
        m_owning.start();
    }
    // Kills a still running xclip without running the event loop.
    ~XclipOwner() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    XclipOwner(const XclipOwner&) = delete;
    XclipOwner& operator=(const XclipOwner&) = delete;

    bool isReady() const { return m_ready; }
    // Milliseconds since xclip owned the clipboard.
    qint64 elapsed() const { return m_owning.elapsed(); }

    // Ends xclip as a user would and runs the event loop (up to five seconds) until it is gone,
    // so that the clipboard sees its owner leave.
    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            runEventsUntil([this] { return m_process.state() == QProcess::NotRunning; }, 5000);
        }
    }

private:
    QProcess m_process;
    QByteArray m_stderr;
    bool m_ready = false;
    QElapsedTimer m_owning;
};
