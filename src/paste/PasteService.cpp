#include "PasteService.h"

#include "FileListFormats.h"
#include "PasteKeystrokes.h"
#include "ShellQuoting.h"

#include <TemplateFields.h>

#include <QUrl>

#include <exception>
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

// A file list a list read cut to its first paths, without the whole list beside it.
bool isCutWithoutWholeList(const ClipItem& item) {
    return item.wholeFileCount && !item.wholeFileList;
}

Clipboard::Content clipboardContent(const ClipItem& item, bool asPlainText, bool intoTerminal) {
    const QString utf8Type = QString::fromLatin1(Clipboard::kPlainTextUtf8Type);
    const QString uriListType = QString::fromLatin1(Clipboard::kUriListType);
    Clipboard::Content content;
    if (item.kind == ClipItemKind::file && intoTerminal) {
        // A terminal types what it pastes: the paths, as the shell there reads them back.
        if (item.wholeFileList) {
            content.setDataOnDemand(utf8Type, [list = *item.wholeFileList] {
                try {
                    return ShellQuoting::quotedPaths(list.paths()).toUtf8();
                } catch (const std::exception&) {
                    return QByteArray();  // no data rather than a part of the list
                }
            });
        } else if (!item.fileURLs.isEmpty()) {
            content.setDataOnDemand(utf8Type, [paths = item.fileURLs] {
                return ShellQuoting::quotedPaths(paths).toUtf8();
            });
        }
        content.setData(internalMarkerType(), kMarkerValue);
        return content;
    }
    if (item.kind == ClipItemKind::file) {
        // The X11 clipboard holds one item: the file list and the marker share it.
        if (item.wholeFileList) {
            FileListFormats::addTo(content, *item.wholeFileList);
        } else {
            FileListFormats::addTo(content, item.fileURLs);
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

void PasteService::setOnPasteWithoutWindow(std::function<void()> handler) {
    m_onPasteWithoutWindow = std::move(handler);
}

void PasteService::setShouldRestorePasteboard(std::function<bool()> provider) {
    m_shouldRestorePasteboard = std::move(provider);
}

void PasteService::setCustomPlaceholders(std::function<QMap<QString, QString>()> provider) {
    m_customPlaceholders = std::move(provider);
}

PasteService::Completion PasteService::cancelEarlierPaste() {
    m_pending.reset();  // a read on its way stays, for the paste that takes over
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
    // A file list a list read cut to its first paths is not what the user chose: pasting it
    // would drop the rest without a word. Nothing is written; the earlier paste goes on.
    if (isCutWithoutWholeList(item)) {
        if (onDone) onDone(PasteOutcome::failed);
        return;
    }
    // While an earlier paste is unfinished and a selection still holds its write, that
    // selection shows the earlier paste's clip, not the user's content: keep the earlier
    // saved content. An earlier paste still waiting for the clipboard's content has written
    // nothing yet: that content, once in, is the one to save.
    Clipboard* const primary = m_clipboard.primarySelection();
    const bool unfinished = m_waitTask || m_restoreTask || m_pending;
    const bool earlierAwaitsClipboard = m_pending && m_pending->awaiting == Selection::clipboard &&
                                        m_pending->savesClipboard;
    const bool earlierClaim = unfinished && !earlierAwaitsClipboard &&
                              m_clipboard.changeCount() == m_writtenChangeCount;
    const bool earlierPrimaryClaim = unfinished && m_saved.restoresPrimary && primary &&
                                     primary->changeCount() == m_primaryWrittenChangeCount;
    Saved earlier = std::exchange(m_saved, Saved());
    const Completion superseded = cancelEarlierPaste();
    if (superseded) {
        superseded(PasteOutcome::writtenOnly);
    }

    Pending pending;
    pending.item = item;
    pending.asPlainText = asPlainText;
    pending.target = target;
    pending.restores = m_shouldRestorePasteboard();
    Saved saved;
    if (pending.restores) {
        if (earlierClaim) {
            saved.clipboard = std::move(earlier.clipboard);
        } else {
            pending.savesClipboard = true;
        }
        if (earlierPrimaryClaim) {
            saved.restoresPrimary = true;
            saved.primary = std::move(earlier.primary);
        }
    }
    const bool expands = item.plainText && item.plainText->contains(u'{');
    const bool reads = pending.savesClipboard || expands;

    m_saved = std::move(saved);
    m_waitingDone = std::move(onDone);
    m_pending = std::move(pending);
    if (reads) {
        readSelection(Selection::clipboard);  // may go on before it returns
        return;
    }
    continueWithClipboard(std::nullopt);
}

void PasteService::readSelection(Selection selection) {
    Clipboard* const source =
        selection == Selection::clipboard ? &m_clipboard : m_clipboard.primarySelection();
    if (source == nullptr) {
        takeRead(selection, 0, Clipboard::Content());
        return;
    }
    std::optional<Read>& onItsWay =
        selection == Selection::clipboard ? m_clipboardRead : m_primaryRead;
    if (onItsWay && onItsWay->changeCount == source->changeCount()) {
        return;  // its answer still tells the current content
    }
    const quint64 id = ++m_lastReadId;
    onItsWay = Read{id, source->changeCount()};
    source->readBounded(snapshotFormatLimits(),
                        [this, alive = std::weak_ptr<bool>(m_alive), selection,
                         id](Clipboard::Content content) {
                            if (!alive.expired()) {
                                takeRead(selection, id, std::move(content));
                            }
                        });
}

void PasteService::takeRead(Selection selection, quint64 id, Clipboard::Content content) {
    std::optional<Read>& onItsWay =
        selection == Selection::clipboard ? m_clipboardRead : m_primaryRead;
    if (id != 0) {
        if (!onItsWay || onItsWay->id != id) {
            return;  // a read the selection's later change made stale
        }
        onItsWay.reset();
    }
    if (!m_pending || m_pending->awaiting != selection) {
        return;  // the paste that asked was taken over and the later one needs no content
    }
    if (selection == Selection::clipboard) {
        continueWithClipboard(std::move(content));
    } else {
        continueWithPrimary(std::move(content));
    }
}

void PasteService::continueWithClipboard(std::optional<Clipboard::Content> content) {
    Pending& pending = *m_pending;
    ClipItem& copy = pending.item;
    if (copy.plainText && copy.plainText->contains(u'{')) {
        const std::optional<QString> before = content ? clipboardText(*content) : std::nullopt;
        const QString expanded = TemplateFields::expandSimplePlaceholders(
            *copy.plainText, m_clock(), before, m_customPlaceholders());
        if (expanded != *copy.plainText) {
            copy.plainText = expanded;
            copy.rtfData.reset();  // the rich form would still hold the placeholders
        }
    }
    if (pending.savesClipboard && content) {
        m_saved.clipboard = makePasteboardSnapshot(*content);
    }

    std::optional<QString> windowClass;
    if (pending.target) {
        if (const auto application = m_windowSystem.applicationOf(*pending.target)) {
            windowClass = application->identifier;
        }
    }
    pending.intoTerminal = PasteKeystrokes::isTerminal(windowClass);
    // One content for both selections: a form of a file list (100,000 paths) that a reader asks
    // for on either is made once.
    pending.content = clipboardContent(copy, pending.asPlainText, pending.intoTerminal);
    const bool written = writeTo(m_clipboard, pending.content);
    m_writtenChangeCount = m_clipboard.changeCount();
    if (!written) {
        finishWaitingPaste(PasteOutcome::failed);
        return;
    }

    if (!m_input.isTrusted()) {
        // The clip stays on the clipboard for the user to paste by hand.
        m_pending.reset();
        m_saved = Saved();
        const Completion done = std::exchange(m_waitingDone, Completion());
        if (m_onPasteWithoutPermission) {
            m_onPasteWithoutPermission();
        }
        if (done) {
            done(PasteOutcome::writtenOnly);
        }
        return;
    }

    pending.keystroke = PasteKeystrokes::forWindowClass(windowClass);
    if (!PasteKeystrokes::pastesPrimarySelection(pending.keystroke)) {
        sendKeyOfPendingPaste();
        return;
    }
    // Without the clip on PRIMARY the key would paste whatever was selected last.
    if (m_clipboard.primarySelection() == nullptr) {
        finishWaitingPaste(PasteOutcome::writtenOnly);
        return;
    }
    if (pending.restores && !m_saved.restoresPrimary) {
        pending.awaiting = Selection::primary;
        readSelection(Selection::primary);  // may go on before it returns
        return;
    }
    continueWithPrimary(std::nullopt);
}

void PasteService::continueWithPrimary(std::optional<Clipboard::Content> content) {
    const Pending& pending = *m_pending;
    Clipboard* const primary = m_clipboard.primarySelection();
    if (primary == nullptr) {
        finishWaitingPaste(PasteOutcome::writtenOnly);
        return;
    }
    if (content) {
        std::optional<PasteboardSnapshot> snapshot =
            makePasteboardSnapshot(*content, QStringLiteral("Auswahl"));
        // Nothing of an oversized selection can come back; the clip stays selected then.
        if (!overSnapshotLimit(*content)) {
            m_saved.restoresPrimary = true;
            m_saved.primary = std::move(snapshot);
        }
    }
    const bool onPrimary = writeTo(*primary, pending.content);
    m_primaryWrittenChangeCount = primary->changeCount();
    if (!onPrimary) {
        finishWaitingPaste(PasteOutcome::writtenOnly);
        return;
    }
    sendKeyOfPendingPaste();
}

void PasteService::sendKeyOfPendingPaste() {
    const Pending pending = std::move(*m_pending);
    m_pending.reset();
    if (!pending.target) {
        // No X11 window had the user's attention (in a Wayland session a native window may be
        // in front): a key would reach no window, or one the user did not choose.
        finishWithoutKey();
        return;
    }
    m_waitingKeystroke = pending.keystroke;
    m_windowSystem.activate(*pending.target);
    waitForFrontmostThenPaste(*pending.target, kActivationRetries);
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
        finishWithoutKey();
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
        finishWithoutKey();
        return;
    }
    finishWaitingPaste(PasteOutcome::pasted);
}

void PasteService::finishWithoutKey() {
    if (m_onPasteWithoutWindow) {
        m_onPasteWithoutWindow();
    }
    finishWaitingPaste(PasteOutcome::writtenOnly);
}

void PasteService::finishWaitingPaste(PasteOutcome outcome) {
    m_pending.reset();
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
    if (isCutWithoutWholeList(item)) return false;
    // Not recorded as the paste's own write: a write of its own (the paste stack) while a
    // restore is pending keeps that restore from putting older content over it.
    return writeTo(m_clipboard, clipboardContent(item, asPlainText, false));
}

bool PasteService::writeWithPrimary(const ClipItem& item, bool asPlainText) {
    if (isCutWithoutWholeList(item)) return false;
    const Clipboard::Content content = clipboardContent(item, asPlainText, false);
    const bool written = writeTo(m_clipboard, content);
    if (Clipboard* const primary = m_clipboard.primarySelection()) {
        writeTo(*primary, content);
    }
    return written;
}

bool PasteService::writeTo(Clipboard& selection, const Clipboard::Content& content) {
    selection.write(content);
    return selection.read().dataFor(internalMarkerType()) == kMarkerValue;
}
