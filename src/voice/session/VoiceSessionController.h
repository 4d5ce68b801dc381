#pragma once

#include "neighbours/VoiceController.h"
#include "VoicePhase.h"
#include "WindowSystem.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppEnvironment;
class MaskingSession;
class PIIReviewModel;
class Scheduler;
class TextPieceStream;
class VoicePanelHost;
class VoiceTranscriber;

// Runs voice sessions: the user holds a key and speaks; on release the recording is transcribed
// on the computer and either read as an instruction acting on a context text (command mode) or
// pasted as it is at the cursor (dictation mode). Publishes the session's state for the voice bar
// and owns the voice panel that shows it.
//
// The work is split over several files: the session itself (start, end, cancel, the panel) in
// VoiceSessionController.cpp, generation, named texts and the paste in
// VoiceSessionControllerGeneration.cpp, the reading of a transcript in
// VoiceSessionControllerTranscript.cpp.
//
// Every result that arrives later (a permission answer, a transcript, a streamed answer) carries
// the token of the session it belongs to; one that arrives after a newer session started, or
// after a cancel, changes nothing.
//
// Main thread only.
class VoiceSessionController : public QObject, public VoiceController {
    Q_OBJECT

public:
    // A named text a command can refer to: a board item with a title or a clip with a custom
    // title.
    struct TitledResource {
        QString title;
        QString content;
        bool isBoard = false;
        // The item's board belongs to the active work context (always true for clips).
        bool inContext = true;

        friend bool operator==(const TitledResource&, const TitledResource&) = default;
    };

    // A request that waits for the masking review.
    struct PendingGeneration {
        QString instruction;
        QString context;
        bool enforceReply = false;
    };

    // The last request sent: what regenerate sends again and a revision builds on.
    struct LastGeneration {
        // The complete user prompt sent (masked when it passed the review).
        QString prompt;
        // The prompt passed the masking review, so a cloud request may go out.
        bool reviewed = false;
        // The session whose placeholders the prompt carries; none when nothing was masked.
        std::shared_ptr<MaskingSession> session;
        QString instruction;
        QString context;
        bool enforceReply = false;
    };

    // A command without a context acts on the first text among this many newest clips.
    static constexpr int kContextClips = 20;
    // The label shows this many characters of that clip's title, then "…".
    static constexpr qsizetype kContextTitleCharacters = 36;

    struct Parts {
        // Required.
        AppEnvironment* environment = nullptr;
        VoicePanelHost* panelHost = nullptr;
        Scheduler* scheduler = nullptr;
        // The window in front when a session starts; none leaves the paste target unset.
        WindowSystem* windowSystem = nullptr;
        // The transcriber; the environment's when none.
        VoiceTranscriber* transcriber = nullptr;
        // The current time; the system clock when empty.
        std::function<QDateTime()> clock;
        // The window a session started from the floating panel pastes into (the window that
        // was in front before the panel); empty when there is no floating panel.
        std::function<std::optional<WindowSystem::WindowHandle>()> panelPasteTarget;
        // Whether the floating panel is on screen with a text row to act on, and that row's
        // text and label; empty when there is no floating panel.
        std::function<std::optional<std::pair<QString, QString>>()> panelSelectionContext;
    };

    // Throws std::invalid_argument when a required part is missing.
    explicit VoiceSessionController(Parts parts, QObject* parent = nullptr);
    ~VoiceSessionController() override;

    // --- Published state ---------------------------------------------------------------
    const VoicePhase& phase() const { return m_phase; }
    const QString& contextLabel() const { return m_contextLabel; }
    Mode mode() const { return m_mode; }
    // The review of a masked cloud prompt; none unless one waits for approval.
    PIIReviewModel* cloudReviewModel() const { return m_cloudReviewModel.get(); }
    const std::optional<PendingGeneration>& pendingGeneration() const {
        return m_pendingGeneration;
    }
    const std::optional<LastGeneration>& lastGeneration() const { return m_lastGeneration; }
    const std::optional<QString>& contextText() const { return m_contextText; }
    const std::optional<WindowSystem::WindowHandle>& targetWindow() const { return m_targetWindow; }
    // Counts sessions; a result carrying an older token is dropped.
    quint64 sessionToken() const { return m_sessionToken; }

    // --- The session ---------------------------------------------------------------------
    void startVoiceSession(Mode mode, const std::optional<QString>& contextText,
                           const std::optional<QString>& contextLabel) override;
    void finishRecording() override;
    void cancelVoiceSession() override;
    bool isVoicePanelVisible() const override;
    bool wasRecordingLost() const override { return m_recordingLost; }

    void showVoicePanel();
    void closeVoicePanel();
    // The bar asks for the height its content needs, centred in the preview and review.
    void resizeVoicePanel(bool centered, double height);

    // --- Generation, named texts, paste ------------------------------------------------------
    // Asks the language model (through the review first while cloud protection is on).
    void generate(const QString& promptInstruction, const QString& shownInstruction,
                  const QString& context, bool enforceReply);
    // Sends the reviewed prompt. The review's own "Geprüft senden" comes here and its
    // "Abbrechen" cancels the session, both once the review's signal has returned (the review
    // is deleted on the way).
    void approveCloudReview();
    void regenerateVoiceDraft();
    void reviseVoiceDraft(const QString& followUp, const QString& draft);
    void insertDraft(const std::optional<QString>& editedText);
    // Inserts a named text at once, or previews it for editing when it is a template to fill.
    void presentResult(const QString& content);
    // Pastes `text` into the session's target as a clip that is never stored; closes the panel.
    void insertText(const QString& text);
    // The texts a template's recipient is detected from: the clipboard text, then up to three
    // of the five newest clips that differ from `leaveOut`.
    QStringList recipientSources(const QString& leaveOut) const;
    QList<TitledResource> titledResources() const;
    QList<std::pair<QString, QString>> resourcesMentioned(const QString& instruction) const;

    // --- Reading a transcript ------------------------------------------------------------
    void handleVoiceTranscript(const QString& transcript);

    // --- For the session's parts (generation, reading, the bar) ----------------------------
    AppEnvironment& environment() const { return *m_parts.environment; }
    VoiceTranscriber& transcriber() const { return *m_transcriber; }
    Scheduler& scheduler() const { return *m_parts.scheduler; }
    QDateTime now() const;
    void setPhase(const VoicePhase& phase);
    void setLastGeneration(std::optional<LastGeneration> generation);
    void setCloudReviewModel(std::unique_ptr<PIIReviewModel> model);

signals:
    void phaseChanged();
    void contextLabelChanged();
    void modeChanged();
    void cloudReviewModelChanged();
    void lastGenerationChanged();
    void panelVisibleChanged();

private:
    // --- The session (VoiceSessionController.cpp) -----------------------------------------
    // The answer of the microphone check of the session `token`.
    void continueStart(quint64 token, bool granted);
    void transcriptArrived(quint64 token, const QString& text, std::exception_ptr failure);
    // The transcriber's recording ended because the input failed; it has dropped the audio.
    void recordingLost();
    void showError(const QString& message);
    void setMode(Mode mode);
    void setContextLabel(const QString& label);
    // The context of a command without one: the first text among the newest clips.
    void takeLatestCopyAsContext();

    // Streams the answer to `prompt` and publishes it as the preview (or an error) once it is
    // complete. The generation belongs to the current session: when a newer session has
    // started, or it was cancelled or replaced, by the time a piece or its end arrives, it
    // stops and publishes nothing.
    void startGeneration(const QString& prompt, bool reviewed,
                         std::shared_ptr<MaskingSession> session, bool enforceReply,
                         const QString& context, const QString& instruction);
    // Stops the running generation, if any: nothing it still delivers changes anything.
    // Closing the panel and cancelling the session call it.
    void cancelGeneration();
    // A new review of the unmasked `prompt` over `session` replaces the current one.
    void openCloudReview(std::shared_ptr<MaskingSession> session, const QString& prompt);
    // Clears the review; the model itself goes once control is back in the event loop (a view
    // or the review's own signal may still be using it).
    void dropCloudReview();

    Parts m_parts;
    VoiceTranscriber* m_transcriber = nullptr;

    VoicePhase m_phase;
    QString m_contextLabel;
    Mode m_mode = Mode::command;
    std::unique_ptr<PIIReviewModel> m_cloudReviewModel;
    std::optional<PendingGeneration> m_pendingGeneration;
    std::optional<LastGeneration> m_lastGeneration;
    std::optional<QString> m_contextText;
    std::optional<WindowSystem::WindowHandle> m_targetWindow;
    quint64 m_sessionToken = 0;
    // The running generation: its token; 0 when none runs. Cancelling makes its late pieces
    // and its end change nothing.
    quint64 m_generationToken = 0;
    quint64 m_generations = 0;

    // The session's key is held: a release that comes while the start still waits for the
    // microphone check ends the recording as soon as it has started.
    bool m_keyDown = false;
    // The transcriber's recording is the session's (not the bar's follow-up).
    bool m_sessionRecording = false;
    // The session's recording ended because the microphone went away.
    bool m_recordingLost = false;
    // The session's recording is being transcribed.
    bool m_transcriptionPending = false;
    // The answer of the running generation as it streams; none when none runs.
    QPointer<TextPieceStream> m_generationStream;
};
