/*
 * Drives a voice session from key press to transcript and owns the panel's opening, resizing and
 * closing. A start raises the session token, settles context and paste target, and asks for the
 * microphone; the answer begins the recording, the key's release ends it, and the transcript goes
 * on to handleVoiceTranscript. Callbacks carry the token they were created with and return early
 * once it differs from the current one. The flags for the held key, the session's own recording
 * and the pending transcription tell the steps apart, because a release or a lost microphone can
 * come between them.
 */
#include "VoiceSessionController.h"

#include "AppEnvironment.h"
#include "PIIReviewModel.h"
#include "VoicePanelGeometry.h"
#include "VoicePanelHost.h"
#include "VoiceTranscriber.h"

#include <AppLanguage.h>
#include <ClipStore.h>
#include <TextHelpers.h>
#include <VoiceError.h>

#include <QPointer>

#include <stdexcept>

namespace {

// Turns a caught failure into text by rethrowing it and trying TavrinError first, so its own
// description is preferred to what(). Anything else gives an empty string. `failure` must not be
// null, since rethrowing a null pointer is undefined.
QString failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TavrinError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return {};
}

bool isTooShort(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const VoiceError& error) {
        return error.errorCase() == VoiceError::Case::tooShort;
    } catch (...) {
    }
    return false;
}

}  // namespace

VoiceSessionController::VoiceSessionController(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)) {
    // Checked before the environment is dereferenced below for its transcriber. `parts` has been
    // moved from by now, so only m_parts may be read.
    if (m_parts.environment == nullptr || m_parts.panelHost == nullptr ||
        m_parts.scheduler == nullptr) {
        throw std::invalid_argument("VoiceSessionController needs an environment, a panel host "
                                    "and a scheduler");
    }
    m_transcriber = m_parts.transcriber != nullptr ? m_parts.transcriber
                                                   : &m_parts.environment->voiceTranscriber();
    connect(m_transcriber, &VoiceTranscriber::recordingLost, this,
            &VoiceSessionController::recordingLost);
}

VoiceSessionController::~VoiceSessionController() = default;

QDateTime VoiceSessionController::now() const {
    return m_parts.clock ? m_parts.clock() : QDateTime::currentDateTime();
}

void VoiceSessionController::setPhase(const VoicePhase& phase) {
    // An equal phase emits nothing, so the same error shown twice in a row signals once.
    if (m_phase == phase) {
        return;
    }
    m_phase = phase;
    emit phaseChanged();
}

void VoiceSessionController::setCloudReviewModel(std::unique_ptr<PIIReviewModel> model) {
    // The assignment destroys the previous model at once, before the signal goes out. Code that
    // may be running inside that model has to take it out of the member first.
    m_cloudReviewModel = std::move(model);
    emit cloudReviewModelChanged();
}

void VoiceSessionController::setLastGeneration(std::optional<LastGeneration> generation) {
    m_lastGeneration = std::move(generation);
    emit lastGenerationChanged();
}

void VoiceSessionController::setMode(Mode mode) {
    if (m_mode == mode) {
        return;
    }
    m_mode = mode;
    emit modeChanged();
}

void VoiceSessionController::setContextLabel(const QString& label) {
    if (m_contextLabel == label) {
        return;
    }
    m_contextLabel = label;
    emit contextLabelChanged();
}

void VoiceSessionController::showError(const QString& message) {
    // The phase is set before the panel is shown, so a newly built bar already finds the error.
    // This also opens the panel in dictation mode, where a normal start leaves it closed.
    setPhase(VoicePhase::error(message));
    showVoicePanel();
}

// --- Start ---------------------------------------------------------------------------------

void VoiceSessionController::startVoiceSession(Mode mode,
                                               const std::optional<QString>& contextText,
                                               const std::optional<QString>& contextLabel) {
    if (!m_transcriber->isFeatureEnabled()) {
        showError(VoiceError(VoiceError::Case::featureUnavailable).description());
        return;
    }
    // The key of the running recording again (or another voice key while it runs).
    if (m_transcriber->isRecording()) {
        return;
    }
    // From here on, whatever an earlier session still has under way changes nothing.
    const quint64 token = ++m_sessionToken;
    // The token has already changed, so even a callback fired from within the cancel is dropped as
    // stale.
    if (m_transcriptionPending) {
        m_transcriber->cancelTranscription();
        m_transcriptionPending = false;
    }
    // Set before microphone access is requested: the answer reads this flag and may come during
    // the call itself.
    m_keyDown = true;
    m_sessionRecording = false;
    m_recordingLost = false;
    setMode(mode);

    std::optional<QString> givenText = contextText;
    QString givenLabel = contextLabel.value_or(QString());
    // The desktop may keep the panel's own voice key (Super+Space) for itself; the command key
    // then acts on the panel's selection instead.
    if (mode == Mode::command && !givenText && m_parts.panelSelectionContext) {
        // A text passed by the caller takes precedence; the selection is asked for only when a
        // command came without one.
        if (const auto selection = m_parts.panelSelectionContext()) {
            givenText = selection->first;
            givenLabel = selection->second;
        }
    }
    const bool fromPanel = mode == Mode::command && givenText.has_value();
    if (fromPanel && m_parts.panelPasteTarget) {
        // The floating panel is in front: the paste goes where the user came from.
        m_targetWindow = m_parts.panelPasteTarget();
    } else {
        // The window is taken now, before the voice bar can come to the front and take the
        // keyboard.
        m_targetWindow = m_parts.windowSystem != nullptr
                             ? m_parts.windowSystem->frontmostWindow()
                             : std::nullopt;
    }

    if (mode == Mode::dictation) {
        // Dictation pastes the words as spoken, so even a context text passed by the caller is
        // dropped.
        m_contextText.reset();
        setContextLabel(localized(QStringLiteral("Wörtlich einfügen an der Cursorposition")));
    } else if (givenText) {
        m_contextText = givenText;
        setContextLabel(givenLabel);
    } else {
        takeLatestCopyAsContext();
    }

    QPointer<VoiceSessionController> self(this);
    m_transcriber->requestMicrophoneAccess([self, token](bool granted) {
        if (self) self->continueStart(token, granted);
    });
}

void VoiceSessionController::takeLatestCopyAsContext() {
    QList<ClipItem> newest;
    try {
        // Only the newest kContextClips clips are considered. Those without text, such as a clip
        // whose plainText is empty, are skipped, and the first remaining one becomes the context.
        newest = environment().store().recent(kContextClips);
    } catch (const std::exception&) {
        // Unreadable history: as if there were no clips.
    }
    for (const ClipItem& clip : std::as_const(newest)) {
        if (!clip.plainText || clip.plainText->isEmpty()) {
            continue;
        }
        m_contextText = clip.plainText;
        QString title = clip.displayTitle();
        // A title of 36 characters stays whole; one of 37 is cut to its first 36 and gets the
        // ellipsis.
        if (TextHelpers::hasMoreCharactersThan(title, kContextTitleCharacters)) {
            title = TextHelpers::prefixCharacters(title, kContextTitleCharacters) +
                    QStringLiteral("…");
        }
        setContextLabel(localized(QStringLiteral("Wirkt auf letzte Kopie: %@"))
                            .replace(QStringLiteral("%@"), title));
        return;
    }
    // Clears the context of an earlier session, which the new command would otherwise act on.
    m_contextText.reset();
    setContextLabel(localized(QStringLiteral("Kein Kontext (nur Anweisung)")));
}

void VoiceSessionController::continueStart(quint64 token, bool granted) {
    if (token != m_sessionToken) {
        // A newer session started, or this one was cancelled, while the check ran.
        return;
    }
    if (!granted) {
        showError(VoiceError(VoiceError::Case::micDenied).description());
        return;
    }
    if (!m_transcriber->isReady()) {
        showError(VoiceError(VoiceError::Case::noModel).description());
        return;
    }
    if (m_transcriber->isRecording()) {
        // The bar's follow-up took the microphone meanwhile: as a press during a recording.
        return;
    }
    try {
        m_transcriber->startRecording();
    } catch (...) {
        showError(failureText(std::current_exception()));
        return;
    }
    // Set only after startRecording has returned without throwing, so a failed start never counts
    // as the session's recording.
    m_sessionRecording = true;
    setPhase(VoicePhase::recording());
    if (!m_keyDown) {
        // Released while the start ran: the microphone never stays on without a held key.
        finishRecording();
        return;
    }
    // Dictation records without opening the panel.
    if (m_mode == Mode::command) {
        showVoicePanel();
    }
}

// --- End of a recording ----------------------------------------------------------------------

void VoiceSessionController::finishRecording() {
    // Cleared before the check below, so a release that comes while the microphone answer is
    // outstanding is remembered; continueStart then ends the recording right after starting it.
    m_keyDown = false;
    if (!m_transcriber->isRecording() || !m_sessionRecording) {
        return;
    }
    m_sessionRecording = false;
    // Flag and phase are set before the call because the callback clears the flag. Setting it
    // afterwards would leave it stuck if the callback ran within the call.
    m_transcriptionPending = true;
    setPhase(VoicePhase::transcribing());
    const quint64 token = m_sessionToken;
    QPointer<VoiceSessionController> self(this);
    m_transcriber->stopAndTranscribe(
        [self, token](const QString& text, std::exception_ptr failure) {
            if (self) self->transcriptArrived(token, text, failure);
        });
}

void VoiceSessionController::recordingLost() {
    // The bar's follow-up recording is the bar's to end.
    if (!m_sessionRecording) {
        return;
    }
    // With this flag cleared, the key release that still follows returns early in finishRecording
    // and leaves the error on display. m_recordingLost is set before the phase signal, so a
    // listener asking wasRecordingLost gets the right answer.
    m_sessionRecording = false;
    m_recordingLost = true;
    showError(VoiceError(VoiceError::Case::micLost).description());
}

void VoiceSessionController::transcriptArrived(quint64 token, const QString& text,
                                               std::exception_ptr failure) {
    // Returns before touching m_transcriptionPending, which may by now belong to a newer session.
    if (token != m_sessionToken) {
        return;
    }
    m_transcriptionPending = false;
    if (failure) {
        // A recording that was too short, such as a brief tap on the key, closes the panel without
        // an error.
        if (isTooShort(failure)) {
            closeVoicePanel();
        } else {
            showError(failureText(failure));
        }
        return;
    }
    if (text.isEmpty()) {
        showError(localized(QStringLiteral("Nichts verstanden – nochmal versuchen.")));
        return;
    }
    handleVoiceTranscript(text);
}

// --- Cancel ----------------------------------------------------------------------------------

void VoiceSessionController::cancelVoiceSession() {
    // Whatever this session still has under way changes nothing when it arrives.
    ++m_sessionToken;
    m_keyDown = false;
    m_sessionRecording = false;
    m_recordingLost = false;
    // Called whether or not the session owns the recording, so a follow-up recording of the bar is
    // cancelled too.
    m_transcriber->cancelRecording();
    if (m_transcriptionPending) {
        m_transcriber->cancelTranscription();
        m_transcriptionPending = false;
    }
    cancelGeneration();
    dropCloudReview();
    m_pendingGeneration.reset();
    // setLastGeneration signals on each call, so this check avoids a signal when there is nothing
    // to clear.
    if (m_lastGeneration) {
        setLastGeneration(std::nullopt);
    }
    closeVoicePanel();
}

// --- The panel -------------------------------------------------------------------------------

bool VoiceSessionController::isVoicePanelVisible() const {
    return m_parts.panelHost->isVisible();
}

void VoiceSessionController::showVoicePanel() {
    VoicePanelHost& host = *m_parts.panelHost;
    // Read before create, so that the comparison below also notices a panel that becomes visible
    // while being built.
    const bool wasVisible = host.isVisible();
    if (!host.exists()) {
        QPointer<VoiceSessionController> self(this);
        host.create(VoicePanelGeometry::initialFrame(host.mainScreenArea()), [self] {
            if (self) self->cancelVoiceSession();
        });
    }
    host.showInFront();
    if (host.isVisible() != wasVisible) {
        emit panelVisibleChanged();
    }
}

void VoiceSessionController::closeVoicePanel() {
    // Comes before the check for a panel, so a running generation stops even when no panel exists.
    cancelGeneration();
    VoicePanelHost& host = *m_parts.panelHost;
    if (!host.exists()) {
        return;
    }
    // Has to be read before destroy hides the panel; the signal then goes out only if it was
    // visible.
    const bool wasVisible = host.isVisible();
    host.destroy();
    if (wasVisible) {
        emit panelVisibleChanged();
    }
}

void VoiceSessionController::resizeVoicePanel(bool centered, double height) {
    VoicePanelHost& host = *m_parts.panelHost;
    if (!host.exists()) {
        return;
    }
    // Falls back from the panel's own screen to the primary one, and with neither, resized assumes
    // kNoScreenArea.
    std::optional<QRectF> area = host.panelScreenArea();
    if (!area) {
        area = host.mainScreenArea();
    }
    // No frame means the height barely changed, so no animation is started.
    if (const std::optional<QRectF> frame =
            VoicePanelGeometry::resized(host.frame(), area, centered, height)) {
        host.setFrame(*frame, true);
    }
}
