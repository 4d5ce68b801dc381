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
// While it watches, the clipboard's change notice runs poll() at once, and a timer runs it as
// well, for a notice that is lost. Each change is looked at once, by whichever poll() first sees
// the change count move; a change that arrives while the watcher is paused or suspended is taken
// in and never captured, also after the pause ends. Content already on the clipboard when the
// watcher is made is never captured.
//
// The clipboard is read in the background (Clipboard::readBounded) within the history's size
// limits, so a huge copy neither stalls the main thread nor is taken into memory. A read gives
// the content as it is when the read runs, so the reads of changes in quick succession (an owner
// leaving, the next copy) may find the same copy: a copy is looked at once, by the first read
// that finds it, where the clipboard numbers its copies (Content::copyNumber).
//
// Main thread only: poll(), the notice, the timer and the read's answer run there; the notice
// of the program's own write comes within Clipboard::write(). The clipboard and the window
// system are not owned and must outlive the watcher; an answer that arrives after the watcher
// is gone is dropped.
class PasteboardWatcher {
public:
    using PolicyProvider = std::function<SensitiveContentPolicy()>;
    using CaptureHandler = std::function<void(const CapturedContent&)>;
    using BlockedHandler = std::function<void(SensitiveContentPolicy::CaptureDecision)>;
    using PassedHandler = std::function<void()>;

    // Takes in the clipboard's current change count. Not polling, not paused, not suspended;
    // refusals go nowhere until setOnBlocked().
    PasteboardWatcher(Clipboard& clipboard, WindowSystem& windowSystem,
                      PolicyProvider policyProvider, CaptureHandler onCapture);
    ~PasteboardWatcher();

    PasteboardWatcher(const PasteboardWatcher&) = delete;
    PasteboardWatcher& operator=(const PasteboardWatcher&) = delete;

    // Receives every refused change, only ever with blockedConcealed or blockedExcludedApp.
    void setOnBlocked(BlockedHandler onBlocked);
    // Receives every change taken in that ends without a capture: while paused or suspended,
    // the program's own write, a refused change, a content that makes no clip. Not a change
    // that left the clipboard empty (its owner left; nothing new was copied).
    void setOnPassed(PassedHandler onPassed);

    // Watches: polls at every change notice of the clipboard and every `intervalSeconds` on the
    // main thread's event loop, replacing a running timer.
    void startPolling(double intervalSeconds);
    // Stops watching for good, notices and timer; a later startPolling() starts again.
    void stopPolling();
    // True while watching.
    bool isPolling() const;

    // True while the capture mode is off. Takes effect at the next change.
    bool isPaused() const { return m_isPaused; }
    void setPaused(bool paused) { m_isPaused = paused; }
    // True while at least one masking review is open. Takes effect at the next change.
    bool isSuspended() const { return m_isSuspended; }
    void setSuspended(bool suspended) { m_isSuspended = suspended; }

    // Whether the front application is where a change came from. Not where copies also come
    // from windows the window system cannot see (native windows of a Wayland session while the
    // program runs on XWayland): a change then carries no source application, and no excluded
    // application refuses it, since the front one may have had no part in it. True at creation.
    bool frontApplicationIsSource() const { return m_frontApplicationIsSource; }
    void setFrontApplicationIsSource(bool isSource) { m_frontApplicationIsSource = isSource; }

    // The change count last taken in.
    qint64 lastChangeCount() const { return m_lastChangeCount; }

    // One look at the clipboard. Costs one change-count read when nothing changed. Otherwise,
    // unless paused or suspended: notes the front application (while it counts as the source),
    // asks the policy once and has the content read within captureFormatLimits(). When the
    // content arrives (within this call or later): ignores an empty clipboard, skips the
    // program's own writes, reports refused formats and excluded front applications to the
    // blocked handler, and captures the rest: files (local file URLs only; then no image is
    // read), else a PNG image (TIFF converted), the plain text and the RTF data. An image over
    // its limit drops the whole change, as a clip would refuse it; a text or RTF over its limit
    // is left out. A change with no text, no image and no files is dropped without a callback,
    // and so is one whose read found the copy an earlier change's read found.
    void poll();

    // The formats the watcher reads and the most bytes each may have: the history's limits for
    // texts and images (kMaxClipTextBytes, kMaxClipImageBytes).
    static const Clipboard::FormatLimits& captureFormatLimits();

    // The image of `content` as PNG: the PNG data as offered, else TIFF data re-encoded as PNG;
    // none when neither is there or the TIFF does not decode.
    static std::optional<QByteArray> readImagePNG(const Clipboard::Content& content);
private:
    // Everything of poll() that follows the read.
    void handleContent(const Clipboard::Content& content,
                       const std::optional<WindowSystem::Application>& front,
                       const SensitiveContentPolicy& policy);
    // The local files of a text/uri-list, in order; non-file URLs are left out. None when a
    // line is not a URL at all.
    static std::optional<QList<QUrl>> readFileURLs(const Clipboard::Content& content);
    // The plain text, preferring the explicitly UTF-8 format.
    static std::optional<QString> readPlainText(const Clipboard::Content& content);

    Clipboard& m_clipboard;
    WindowSystem& m_windowSystem;
    std::unique_ptr<QTimer> m_timer;
    // The key of the change handler while watching.
    std::optional<int> m_changeHandlerKey;
    qint64 m_lastChangeCount = 0;
    // The copy the latest numbered read found. Reads answer in order and numbers only grow.
    std::optional<quint64> m_lastCopyNumber;
    bool m_isPaused = false;
    bool m_isSuspended = false;
    bool m_frontApplicationIsSource = true;
    PolicyProvider m_policyProvider;
    CaptureHandler m_onCapture;
    BlockedHandler m_onBlocked;
    PassedHandler m_onPassed;
    // Expires with the watcher, so that a late read's answer finds it gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
