/*
 * Takes an instruction to the language model and brings the answer, or one of the user's named
 * texts, to the preview or the paste. A request starts in generate() and goes out at once, or
 * waits as m_pendingGeneration until approveCloudReview() sends the masked prompt. New and revised
 * requests are recorded in m_lastGeneration, which regenerateVoiceDraft() and reviseVoiceDraft()
 * build on. The generating phase has to be set before startGeneration(), whose stream handlers
 * publish nothing in another phase. Pasting ends in insertText(), which closes the panel first.
 */
#include "VoiceSessionController.h"

#include "TitledResourceList.h"
#include "VoiceNamedText.h"

#include <AIError.h>
#include <AIService.h>
#include <AppEnvironment.h>
#include <AppLanguage.h>
#include <BoardStore.h>
#include <ClipItem.h>
#include <ClipStore.h>
#include <MaskingSession.h>
#include <PIIMatch.h>
#include <PIIReviewModel.h>
#include <PasteService.h>
#include <Prompts.h>
#include <RecipientDetector.h>
#include <ReplyPrompt.h>
#include <SettingsStore.h>
#include <TextPieceStream.h>

#include <QPointer>

// --- Asking the language model ------------------------------------------------------------------

void VoiceSessionController::generate(const QString& promptInstruction,
                                      const QString& shownInstruction, const QString& context,
                                      bool enforceReply) {
    // Named texts are looked up in the shown instruction, not in promptInstruction, which for a
    // reply holds the longer wording built by replyPrompt(). Each one found travels with the
    // prompt as a snippet.
    QList<PromptSnippet> snippets;
    for (const auto& [title, content] : resourcesMentioned(shownInstruction)) {
        snippets.append({title, content});
    }
    const QString prompt = Prompts::userPrompt(promptInstruction, context, snippets);

    AIService& ai = environment().aiService();
    if (ai.isCloudMaskingActive()) {
        // Nothing leaves the computer before the user approved the masked prompt. A generation
        // still streaming for an earlier request sees the phase move on and publishes nothing.
        openCloudReview(MaskingSession::forRequest(ai), prompt);
        // The review holds the prompt and the masking session; this record holds the rest that
        // approveCloudReview() needs to start. Until the approval m_lastGeneration still describes
        // the earlier request.
        m_pendingGeneration = PendingGeneration{shownInstruction, context, enforceReply};
        setPhase(VoicePhase::cloudReview());
        showVoicePanel();
        return;
    }
    setLastGeneration(LastGeneration{prompt, false, nullptr, shownInstruction, context,
                                     enforceReply});
    setPhase(VoicePhase::generating(shownInstruction));
    cancelGeneration();
    startGeneration(prompt, false, nullptr, enforceReply, context, shownInstruction);
}

void VoiceSessionController::openCloudReview(std::shared_ptr<MaskingSession> session,
                                             const QString& prompt) {
    auto review = std::make_unique<PIIReviewModel>(environment(), std::move(session), prompt);
    // Queued: approving and cancelling delete the review, which is still emitting here.
    const QPointer<PIIReviewModel> sender = review.get();
    connect(
        review.get(), &PIIReviewModel::sendRequested, this,
        [this, sender](const QString&) {
            // A queued click can arrive after its review was replaced or deleted. The pointer is
            // then null or differs from the current model, and the click must not approve a prompt
            // the user has not seen.
            if (sender && m_cloudReviewModel.get() == sender.data()) approveCloudReview();
        },
        Qt::QueuedConnection);
    connect(
        review.get(), &PIIReviewModel::cancelRequested, this,
        [this, sender] {
            if (sender && m_cloudReviewModel.get() == sender.data()) cancelVoiceSession();
        },
        Qt::QueuedConnection);
    dropCloudReview();
    setCloudReviewModel(std::move(review));
}

// release() takes the old review out of the unique_ptr, so setting the null model cannot delete it
// on the spot; deleteLater() leaves that to the event loop.
void VoiceSessionController::dropCloudReview() {
    if (!m_cloudReviewModel) {
        return;
    }
    // A view may still hold the old review until it sees the change; it goes after that.
    PIIReviewModel* old = m_cloudReviewModel.release();
    setCloudReviewModel(nullptr);
    old->deleteLater();
}

// Prompt, session and pending record are copied out before dropCloudReview() takes the review
// away. Clearing m_pendingGeneration makes a second queued approval stop at the guard.
void VoiceSessionController::approveCloudReview() {
    if (!m_cloudReviewModel || !m_pendingGeneration) {
        return;
    }
    // As the review leaves it: the user may have masked more there, or released an item.
    const QString prompt = m_cloudReviewModel->maskedPrompt();
    const std::shared_ptr<MaskingSession> session = m_cloudReviewModel->sharedSession();
    const PendingGeneration pending = *m_pendingGeneration;
    m_pendingGeneration.reset();
    dropCloudReview();

    // The session is stored with the prompt because the answer to a regeneration comes back masked
    // too and needs the same mappings to be unmasked.
    setLastGeneration(LastGeneration{prompt, true, session, pending.instruction, pending.context,
                                     pending.enforceReply});
    setPhase(VoicePhase::generating(pending.instruction));
    cancelGeneration();
    startGeneration(prompt, true, session, pending.enforceReply, pending.context,
                    pending.instruction);
}

// Repeats the stored request under a new token. m_lastGeneration is left untouched, so this can be
// done repeatedly, and an answer still streaming is cancelled before the new one starts.
void VoiceSessionController::regenerateVoiceDraft() {
    if (!m_lastGeneration) {
        return;
    }
    // Exactly what went out last, reviewed or not as it was: no second review.
    const LastGeneration last = *m_lastGeneration;
    setPhase(VoicePhase::generating(last.instruction));
    cancelGeneration();
    startGeneration(last.prompt, last.reviewed, last.session, last.enforceReply, last.context,
                    last.instruction);
}

// Builds a prompt from the draft, the follow-up and the last context, without snippets. It goes
// out by one of three ways: masked with the known session, through another review, or as it is
// when the last generation had no session. A blank follow-up or an empty draft changes nothing.
void VoiceSessionController::reviseVoiceDraft(const QString& followUp, const QString& draft) {
    const QString instruction = followUp.trimmed();
    if (instruction.isEmpty() || draft.isEmpty() || !m_lastGeneration) {
        return;
    }
    // The reply flag carries over, so a revised reply gets its greeting and signature fixed
    // again.
    const LastGeneration last = *m_lastGeneration;
    const QString prompt = Prompts::userPrompt(
        Prompts::draftRevisionInstruction(draft, instruction), last.context, {});

    if (last.session) {
        MaskingSession& session = *last.session;
        // Has to be read before mask(), which may add mappings. With 3 mappings before, 3 after
        // and no residuals, the masked prompt goes straight out; a fourth mapping or a residual
        // leads to the review.
        const qsizetype mappingsBefore = session.mappings().size();
        const QString masked = session.mask(prompt);
        if (session.mappings().size() == mappingsBefore && session.residuals(masked).isEmpty()) {
            // Only what the user approved before: it goes out without a second review.
            setLastGeneration(LastGeneration{masked, true, last.session, instruction,
                                             last.context, last.enforceReply});
            setPhase(VoicePhase::generating(instruction));
            cancelGeneration();
            startGeneration(masked, true, last.session, last.enforceReply, last.context,
                            instruction);
            return;
        }
        // New personal data (typed into the draft or the follow-up): reviewed again.
        openCloudReview(last.session, prompt);
        m_pendingGeneration = PendingGeneration{instruction, last.context, last.enforceReply};
        setPhase(VoicePhase::cloudReview());
        return;
    }

    setLastGeneration(
        LastGeneration{prompt, false, nullptr, instruction, last.context, last.enforceReply});
    setPhase(VoicePhase::generating(instruction));
    cancelGeneration();
    startGeneration(prompt, false, nullptr, last.enforceReply, last.context, instruction);
}

// Opens the stream and connects the handlers that collect, publish or report. The finished handler
// holds its own share of the session, so the mappings live until the answer is unmasked even if
// m_lastGeneration is replaced meanwhile.
void VoiceSessionController::startGeneration(const QString& prompt, bool reviewed,
                                             std::shared_ptr<MaskingSession> session,
                                             bool enforceReply, const QString& context,
                                             const QString& instruction) {
    // Comes before the token is set, because cancelling writes 0 to m_generationToken. After a
    // caller's own cancel it finds no stream and returns early.
    cancelGeneration();
    const quint64 token = ++m_generations;
    const quint64 sessionToken = m_sessionToken;
    m_generationToken = token;

    std::unique_ptr<TextPieceStream> opened =
        environment().aiService().stream(prompt, std::nullopt, reviewed, session.get());
    // A failing stream stands in for a missing one, so the message takes the same way through the
    // failed handler and the code below needs no null case.
    if (!opened) {
        opened = TextPieceStream::failing(
            AIError::providerUnavailable(localized(QStringLiteral("KI ist ausgeschaltet."))));
    }
    TextPieceStream* stream = opened.release();
    // As parent, the controller frees the stream if it is destroyed first; otherwise a
    // deleteLater() below or in cancelGeneration() does.
    stream->setParent(this);
    m_generationStream = stream;

    // Whether this generation may still publish: not cancelled or replaced, its session still
    // the current one, and the bar still waiting for it.
    const auto isCurrent = [this, token, sessionToken] {
        // The phase test matters when generate() opens a review without cancelling: token and
        // session still match, but the phase is the cloud review, so the next piece leads to
        // abandon().
        return m_generationToken == token && m_sessionToken == sessionToken &&
               m_phase.kind == VoicePhase::Kind::generating;
    };
    // Stops a generation that is no longer wanted; what it received is dropped.
    const auto abandon = [this, token, stream] {
        // With its own token still set, the stream is the one in m_generationStream and the normal
        // cancel clears both. Otherwise those members may belong to a newer generation, so just
        // this stream is stopped.
        if (m_generationToken == token) {
            cancelGeneration();
            return;
        }
        disconnect(stream, nullptr, this, nullptr);
        stream->cancel();
        stream->deleteLater();
    };
    // The stream has ended: it goes once it has finished emitting.
    const auto release = [this, stream] {
        // Unlike cancelGeneration() this does not call cancel(), as the stream is already done.
        // Clearing the members keeps a later cancel from touching it.
        disconnect(stream, nullptr, this, nullptr);
        stream->deleteLater();
        m_generationStream = nullptr;
        m_generationToken = 0;
    };

    // Shared by the piece and finished handlers, since each lambda would otherwise hold a copy of
    // its own.
    auto answer = std::make_shared<QString>();
    connect(stream, &TextPieceStream::piece, this,
            [isCurrent, abandon, answer](const QString& piece) {
                if (!isCurrent()) {
                    abandon();
                    return;
                }
                *answer += piece;
            });
    connect(stream, &TextPieceStream::finished, this,
            [this, isCurrent, abandon, release, answer, session, enforceReply, context,
             instruction] {
                if (!isCurrent()) {
                    abandon();
                    return;
                }
                release();
                // Unmasked once, as a whole: a masked item cut across two pieces is complete only
                // here. The greeting and signature fixes then work on the real names, as they
                // appear in the unmasked context.
                QString text = session ? session->unmask(*answer) : *answer;
                if (enforceReply) {
                    const SalutationForms forms = environment().settings().salutationForms();
                    const RecipientDetector detector(environment().languageRecognizer());
                    text = ReplyPrompt::fixGreetingLine(text, context, instruction, std::nullopt,
                                                        forms, detector);
                    text = ReplyPrompt::fixSignatureLine(text, context, instruction);
                }
                // Trimmed before the test, so an answer of nothing but spaces and line breaks
                // counts as no answer.
                text = text.trimmed();
                setPhase(text.isEmpty()
                             ? VoicePhase::error(localized(QStringLiteral("Keine Antwort erhalten.")))
                             : VoicePhase::preview(text, std::nullopt));
            });
    connect(stream, &TextPieceStream::failed, this,
            [this, isCurrent, abandon, release](const AIError& error) {
                if (!isCurrent()) {
                    abandon();
                    return;
                }
                release();
                // A cancelled stream is released like the others but leaves the phase as it is,
                // since a cancellation is not an error to show.
                if (error.kind() != AIError::Kind::cancelled) {
                    setPhase(VoicePhase::error(error.description()));
                }
            });
}

// Can be called at any time, also twice in a row. The handlers are disconnected before cancel(),
// so nothing the stream emits while stopping reaches the bar.
void VoiceSessionController::cancelGeneration() {
    m_generationToken = 0;
    if (!m_generationStream) {
        return;
    }
    TextPieceStream* stream = m_generationStream.data();
    m_generationStream = nullptr;
    disconnect(stream, nullptr, this, nullptr);
    stream->cancel();
    stream->deleteLater();
}

// --- Named texts ----------------------------------------------------------------------------

void VoiceSessionController::insertDraft(const std::optional<QString>& editedText) {
    if (m_phase.kind != VoicePhase::Kind::preview) {
        return;
    }
    // An edited text that is missing or empty falls back to the draft in the phase, so clearing
    // the editor does not paste an empty text.
    insertText(editedText && !editedText->isEmpty() ? *editedText : m_phase.text);
}

void VoiceSessionController::presentResult(const QString& content) {
    AppEnvironment& env = environment();
    // The recipient is passed as a callable, so the detection runs only if present() asks for it.
    // The content itself is left out of the sources, or its own names could be taken for the
    // recipient.
    const VoiceNamedText::Presentation presentation = VoiceNamedText::present(
        content, [&] { return env.detectRecipient(recipientSources(content)); },
        env.settings().salutationForms(), now(), env.clipboardPlainText());
    if (presentation.kind == VoiceNamedText::Presentation::Kind::paste) {
        insertText(presentation.text);
        return;
    }
    showVoicePanel();
    setPhase(VoicePhase::preview(presentation.text, content));
}

QStringList VoiceSessionController::recipientSources(const QString& leaveOut) const {
    return environment().recipientSources(leaveOut).texts;
}

QList<VoiceSessionController::TitledResource> VoiceSessionController::titledResources() const {
    AppEnvironment& env = environment();
    TitledResourceList::Sources sources;
    // The stores are passed as callables, so collect() chooses which boards to read and how many
    // clips; the unlocked boards and the active group are read once, here.
    sources.boards = [&env] { return env.boardStore().boards(); };
    sources.items = [&env](qint64 boardID) { return env.boardStore().items(boardID); };
    sources.namedClips = [&env](int limit) { return env.store().namedClips(limit); };
    sources.unlockedBoardIDs = env.unlockedBoardIDs();
    sources.activeContextGroupID = env.activeContextGroupID();
    return TitledResourceList::collect(sources);
}

QList<std::pair<QString, QString>>
VoiceSessionController::resourcesMentioned(const QString& instruction) const {
    return TitledResourceList::mentionedIn(titledResources(), instruction);
}

// --- The paste --------------------------------------------------------------------------------

void VoiceSessionController::insertText(const QString& text) {
    // The panel asks for the keyboard when it is shown, so it has to be gone before the paste goes
    // to m_targetWindow.
    closeVoicePanel();
    // A clip of its own that is never stored: the paste marks its clipboard write, so the
    // history does not take it in either.
    const ClipItem clip = ClipItem::fromText(text, now().toUTC());
    environment().pasteService().paste(clip, true, m_targetWindow);
}
