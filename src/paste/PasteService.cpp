#include "PasteService.h"

#include <TemplateFields.h>

#include <QUrl>

#include <utility>

namespace {

const QByteArray kMarkerValue(kInternalMarkerValue);

// The clipboard's text as the user would paste it; none when it holds no text.
std::optional<QString> clipboardText(const Clipboard::Content& content) {
    for (const char* type : {Clipboard::kPlainTextUtf8Type, Clipboard::kPlainTextType}) {
        if (const auto bytes = content.dataFor(QString::fromLatin1(type))) {
            return QString::fromUtf8(*bytes);
        }
    }
    return std::nullopt;
}

// One line of a text/uri-list (RFC 2483 ends lines with CR LF).
QByteArray uriListLine(const QUrl& url) {
    return url.toEncoded() + "\r\n";
}

Clipboard::Content clipboardContent(const ClipItem& item, bool asPlainText) {
    const QString utf8Type = QString::fromLatin1(Clipboard::kPlainTextUtf8Type);
    const QString uriListType = QString::fromLatin1(Clipboard::kUriListType);
    Clipboard::Content content;
    if (item.kind == ClipItemKind::file) {
        // The X11 clipboard holds one item: the file list and the marker share it.
        QByteArray list;
        for (const QString& path : item.fileURLs) {
            list += uriListLine(QUrl::fromLocalFile(path));
        }
        if (!list.isEmpty()) {
            content.setData(uriListType, list);
        }
        content.setData(internalMarkerType(), kMarkerValue);
        return content;
    }

    content.setData(internalMarkerType(), kMarkerValue);
    switch (item.kind) {
    case ClipItemKind::text:
    case ClipItemKind::color:
        if (item.plainText) {
            content.setData(utf8Type, item.plainText->toUtf8());
        }
        break;
    case ClipItemKind::richText:
        if (item.plainText) {
            content.setData(utf8Type, item.plainText->toUtf8());
        }
        if (item.rtfData && !asPlainText) {
            content.setData(QString::fromLatin1(Clipboard::kRtfType), *item.rtfData);
        }
        break;
    case ClipItemKind::url:
        if (item.plainText) {
            content.setData(utf8Type, item.plainText->toUtf8());
            // Only a text that is a URL can stand in a URL list.
            const QUrl url(item.plainText->trimmed());
            if (url.isValid() && !url.scheme().isEmpty()) {
                content.setData(uriListType, uriListLine(url));
            }
        }
        break;
    case ClipItemKind::image:
        if (item.imageData) {
            content.setData(QString::fromLatin1(Clipboard::kPngType), *item.imageData);
        }
        break;
    case ClipItemKind::file:
        break;  // handled above
    }
    return content;
}

}  // namespace

PasteService::PasteService(Clipboard& clipboard, WindowSystem& windowSystem,
                           SyntheticInput& input, Scheduler& scheduler, Clock clock)
    : m_clipboard(clipboard),
      m_windowSystem(windowSystem),
      m_input(input),
      m_scheduler(scheduler),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      m_shouldRestorePasteboard([] { return true; }),
      m_customPlaceholders([] { return QMap<QString, QString>(); }) {}

PasteService::~PasteService() {
    if (m_waitTask) {
        m_scheduler.cancel(*m_waitTask);
    }
    if (m_restoreTask) {
        m_scheduler.cancel(*m_restoreTask);
    }
}

void PasteService::setOnPasteWithoutPermission(std::function<void()> handler) {
    m_onPasteWithoutPermission = std::move(handler);
}

void PasteService::setShouldRestorePasteboard(std::function<bool()> provider) {
    m_shouldRestorePasteboard = std::move(provider);
}

void PasteService::setCustomPlaceholders(std::function<QMap<QString, QString>()> provider) {
    m_customPlaceholders = std::move(provider);
}

PasteService::Completion PasteService::cancelEarlierPaste() {
    if (m_waitTask) {
        m_scheduler.cancel(*m_waitTask);
        m_waitTask.reset();
    }
    if (m_restoreTask) {
        m_scheduler.cancel(*m_restoreTask);
        m_restoreTask.reset();
    }
    return std::exchange(m_waitingDone, Completion());
}

void PasteService::paste(const ClipItem& item, bool asPlainText, std::optional<Target> target,
                         Completion onDone) {
    const auto done = [&onDone](PasteOutcome outcome) {
        if (onDone) {
            onDone(outcome);
        }
    };

    ClipItem copy = item;
    if (copy.plainText && copy.plainText->contains(u'{')) {
        const std::optional<QString> before = clipboardText(m_clipboard.read());
        const QString expanded = TemplateFields::expandSimplePlaceholders(
            *copy.plainText, m_clock(), before, m_customPlaceholders());
        if (expanded != *copy.plainText) {
            copy.plainText = expanded;
            copy.rtfData.reset();  // the rich form would still hold the placeholders
        }
    }

    // While an earlier paste is unfinished and the clipboard still holds its write, the
    // clipboard shows that paste's clip, not the user's content: keep the earlier snapshot.
    const bool earlierClaim = (m_waitTask || m_restoreTask) &&
                              m_clipboard.changeCount() == m_writtenChangeCount;
    std::optional<PasteboardSnapshot> earlierSnapshot = std::exchange(m_snapshot, std::nullopt);
    const Completion superseded = cancelEarlierPaste();
    if (superseded) {
        superseded(PasteOutcome::writtenOnly);
    }

    std::optional<PasteboardSnapshot> snapshot;
    if (m_shouldRestorePasteboard()) {
        snapshot = earlierClaim ? std::move(earlierSnapshot) : snapshotPasteboard(m_clipboard);
    }

    const bool written = write(copy, asPlainText);
    m_writtenChangeCount = m_clipboard.changeCount();
    if (!written) {
        done(PasteOutcome::failed);
        return;
    }

    if (!m_input.isTrusted()) {
        // The clip stays on the clipboard for the user to paste by hand.
        if (m_onPasteWithoutPermission) {
            m_onPasteWithoutPermission();
        }
        done(PasteOutcome::writtenOnly);
        return;
    }

    if (target) {
        m_snapshot = std::move(snapshot);
        m_waitingDone = std::move(onDone);
        m_windowSystem.activate(*target);
        waitForFrontmostThenPaste(*target, kActivationRetries);
        return;
    }

    if (!m_input.postCommandV()) {
        done(PasteOutcome::writtenOnly);
        return;
    }
    restoreAfterDelay(std::move(snapshot));
    done(PasteOutcome::pasted);
}

void PasteService::waitForFrontmostThenPaste(Target target, int retriesLeft) {
    if (m_windowSystem.frontmostWindow() == target) {
        m_waitTask = m_scheduler.schedule(kKeyDelay, [this, target] {
            m_waitTask.reset();
            sendToTarget(target);
        });
        return;
    }
    if (retriesLeft < 1) {
        // Never in front: a Ctrl+V now would paste into some other window.
        finishWaitingPaste(PasteOutcome::writtenOnly);
        return;
    }
    m_waitTask = m_scheduler.schedule(kActivationStep, [this, target, retriesLeft] {
        m_waitTask.reset();
        waitForFrontmostThenPaste(target, retriesLeft - 1);
    });
}

void PasteService::sendToTarget(Target target) {
    // The user may have switched windows during the short wait before the key.
    if (m_windowSystem.frontmostWindow() != target || !m_input.postCommandV()) {
        finishWaitingPaste(PasteOutcome::writtenOnly);
        return;
    }
    finishWaitingPaste(PasteOutcome::pasted);
}

void PasteService::finishWaitingPaste(PasteOutcome outcome) {
    std::optional<PasteboardSnapshot> snapshot = std::exchange(m_snapshot, std::nullopt);
    if (outcome == PasteOutcome::pasted) {
        restoreAfterDelay(std::move(snapshot));
    }
    if (const Completion done = std::exchange(m_waitingDone, Completion())) {
        done(outcome);
    }
}

void PasteService::restoreAfterDelay(std::optional<PasteboardSnapshot> snapshot) {
    if (!snapshot) {
        return;
    }
    m_snapshot = std::move(snapshot);
    m_restoreTask = m_scheduler.schedule(kRestoreDelay, [this] {
        m_restoreTask.reset();
        const std::optional<PasteboardSnapshot> saved = std::exchange(m_snapshot, std::nullopt);
        // Someone copied after the paste: their content is newer than the saved one.
        if (saved && m_clipboard.changeCount() == m_writtenChangeCount) {
            restorePasteboard(m_clipboard, *saved);
        }
    });
}

bool PasteService::write(const ClipItem& item, bool asPlainText) {
    // Not recorded as the paste's own write: a write of its own (the paste stack) while a
    // restore is pending keeps that restore from putting older content over it.
    m_clipboard.write(clipboardContent(item, asPlainText));
    return m_clipboard.read().dataFor(internalMarkerType()) == kMarkerValue;
}
