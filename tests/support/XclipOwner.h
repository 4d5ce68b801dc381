#pragma once

// Another program's copy: xclip in the foreground, owning a selection (CLIPBOARD unless told
// otherwise) with a text (or a file's bytes) until it loses the selection or is stopped. Needs a
// display and the event loop of a Qt application (tests/support/X11TestSupport.h).
//
// xclip sends anything larger than about 1 MB (a quarter of the server's largest request) in
// INCR chunks without announcing its size.

#include "X11TestSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include <signal.h>

class XclipOwner {
public:
    // Waits until xclip owns the selection or has ended; isReady() says whether it owns it.
    // `selection` as xclip names it: "clipboard" or "primary".
    explicit XclipOwner(const QByteArray& text,
                        const QString& selection = QStringLiteral("clipboard"))
        : XclipOwner({}, text, selection, Waiting::runningEvents) {}

    // As the constructor, but waits without running the event loop: this program hears of the
    // copy, and of an owner that left before it, only when its event loop next runs, as a busy
    // program does. Waits until another reader gets `text`: xclip says it owns the clipboard a
    // moment before the server has heard so. The clipboard's owner before must not be this
    // program, which cannot answer then.
    static std::unique_ptr<XclipOwner> withoutEvents(const QByteArray& text) {
        return std::unique_ptr<XclipOwner>(new XclipOwner(
            {}, text, QStringLiteral("clipboard"), Waiting::blocking));
    }

    // Serves the bytes of the file at `path` under the X target `target` (UTF8_STRING, or a
    // MIME name such as "image/png"); the bytes never pass through this process.
    static std::unique_ptr<XclipOwner> servingFile(
        const QString& path, const QString& target = QStringLiteral("UTF8_STRING"),
        const QString& selection = QStringLiteral("clipboard")) {
        return std::unique_ptr<XclipOwner>(
            new XclipOwner({QStringLiteral("-t"), target, QStringLiteral("-i"), path}, QByteArray(),
                           selection, Waiting::runningEvents));
    }

    // Serves `size` bytes of the letter "a" as a text, written a megabyte at a time to a file of
    // its own, so that not even the making of the copy takes its size in this process's memory.
    // None when the file cannot be written.
    static std::unique_ptr<XclipOwner> servingLetters(
        qint64 size, const QString& selection = QStringLiteral("clipboard")) {
        auto folder = std::make_unique<QTemporaryDir>();
        const QString path = folder->filePath(QStringLiteral("kopie.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return nullptr;
        }
        const QByteArray block(1 << 20, 'a');
        for (qint64 written = 0; written < size; written += block.size()) {
            if (file.write(block.constData(), std::min<qint64>(block.size(), size - written)) < 0) {
                return nullptr;
            }
        }
        file.close();
        std::unique_ptr<XclipOwner> owner =
            servingFile(path, QStringLiteral("UTF8_STRING"), selection);
        owner->m_folder = std::move(folder);
        return owner;
    }
    // xclip started but not yet owning the clipboard: it copies `text` only when copy() is
    // called, so that a test can time the copy without timing the start of a program, whose
    // fork and exec a busy machine stretches while this thread waits for them.
    static std::unique_ptr<XclipOwner> startedFor(const QByteArray& text) {
        std::unique_ptr<XclipOwner> owner(new XclipOwner);
        owner->m_pendingInput = text;
        if (!owner->launch(QStringLiteral("clipboard"), {})) {
            owner->m_pendingInput.reset();
        }
        return owner;
    }
    // Copies the text startedFor() was given, running the event loop until xclip owns the
    // clipboard; isReady() says whether it does.
    void copy() {
        if (m_pendingInput) {
            take(*std::exchange(m_pendingInput, std::nullopt), QStringLiteral("clipboard"),
                 Waiting::runningEvents);
        }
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

    // Stops xclip where it is (SIGSTOP): it keeps the selection and answers nobody, as a
    // program that hangs, until it is ended.
    void freeze() {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP);
        }
    }

    // Ends xclip as a user would and runs the event loop (up to five seconds) until it is gone,
    // so that the clipboard sees its owner leave.
    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            runEventsUntil([this] { return m_process.state() == QProcess::NotRunning; }, 5000);
        }
    }

private:
    enum class Waiting { runningEvents, blocking };

    XclipOwner() = default;

    XclipOwner(const QStringList& arguments, const QByteArray& input, const QString& selection,
               Waiting waiting) {
        if (launch(selection, arguments)) {
            take(input, selection, waiting);
        }
    }

    // Starts xclip, which takes the selection only once it has read all of its input.
    bool launch(const QString& selection, const QStringList& arguments) {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("xclip"),
                        QStringList{QStringLiteral("-selection"), selection,
                                    QStringLiteral("-quiet")} +
                            arguments);
        return m_process.waitForStarted(5000);
    }

    void take(const QByteArray& input, const QString& selection, Waiting waiting) {
        m_process.write(input);
        m_process.closeWriteChannel();
        // xclip says it waits for requests once it owns the selection, which it takes only
        // after reading all of its input. For a file of hundreds of megabytes on a busy machine
        // that takes no time one could name, so the wait ends on xclip's word or its end; the
        // test's own time limit bounds a hang.
        const auto owns = [this] {
            m_stderr += m_process.readAllStandardError();
            return m_stderr.contains("Waiting for selection requests");
        };
        const auto settled = [&] { return owns() || m_process.state() == QProcess::NotRunning; };
        if (waiting == Waiting::runningEvents) {
            runEventsUntil(settled, std::numeric_limits<int>::max());
        } else {
            // xclip's word comes on stderr; its stdout goes nowhere.
            m_process.setReadChannel(QProcess::StandardError);
            while (!settled()) {
                m_process.waitForReadyRead(-1);
            }
            m_ready = owns() && servedToOthers(selection, input);
            m_owning.start();
            return;
        }
        m_ready = owns();
        m_owning.start();
    }

    // Whether a reader of its own gets `text` from `selection` within five seconds.
    static bool servedToOthers(const QString& selection, const QByteArray& text) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            QProcess reader;
            reader.start(QStringLiteral("xclip"),
                         {QStringLiteral("-selection"), selection, QStringLiteral("-o")});
            if (reader.waitForFinished(5000) && reader.readAllStandardOutput() == text) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<QTemporaryDir> m_folder;  // of a file being served
    std::optional<QByteArray> m_pendingInput;  // until copy()
    QProcess m_process;
    QByteArray m_stderr;
    bool m_ready = false;
    QElapsedTimer m_owning;
};
