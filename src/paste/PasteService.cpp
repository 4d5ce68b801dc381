#include "PasteService.h"

#include "PasteKeystrokes.h"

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

    // While an earlier paste is unfinished and a selection still holds its write, that
    // selection shows the earlier paste's clip, not the user's content: keep the earlier
    // saved content.
    Clipboard* const primary = m_clipboard.primarySelection();
    const bool unfinished = m_waitTask || m_restoreTask;
    const bool earlierClaim = unfinished && m_clipboard.changeCount() == m_writtenChangeCount;
    const bool earlierPrimaryClaim = unfinished && m_saved.restoresPrimary && primary &&
                                     primary->changeCount() == m_primaryWrittenChangeCount;
    Saved earlier = std::exchange(m_saved, Saved());
    const Completion superseded = cancelEarlierPaste();
    if (superseded) {
        superseded(PasteOutcome::writtenOnly);
    }

    Saved saved;
    const bool restores = m_shouldRestorePasteboard();
    if (restores) {
        saved.clipboard =
            earlierClaim ? std::move(earlier.clipboard) : snapshotPasteboard(m_clipboard);
        if (earlierPrimaryClaim) {
            saved.restoresPrimary = true;
            saved.primary = std::move(earlier.primary);
        }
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

    const std::optional<Target> keyTarget = target ? target : m_windowSystem.frontmostWindow();
    std::optional<QString> windowClass;
    if (keyTarget) {
        if (const auto application = m_windowSystem.applicationOf(*keyTarget)) {
            windowClass = application->identifier;
        }
    }
    const Keystroke keystroke = PasteKeystrokes::forWindowClass(windowClass);
    if (PasteKeystrokes::pastesPrimarySelection(keystroke)) {
        // Without the clip on PRIMARY the key would paste whatever was selected last.
        if (!primary) {
            done(PasteOutcome::writtenOnly);
            return;
        }
        if (restores && !saved.restoresPrimary) {
            saved.restoresPrimary = true;
            saved.primary = snapshotPasteboard(*primary);
        }
        const bool onPrimary = writeTo(*primary, copy, asPlainText);
        m_primaryWrittenChangeCount = primary->changeCount();
        if (!onPrimary) {
            done(PasteOutcome::writtenOnly);
            return;
        }
    }

    if (target) {
        m_saved = std::move(saved);
        m_waitingDone = std::move(onDone);
        m_waitingKeystroke = keystroke;
        m_windowSystem.activate(*target);
        waitForFrontmostThenPaste(*target, kActivationRetries);
        return;
    }

    if (!m_input.postPasteKeystroke(keystroke)) {
        done(PasteOutcome::writtenOnly);
        return;
    }
    restoreAfterDelay(std::move(saved));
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
        // Never in front: a key now would paste into some other window.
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
    if (m_windowSystem.frontmostWindow() != target ||
        !m_input.postPasteKeystroke(m_waitingKeystroke)) {
        finishWaitingPaste(PasteOutcome::writtenOnly);
        return;
    }
    finishWaitingPaste(PasteOutcome::pasted);
}

void PasteService::finishWaitingPaste(PasteOutcome outcome) {
    Saved saved = std::exchange(m_saved, Saved());
    if (outcome == PasteOutcome::pasted) {
        restoreAfterDelay(std::move(saved));
    }
    if (const Completion done = std::exchange(m_waitingDone, Completion())) {
        done(outcome);
    }
}

void PasteService::restoreAfterDelay(Saved saved) {
    if (!saved.clipboard && !saved.restoresPrimary) {
        return;
    }
    m_saved = std::move(saved);
    m_restoreTask = m_scheduler.schedule(kRestoreDelay, [this] {
        m_restoreTask.reset();
        const Saved saved = std::exchange(m_saved, Saved());
        // Someone copied (or selected) after the paste: their content is newer than the saved
        // one.
        if (saved.clipboard && m_clipboard.changeCount() == m_writtenChangeCount) {
            restorePasteboard(m_clipboard, *saved.clipboard);
        }
        Clipboard* const primary = m_clipboard.primarySelection();
        if (saved.restoresPrimary && primary &&
            primary->changeCount() == m_primaryWrittenChangeCount) {
            if (saved.primary) {
                restorePasteboard(*primary, *saved.primary);
            } else {
                primary->write({});  // nothing was selected: the clip does not stay selected
            }
        }
    });
}

bool PasteService::write(const ClipItem& item, bool asPlainText) {
    // Not recorded as the paste's own write: a write of its own (the paste stack) while a
    // restore is pending keeps that restore from putting older content over it.
    return writeTo(m_clipboard, item, asPlainText);
}

bool PasteService::writeWithPrimary(const ClipItem& item, bool asPlainText) {
    const bool written = write(item, asPlainText);
    if (Clipboard* const primary = m_clipboard.primarySelection()) {
        writeTo(*primary, item, asPlainText);
    }
    return written;
}

bool PasteService::writeTo(Clipboard& selection, const ClipItem& item, bool asPlainText) {
    selection.write(clipboardContent(item, asPlainText));
    return selection.read().dataFor(internalMarkerType()) == kMarkerValue;
}
