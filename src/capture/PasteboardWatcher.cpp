/*
 * Turns a moving clipboard change count into at most one CapturedContent per look. The timer and
 * the clipboard's change handler both end in poll(), which settles everything that depends on the
 * moment of the change, then starts a bounded read. The read's answer runs through
 * handleContent(): first the policy judges the format names, then the static readers pull files or
 * image, text and RTF out of the same content. m_lastChangeCount filters repeated looks before the
 * read, m_lastCopyNumber filters repeated copies after it.
 */
#include "PasteboardWatcher.h"

#include "ClipItemFactory.h"

#include <QBuffer>
#include <QImage>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// True when the content's image was offered but too large to read: no clip may stand in for it.
bool isImageOverLimit(const Clipboard::Content& content) {
    return content.overLimitTypes.contains(QString::fromLatin1(Clipboard::kPngType)) ||
           content.overLimitTypes.contains(QString::fromLatin1(Clipboard::kTiffType));
}

}  // namespace

// The blocked and passed handlers start as functions that do nothing, because they are called
// without a check; a handler set later must not be empty either. The capture handler and the
// policy provider may be empty, as both are tested before use.
PasteboardWatcher::PasteboardWatcher(Clipboard& clipboard, WindowSystem& windowSystem,
                                     PolicyProvider policyProvider, CaptureHandler onCapture)
    : m_clipboard(clipboard),
      m_windowSystem(windowSystem),
      m_lastChangeCount(clipboard.changeCount()),
      m_policyProvider(std::move(policyProvider)),
      m_onCapture(std::move(onCapture)),
      m_onBlocked([](SensitiveContentPolicy::CaptureDecision) {}),
      m_onPassed([] {}) {}

PasteboardWatcher::~PasteboardWatcher() {
    // The change handler holds a bare pointer to this watcher, so it has to be removed before the
    // members go.
    stopPolling();
}

void PasteboardWatcher::setOnBlocked(BlockedHandler onBlocked) {
    m_onBlocked = std::move(onBlocked);
}

void PasteboardWatcher::setOnPassed(PassedHandler onPassed) {
    m_onPassed = std::move(onPassed);
}

void PasteboardWatcher::startPolling(double intervalSeconds) {
    // Without this a second start would overwrite m_changeHandlerKey, and the first handler could
    // no longer be removed.
    stopPolling();
    m_timer = std::make_unique<QTimer>();
    // Seconds become whole milliseconds: 0.5 gives 500, while 0.0002 rounds to 0 and is raised to
    // 1, since a QTimer with interval 0 fires on every pass of the event loop.
    m_timer->setInterval(std::max(1, static_cast<int>(std::lround(intervalSeconds * 1000.0))));
    // The timer belongs to the watcher, so its action never outlives it.
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { poll(); });
    m_timer->start();
    // Removed by stopPolling(), at the latest when the watcher goes.
    m_changeHandlerKey = m_clipboard.addChangeHandler([this] { poll(); });
}

void PasteboardWatcher::stopPolling() {
    m_timer.reset();
    // The key is present only while a handler is registered, so a repeated stop, or one before any
    // start, does nothing.
    if (m_changeHandlerKey) {
        m_clipboard.removeChangeHandler(*m_changeHandlerKey);
        m_changeHandlerKey.reset();
    }
}

bool PasteboardWatcher::isPolling() const {
    return m_timer != nullptr;
}

const Clipboard::FormatLimits& PasteboardWatcher::captureFormatLimits() {
    static const Clipboard::FormatLimits limits{
        {QString::fromLatin1(Clipboard::kPlainTextUtf8Type), kMaxClipTextBytes},
        {QString::fromLatin1(Clipboard::kPlainTextType), kMaxClipTextBytes},
        // Rich text and a file list are kept beside a text or stand for one.
        {QString::fromLatin1(Clipboard::kRtfType), kMaxClipTextBytes},
        {QString::fromLatin1(Clipboard::kUriListType), kMaxClipTextBytes},
        {QString::fromLatin1(Clipboard::kPngType), kMaxClipImageBytes},
        // Re-encoded as PNG, usually smaller; the PNG limit bounds the TIFF as well.
        {QString::fromLatin1(Clipboard::kTiffType), kMaxClipImageBytes},
    };
    return limits;
}

void PasteboardWatcher::poll() {
    if (m_clipboard.changeCount() == m_lastChangeCount) {
        return;
    }
    // Taken in before any handler or read runs, so a poll() nested in one of them returns at once
    // unless the count has moved again. Changes between two looks merge: if the count goes from 7
    // to 9, there is one look and one read.
    m_lastChangeCount = m_clipboard.changeCount();
    if (m_isPaused || m_isSuspended) {
        m_onPassed();
        return;
    }

    // The front application when the change was seen, not when its content has arrived.
    std::optional<WindowSystem::Application> front =
        m_frontApplicationIsSource ? m_windowSystem.frontmostApplication() : std::nullopt;
    // Fetched now and moved into the read's answer, so the change is judged by the settings in
    // force when it was seen. Without a provider the user's exclusion list is empty.
    SensitiveContentPolicy policy = m_policyProvider ? m_policyProvider() : SensitiveContentPolicy();
    m_clipboard.readBounded(
        captureFormatLimits(),
        [this, alive = std::weak_ptr<int>(m_lifetime), front = std::move(front),
         policy = std::move(policy)](const Clipboard::Content& content) {
            // Tested before any member is touched, because the captured pointer to the watcher
            // dangles once m_lifetime is gone.
            if (alive.expired()) {
                return;
            }
            if (content.copyNumber) {
                // If changes 8 and 9 both find copy 5, the first answer handles it and the second
                // stops here. The number is noted before the policy decides, so a refused copy is
                // reported once too.
                if (content.copyNumber == m_lastCopyNumber) {
                    return;  // the read of an earlier change found this copy already
                }
                m_lastCopyNumber = content.copyNumber;
            }
            handleContent(content, front, policy);
        });
}

void PasteboardWatcher::handleContent(const Clipboard::Content& content,
                                      const std::optional<WindowSystem::Application>& front,
                                      const SensitiveContentPolicy& policy) {
    if (content.isEmpty()) {
        return;
    }
    const QSet<QString> types(content.types.cbegin(), content.types.cend());
    const std::optional<QString> frontAppID = front ? front->identifier : std::nullopt;

    switch (policy.decide(types, frontAppID)) {
    case SensitiveContentPolicy::CaptureDecision::skipInternal:
        m_onPassed();
        return;
    case SensitiveContentPolicy::CaptureDecision::blockedConcealed:
        // A refusal calls both handlers, the blocked one first.
        m_onBlocked(SensitiveContentPolicy::CaptureDecision::blockedConcealed);
        m_onPassed();
        return;
    case SensitiveContentPolicy::CaptureDecision::blockedExcludedApp:
        m_onBlocked(SensitiveContentPolicy::CaptureDecision::blockedExcludedApp);
        m_onPassed();
        return;
    case SensitiveContentPolicy::CaptureDecision::allow:
        break;
    }

    CapturedContent captured;
    captured.ownership = content.ownership;
    if (front) {
        captured.sourceAppBundleID = front->identifier;
        captured.sourceAppName = front->name;
    }
    // A list that is missing, malformed or without local files, such as one holding a single web
    // link, falls through to the image.
    if (const auto files = readFileURLs(content); files && !files->isEmpty()) {
        captured.fileURLs = *files;
    } else {
        captured.pngImageData = readImagePNG(content);
        // An oversized PNG does not end the change if a TIFF beside it could be converted; only
        // when neither gave an image does the limit count.
        if (!captured.pngImageData && isImageOverLimit(content)) {
            m_onPassed();
            return;
        }
    }
    captured.plainText = readPlainText(content);
    captured.rtfData = content.dataFor(QString::fromLatin1(Clipboard::kRtfType));

    // RTF is not tested here, because it only accompanies other content: a change offering RTF
    // alone makes no clip.
    if (!captured.plainText && !captured.pngImageData && captured.fileURLs.isEmpty()) {
        m_onPassed();
        return;
    }
    if (m_onCapture) {
        m_onCapture(captured);
    }
}

std::optional<QByteArray> PasteboardWatcher::readImagePNG(const Clipboard::Content& content) {
    if (auto png = content.dataFor(QString::fromLatin1(Clipboard::kPngType))) {
        return png;
    }
    const auto tiff = content.dataFor(QString::fromLatin1(Clipboard::kTiffType));
    if (!tiff) {
        return std::nullopt;
    }
    // Needs Qt's TIFF image plugin; without it the image is null and the change goes on as if it
    // had no image.
    const QImage image = QImage::fromData(*tiff, "TIFF");
    if (image.isNull()) {
        return std::nullopt;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return png;
}

std::optional<QList<QUrl>> PasteboardWatcher::readFileURLs(const Clipboard::Content& content) {
    const auto list = content.dataFor(QString::fromLatin1(Clipboard::kUriListType));
    if (!list) {
        return std::nullopt;
    }
    QList<QUrl> files;
    // RFC 2483: lines end in CRLF (a bare LF is accepted too), "#" starts a comment line.
    for (QByteArray line : list->split('\n')) {
        // Splitting at LF leaves the CR of each CRLF and an empty piece after the last line;
        // trimming removes the first and lets the next test skip the second.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QUrl url = QUrl::fromEncoded(line, QUrl::TolerantMode);
        // One bad line rejects the whole list, including files already collected: "notes.txt"
        // parses as a relative URL but has no scheme.
        if (!url.isValid() || url.scheme().isEmpty()) {
            return std::nullopt;
        }
        if (url.isLocalFile()) {
            files.append(url);
        }
    }
    return files;
}

std::optional<QString> PasteboardWatcher::readPlainText(const Clipboard::Content& content) {
    return content.plainText();
}
