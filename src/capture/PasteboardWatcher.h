#pragma once

#include "CapturedContent.h"
#include "SensitiveContentPolicy.h"

#include <Clipboard.h>
#include <WindowSystem.h>

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// Notices every change of the clipboard, decides whether it may enter the history, and hands
// the content of an accepted change to `onCapture`.
//
// Each change is looked at once, when poll() first sees the change count move; a change that
// arrives while the watcher is paused or suspended is taken in and never captured, also after
// the pause ends. Content already on the clipboard when the watcher is made is never captured.
//
// Main thread only: poll() and the timer run there, so polls never overlap. The clipboard and
// the window system are not owned and must outlive the watcher.
class PasteboardWatcher {
public:
    using PolicyProvider = std::function<SensitiveContentPolicy()>;
    using CaptureHandler = std::function<void(const CapturedContent&)>;
    using BlockedHandler = std::function<void(SensitiveContentPolicy::CaptureDecision)>;

    // Takes in the clipboard's current change count. Not polling, not paused, not suspended;
    // refusals go nowhere until setOnBlocked().
    PasteboardWatcher(Clipboard& clipboard, WindowSystem& windowSystem,
                      PolicyProvider policyProvider, CaptureHandler onCapture);
    ~PasteboardWatcher();

    PasteboardWatcher(const PasteboardWatcher&) = delete;
    PasteboardWatcher& operator=(const PasteboardWatcher&) = delete;

    // Receives every refused change, only ever with blockedConcealed or blockedExcludedApp.
    void setOnBlocked(BlockedHandler onBlocked);

    // Polls every `intervalSeconds` on the main thread's event loop, replacing a running timer.
    void startPolling(double intervalSeconds);
    // Stops the timer for good; a later startPolling() starts a new one.
    void stopPolling();
    // True while a timer exists.
    bool isPolling() const;

    // True while the capture mode is off. Takes effect at the next change.
    bool isPaused() const { return m_isPaused; }
    void setPaused(bool paused) { m_isPaused = paused; }
    // True while at least one masking review is open. Takes effect at the next change.
    bool isSuspended() const { return m_isSuspended; }
    void setSuspended(bool suspended) { m_isSuspended = suspended; }

    // The change count last taken in.
    qint64 lastChangeCount() const { return m_lastChangeCount; }

    // One look at the clipboard. Costs one change-count read when nothing changed. Otherwise,
    // unless paused or suspended: asks the policy once, then skips the program's own writes,
    // reports refused formats and excluded front applications to the blocked handler, and
    // captures the rest: files (local file URLs only; then no image is read), else a PNG image
    // (TIFF converted), the plain text and the RTF data. A change with no text, no image and no
    // files is dropped without a callback.
    void poll();

    // The image of `content` as PNG: the PNG data as offered, else TIFF data re-encoded as PNG;
    // none when neither is there or the TIFF does not decode.
    static std::optional<QByteArray> readImagePNG(const Clipboard::Content& content);
private:
    // The local files of a text/uri-list, in order; non-file URLs are left out. None when a
    // line is not a URL at all.
    static std::optional<QList<QUrl>> readFileURLs(const Clipboard::Content& content);
    // The plain text, preferring the explicitly UTF-8 format.
    static std::optional<QString> readPlainText(const Clipboard::Content& content);

    Clipboard& m_clipboard;
    WindowSystem& m_windowSystem;
    std::unique_ptr<QTimer> m_timer;
    qint64 m_lastChangeCount = 0;
    bool m_isPaused = false;
    bool m_isSuspended = false;
    PolicyProvider m_policyProvider;
    CaptureHandler m_onCapture;
    BlockedHandler m_onBlocked;
};
