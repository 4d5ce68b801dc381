// Capture handling and the history actions.

#include "AppEnvironment.h"

#include "AppEnvironmentCore.h"
#include "TaskRunner.h"

#include <CaptureSaveQueue.h>
#include <ClipboardKeeper.h>
#include <ClipItemFactory.h>
#include <PasteService.h>
#include <RecognizeText.h>
#include <Scheduler.h>
#include <SensitiveContentDetectors.h>
#include <SettingsStore.h>
#include <WindowSystem.h>

#include <cmath>

// Turns one capture into a history clip, settles its expiry, updates the keeper and then queues
// the save. The counter, the refreshes and the text recognition wait for the save's callback.
// Content that yields no clip is not saved, but the keeper is still told to forget, so it does not
// go on holding an earlier copy.
void AppEnvironment::handleCapture(const CapturedContent& content) {
    std::optional<ClipItem> made = makeClipItem(content, now());
    if (!made) {
        if (m_keeper) {
            m_keeper->forget();
        }
        return;
    }
    ClipItem item = std::move(*made);

    // Only plain text is examined: rich text, links, colours, images and files never are.
    bool isSensitive = false;
    if (item.kind == ClipItemKind::text && item.plainText) {
        const QString& text = *item.plainText;
        // Each group of detectors counts only while its own setting is on. With all three off, no
        // text is marked sensitive and no expiry is set here.
        isSensitive =
            (m_settings->otpAutoDelete() && isOneTimeCode(text)) ||
            (m_settings->passwordAutoDelete() && (isPasswordLike(text) || isSecretToken(text))) ||
            (m_settings->financeAutoDelete() && (isIBAN(text) || isCardNumber(text)));
        if (isSensitive) {
            item.expiresAt = now().addSecs(kSensitiveTextLifetime.count());
        }
    }

    if (m_captureMode == CaptureMode::forgetful) {
        const double interval = m_settings->forgetInterval();
        // The setting is in seconds, so 2.5 becomes 2500 ms. NaN and infinity have no usable
        // rounded value and become 0, which puts the expiry at the current time.
        const qint64 intervalMs =
            std::isfinite(interval) ? static_cast<qint64>(std::llround(interval * 1000.0)) : 0;
        const QDateTime forgetAt = now().addMSecs(intervalMs);
        // The earlier expiry wins: the forget interval can shorten the life of a sensitive clip
        // but never extend it. A clip without an expiry takes forgetAt as it is.
        if (!item.expiresAt || forgetAt < *item.expiresAt) {
            item.expiresAt = forgetAt;
        }
    }

    // A clip that expires is not kept on the clipboard past its owner.
    if (m_keeper) {
        if (item.expiresAt) {
            m_keeper->forget();
        } else {
            m_keeper->keep(content);
        }
    }

    QPointer<AppEnvironment> self(this);
    // The save can finish after this method has returned, so the callback checks that the
    // environment still exists before it touches any member.
    m_captureSaves->add(std::move(item), [self, isSensitive](const ClipItem& stored) {
        if (!self) {
            return;
        }
        // Counted only once the clip is stored: a secret that never reached the history does
        // not expire anywhere.
        if (isSensitive) {
            self->m_settings->incrementExpiringSecretsCount();
        }
        self->bumpRefreshToken();
        self->increaseCaptureBump();
        self->recognizeTextIfNeeded(stored);
    });
}

void AppEnvironment::countBlockedCapture(SensitiveContentPolicy::CaptureDecision decision) {
    switch (decision) {
    case SensitiveContentPolicy::CaptureDecision::allow:
    case SensitiveContentPolicy::CaptureDecision::skipInternal:
        break;
    case SensitiveContentPolicy::CaptureDecision::blockedConcealed:
        m_settings->incrementBlockedSensitiveCount();
        break;
    case SensitiveContentPolicy::CaptureDecision::blockedExcludedApp:
        m_settings->incrementBlockedExcludedAppCount();
        break;
    }
}

void AppEnvironment::markPanelOpened() {
    markOnboardingStep(SettingsStore::kDidOpenPanel);
}

void AppEnvironment::markPasteTried() {
    markOnboardingStep(SettingsStore::kDidTryPaste);
}

// Writes and refreshes only while the flag is still false, so opening the panel or pasting again
// costs one read and no further refresh.
void AppEnvironment::markOnboardingStep(const QString& key) {
    if (m_parts.settingsBackend->boolValue(key)) {
        return;
    }
    m_parts.settingsBackend->setValue(key, true);
    bumpRefreshToken();
}

// Looks for text in a limited batch of recent clips, not in the whole history. A failed read or a
// batch without text ends the action silently.
void AppEnvironment::pastePlainLast() {
    QList<ClipItem> recent;
    try {
        recent = m_core->store->recent(kPastePlainCandidates);
    } catch (const std::exception&) {
        return;
    }
    // The kind is not tested: a clip of any kind qualifies if it carries non-empty plain text.
    const auto found = std::find_if(recent.cbegin(), recent.cend(), [](const ClipItem& clip) {
        return clip.plainText && !clip.plainText->isEmpty();
    });
    if (found == recent.cend()) {
        return;
    }
    const ClipItem clip = *found;
    QPointer<AppEnvironment> self(this);
    // The callback holds its own copy of the clip, because recent may be gone when the outcome
    // arrives. Only a completed paste marks the onboarding step and may lead to deletion.
    m_pasteService->paste(clip, true, m_parts.windowSystem->frontmostWindow(),
                          [self, clip](PasteOutcome outcome) {
                              if (outcome != PasteOutcome::pasted || !self) {
                                  return;
                              }
                              self->markPasteTried();
                              self->deleteAfterPasteIfEnabled(clip);
                          });
}

void AppEnvironment::deleteAfterPasteIfEnabled(const ClipItem& clip) {
    if (!m_settings->deleteAfterPaste() || clip.isPinned || !clip.id) {
        return;
    }
    const qint64 id = *clip.id;
    QPointer<AppEnvironment> self(this);
    // Only the id goes into the delayed job. The list is refreshed even when the removal throws.
    m_parts.scheduler->schedule(kDeleteAfterPasteDelay, [self, id] {
        if (!self) {
            return;
        }
        try {
            self->m_core->store->remove(id);
        } catch (const std::exception&) {
        }
        self->bumpRefreshToken();
    });
}

// An ocrText that is present but empty also counts as done, so an image already found to hold no
// text is not read again.
void AppEnvironment::recognizeTextIfNeeded(const ClipItem& clip) {
    if (clip.kind != ClipItemKind::image || clip.ocrText || !clip.id || !clip.imageData) {
        return;
    }
    // Sharing the core keeps the store alive if the environment goes while the job runs. The
    // recognizer and the runner are plain pointers and must outlive the job.
    std::shared_ptr<Core> core = m_core;
    TextRecognizer* recognizer = m_parts.textRecognizer;
    TaskRunner* runner = m_parts.taskRunner;
    QPointer<AppEnvironment> self(this);
    const qint64 id = *clip.id;
    const QByteArray imageData = *clip.imageData;
    runner->runInBackground([core, recognizer, runner, self, id, imageData] {
        const QString text = recognizeText(imageData, *recognizer);
        try {
            core->store->setOCRText(id, text);
            // Storing the text dropped the search index; built again here rather than by the
            // next search typed on the main thread.
            if (self) {
                core->store->ensureSearchIndex();
            }
        } catch (const std::exception&) {
        }
        // An empty result is stored as well, but it adds no text to show, so no refresh is posted.
        if (!text.isEmpty()) {
            runner->runOnMain([self] {
                if (self) {
                    self->bumpRefreshToken();
                }
            });
        }
    });
}
