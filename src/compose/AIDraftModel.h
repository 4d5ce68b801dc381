#pragma once

#include <AIError.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppEnvironment;
class Clipboard;
class MaskingSession;
class PIIReviewModel;
class Scheduler;
class TextPieceStream;

// The card in which a streamed language-model answer is shown, refined and handed back. The host
// gives it closures that build prompts and open the request; the card asks for the first prompt
// when it is shown, shows the answer piece by piece, lets the user edit it, refine it by a short
// instruction, generate it again, copy it or paste it. With a masking session nothing is sent
// before the user approved the masked prompt in the review; the answer's placeholders are put
// back as it arrives.
//
// While an answer arrives its pieces are gathered and shown once a frame (kFrameInterval), at
// most kMaxCharactersPerFrame of them a frame, and
// showing costs time in proportion to what is new: the answer up to its last "[" near the end
// is settled, un-masked once and appended to the shown text; only that short tail, which a later
// piece may still turn into a placeholder, is derived anew each frame (a placeholder still
// being written is cut, then the session un-masks the rest), so a placeholder split over two
// pieces never shows half. A placeholder that a model pads with more than kUnresolvedTail
// characters of white space is put back only in the finished text, which is un-masked in full
// and finalised. textExtended tells a view what changed, so it appends instead of laying out
// the whole draft again.
//
// Main thread only. The clipboard and the scheduler are not owned and must outlive the card.
class AIDraftModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool isCloud READ isCloud CONSTANT)
    Q_PROPERTY(bool isMasked READ isMasked CONSTANT)
    Q_PROPERTY(bool canRefine READ canRefine CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY isStreamingChanged)
    Q_PROPERTY(QString errorText READ errorTextValue NOTIFY errorTextChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorTextChanged)
    Q_PROPERTY(QString refinement READ refinement WRITE setRefinement NOTIFY refinementChanged)
    Q_PROPERTY(bool refinementFocused READ refinementFocused WRITE setRefinementFocused
                   NOTIFY refinementFocusedChanged)
    Q_PROPERTY(QObject* reviewModel READ reviewObject NOTIFY reviewModelChanged)
    Q_PROPERTY(bool isReviewing READ isReviewing NOTIFY reviewModelChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY isStreamingChanged)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY isStreamingChanged)
    Q_PROPERTY(bool canRegenerate READ canRegenerate NOTIFY actionsChanged)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY actionsChanged)
    Q_PROPERTY(bool canPaste READ canPaste NOTIFY actionsChanged)
    Q_PROPERTY(bool canSendRefinement READ canSendRefinement NOTIFY refinementChanged)

public:
    // Pieces that arrive within one frame are shown together.
    static constexpr std::chrono::milliseconds kFrameInterval{16};
    // The end of an answer, from its last "[", that is shown but not yet settled at most.
    static constexpr qsizetype kUnresolvedTail = 64;
    // Characters of the answer a frame adds at most. The text view's cost of a frame grows
    // with what it adds, so a fast answer is shown over several frames rather than in one that
    // holds the thread. An answer whose end comes while more than this waits to be shown ends
    // (isStreaming turns false) only once the frames have shown it all.
    static constexpr qsizetype kMaxCharactersPerFrame = 4096;

    using Run = std::function<std::unique_ptr<TextPieceStream>(const QString& prompt,
                                                               bool reviewed)>;
    // Makes the review of the unmasked `prompt` over `session` (the review masks it itself).
    using MakeReview = std::function<std::shared_ptr<PIIReviewModel>(
        const std::shared_ptr<MaskingSession>& session, const QString& prompt)>;

    // Set by the host when it creates the card; fixed for the card's life.
    struct Inputs {
        QString title;
        std::function<QString()> makePrompt;
        // The chosen provider is a cloud service: the badge, the provider symbol, the status.
        bool isCloud = false;
        // The prompt of a refinement from the current draft and the instruction; none: the
        // card offers no refinement.
        std::function<QString(const QString& draft, const QString& instruction)> makeRefinePrompt;
        // Post-processing of the finished, un-masked text; none leaves it as it is.
        std::function<QString(const QString&)> finalize;
        // Opens the request. `reviewed`: the prompt passed the review, or was masked with
        // nothing new to review.
        Run run;
        // Present when personal data is masked: the review step and the un-masking.
        std::shared_ptr<MaskingSession> maskingSession;
        std::function<void(const QString&)> onPaste;
        std::function<void()> onCancel;
    };

    // What the card uses of its surroundings.
    struct Services {
        Clipboard& clipboard;
        Scheduler& scheduler;
        // Needed only with a masking session.
        MakeReview makeReview;
    };

    AIDraftModel(Inputs inputs, Services services, QObject* parent = nullptr);
    // The program's review (PIIReviewModel) over `environment`, which must outlive the card.
    static MakeReview reviewIn(AppEnvironment& environment);
    ~AIDraftModel() override;

    const QString& title() const { return m_inputs.title; }
    bool isCloud() const { return m_inputs.isCloud; }
    bool isMasked() const { return m_inputs.maskingSession != nullptr; }
    bool canRefine() const { return bool(m_inputs.makeRefinePrompt); }

    const QString& text() const { return m_text; }
    // The user's edit of the finished draft.
    void setText(const QString& text);
    bool isStreaming() const { return m_isStreaming; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    QString errorTextValue() const { return m_errorText.value_or(QString()); }
    bool hasError() const { return m_errorText.has_value(); }
    const QString& refinement() const { return m_refinement; }
    void setRefinement(const QString& refinement);
    bool refinementFocused() const { return m_refinementFocused; }
    void setRefinementFocused(bool focused);
    PIIReviewModel* reviewModel() const { return m_reviewModel.get(); }
    QObject* reviewObject() const;
    bool isReviewing() const { return m_reviewModel != nullptr; }
    const std::optional<QString>& lastPrompt() const { return m_lastPrompt; }
    bool lastReviewed() const { return m_lastReviewed; }

    // The status line while streaming, in the interface language.
    QString statusText() const;
    // The action row's caption: how to stop while streaming, else that the draft is editable.
    QString caption() const;
    // "Abbrechen" while streaming, else "Verwerfen".
    QString cancelLabel() const;
    bool canRegenerate() const;
    bool canCopy() const;
    bool canPaste() const;
    // The refinement's send button: enabled for any non-empty refinement, blanks included.
    bool canSendRefinement() const { return !m_refinement.isEmpty(); }

    // The card is shown: asks for the first prompt and starts it, or opens the review first.
    Q_INVOKABLE void begin();
    // Starts, or restarts, a stream of `prompt`; cancels the running one first.
    void startStream(const QString& prompt, bool reviewed);
    // Sends the refinement field's instruction (Return or the send button).
    Q_INVOKABLE void submitRefinement();
    // The review's send action: the prompt as the review leaves it, reviewed.
    Q_INVOKABLE void sendReviewed();
    // "Neu": the last prompt again with its own reviewed flag, without a new review.
    Q_INVOKABLE void regenerate();
    // "Abbrechen"/"Verwerfen": stops the stream and closes the card through the host.
    Q_INVOKABLE void discard();
    // "Kopieren": the text as plain text, without the program's marker.
    Q_INVOKABLE void copyDraft();
    // "Einfügen": the text, with the user's edits, to the host.
    Q_INVOKABLE void pasteDraft();
    // The card disappears: the running stream stops.
    Q_INVOKABLE void cancelStream();

    // `answer` without a trailing placeholder that is still being written ("[PERS", "[A]"); a
    // complete one ("[NAME_1]", "[AB]") stays.
    static QString hidePartialPlaceholder(const QString& answer);
    // The text shown for the whole answer so far while it streams.
    QString shownText(const QString& answer) const;

    // Every symbol name the card's view may show.
    static QStringList symbolNames();

signals:
    // The shown text is now its first `keep` characters, unchanged, followed by `added`; sent
    // while an answer arrives, right before textChanged. A view that keeps its own copy edits
    // it so and ignores that textChanged; any other textChanged replaces the text.
    void textExtended(int keep, const QString& added);
    void textChanged();
    void isStreamingChanged();
    void errorTextChanged();
    void refinementChanged();
    void refinementFocusedChanged();
    void reviewModelChanged();
    void statusTextChanged();
    void actionsChanged();

private:
    void setStreaming(bool streaming);
    void setErrorText(std::optional<QString> errorText);
    void setReviewModel(std::shared_ptr<PIIReviewModel> review);
    std::shared_ptr<PIIReviewModel> makeReview(const QString& prompt) const;
    void sendReviewedPrompt(const PIIReviewModel& review);
    // The end of the current stream, normal or with `error`.
    void finishStream(const std::optional<AIError>& error);
    // Shows what arrived since the last frame, kMaxCharactersPerFrame of it at most.
    void showArrived();
    void scheduleFrame();
    // The stream ended with `error` (or none): finishes once all that arrived is shown.
    void endArrived(const std::optional<AIError>& error);
    void finishWhenShown();
    // Tells that the shown text changed, and what depends on its being empty.
    void announceText(bool wasEmpty);
    void cancelFrame();

    Inputs m_inputs;
    Services m_services;
    QString m_text;
    bool m_isStreaming = true;
    std::optional<QString> m_errorText;
    std::unique_ptr<TextPieceStream> m_stream;
    QString m_answer;
    // How much of m_answer is settled, and its length once shown (the start of m_text).
    qsizetype m_settledAnswer = 0;
    qsizetype m_settledShown = 0;
    // How much of m_answer the last frame took in.
    qsizetype m_shownAnswer = 0;
    // The stream's end (its error, if any) while frames still show what came before it.
    std::optional<std::optional<AIError>> m_pendingEnd;
    quint64 m_frameTask = 0;
    QString m_refinement;
    std::shared_ptr<PIIReviewModel> m_reviewModel;
    std::optional<QString> m_lastPrompt;
    bool m_lastReviewed = false;
    bool m_refinementFocused = false;
    quint64 m_focusTask = 0;
};
