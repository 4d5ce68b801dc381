#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class AppEnvironment;
class MaskingReviewGuard;
class MaskingSession;
struct PIIMatch;

// The review of a masked cloud prompt before it leaves the computer: the prompt exactly as it
// will be sent, the masked items as chips (each can be released to go out in clear), a count
// of what the detectors still find in the masked text, and the instruction part of the prompt.
// The user can mask a further passage by selecting it.
//
// A card that sends a cloud request while masking is on creates the model with its session and
// the unmasked prompt, shows the QML component kViewComponent for it and connects to the two
// outcomes: `sendRequested` (send the given masked prompt, marked as reviewed) and
// `cancelRequested` (close the card, nothing is sent). The model sends and closes nothing
// itself. The session is shared: the card keeps it to unmask the answer, and what the user
// changes here (an added term, a released item) is seen there.
//
// While a view of the model is on screen (appear() to disappear(), or to the model's end) the
// clipboard is not captured: copies made meanwhile, also from the sheet itself, never enter the
// history. Several sheets hold the pause together; capture resumes when the last one goes.
//
// Main thread only. The environment is not owned and must outlive the model.
class PIIReviewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString originalPrompt READ originalPrompt CONSTANT)
    Q_PROPERTY(QString maskedPrompt READ maskedPrompt NOTIFY reviewChanged)
    Q_PROPERTY(QString instructionPart READ instructionPart NOTIFY reviewChanged)
    Q_PROPERTY(QString textPart READ textPart NOTIFY reviewChanged)
    Q_PROPERTY(QStringList placeholders READ placeholders NOTIFY reviewChanged)
    Q_PROPERTY(int mappingCount READ mappingCount NOTIFY reviewChanged)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY reviewChanged)
    Q_PROPERTY(int residualCount READ residualCount NOTIFY reviewChanged)
    Q_PROPERTY(QVariantList residualItems READ residualItems NOTIFY reviewChanged)
    Q_PROPERTY(QString maskNotice READ maskNotice NOTIFY reviewChanged)
    Q_PROPERTY(int instructionMaskCount READ instructionMaskCount NOTIFY reviewChanged)
    Q_PROPERTY(bool showsInstruction READ showsInstruction WRITE setShowsInstruction NOTIFY
                   showsInstructionChanged)
    Q_PROPERTY(bool onScreen READ onScreen NOTIFY onScreenChanged)

public:
    // The QML type that shows the model (panel's QML module): properties `model`, `icons`,
    // `texts`.
    static inline const QString kViewComponent = QStringLiteral("PIIReviewView");
    // Between a prompt's instruction and its text; split at its first occurrence.
    static inline const QString kPromptSeparator = QStringLiteral("\n\n---\n");

    // One highlighted stretch of a text, in UTF-16 units.
    struct Span {
        int start = 0;
        int length = 0;
        bool operator==(const Span&) const = default;
    };

    // Masks the prompt at once (which may hand out placeholders) and looks for residuals.
    PIIReviewModel(AppEnvironment& environment, std::shared_ptr<MaskingSession> session,
                   const QString& originalPrompt, QObject* parent = nullptr);
    ~PIIReviewModel() override;

    MaskingSession& session() const { return *m_session; }
    const std::shared_ptr<MaskingSession>& sharedSession() const { return m_session; }
    const QString& originalPrompt() const { return m_originalPrompt; }
    // The prompt as it will be sent.
    const QString& maskedPrompt() const { return m_maskedPrompt; }
    // What the detectors still find in the masked prompt that the user did not release, then
    // what may be personal there but cannot be told for sure (a place after "aufgewachsen in",
    // a short number after "Konto"), each once.
    const QList<PIIMatch>& residuals() const;
    // How many items the detectors still find in the masked prompt that the user did not
    // release.
    int residualCount() const;

    // One map per residual, in order: original, symbol (of its category). The sheet names them
    // under its warning, each masked with one click.
    QVariantList residualItems() const;
    // Why the last "Auswahl maskieren" masked nothing (German key of the text table), empty
    // otherwise.
    const QString& maskNotice() const { return m_maskNotice; }
    static inline const QString kNothingMaskedNotice =
        QStringLiteral("Nichts maskiert – die Auswahl ist schon maskiert.");

    // The masked prompt before and after its first separator; without one the instruction is
    // empty and the text is the whole prompt. The instruction part begins with the user's saved
    // instructions (one a line), masked as the system prompt will carry them.
    QString instructionPart() const;
    QString textPart() const;
    // The placeholders of all mappings, in mapping order.
    QStringList placeholders() const;
    int mappingCount() const;
    // One map per mapping, in mapping order: placeholder, original, symbol (of its category).
    QVariantList chips() const { return chipsFor(*m_session); }
    static QVariantList chipsFor(const MaskingSession& session);
    // Occurrences of all placeholders in the instruction part.
    int instructionMaskCount() const;

    bool showsInstruction() const { return m_showsInstruction; }
    void setShowsInstruction(bool shown);
    bool onScreen() const { return m_onScreen; }

    // The stretches of `text` to highlight: for each placeholder in order, every occurrence,
    // each search going on from the end of the one before. Sorted by start.
    static QList<Span> placeholderSpans(const QString& text, const QStringList& placeholders);
    // The number of occurrences of all placeholders in `text`, counted the same way.
    static int placeholderCount(const QString& text, const QStringList& placeholders);

    // Masks the unmasked prompt again and looks for residuals again.
    Q_INVOKABLE void recompute();
    // A term the user wants masked as well (trimmed; blank does nothing): masked everywhere in
    // the prompt under the next [EXTRA_n].
    Q_INVOKABLE void addCustomTerm(const QString& text);
    // "Auswahl maskieren" with the view's selected text: nothing for an empty or blank one.
    // Where the selection holds placeholders (whole or cut at its ends), each stretch in clear
    // between them is masked, trimmed of blanks and punctuation; when none is left, nothing is
    // masked and maskNotice() says so.
    Q_INVOKABLE void maskSelection(const QString& selectedText);
    // One click on a residual: it is masked under its own category, wherever it stands.
    Q_INVOKABLE void maskResidual(const QString& original);
    // The cross of a chip: the item goes out in clear and is not reported as residual.
    Q_INVOKABLE void release(const QString& placeholder);

    // A view of the model came on screen / went: the capture pause is held in between. The
    // instruction section opens on appearing when the instruction holds a placeholder.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();

    // "Geprüft senden" and "Abbrechen".
    Q_INVOKABLE void send();
    Q_INVOKABLE void cancel();

signals:
    // Everything derived from the session changed (masked prompt, chips, residuals, counts).
    void reviewChanged();
    void showsInstructionChanged();
    void onScreenChanged();
    // The user reviewed the prompt: send `maskedPrompt` (the model's at this moment), marked
    // as reviewed.
    void sendRequested(const QString& maskedPrompt);
    // The user cancelled: nothing is sent.
    void cancelRequested();
    // The model is going (QML sees no `destroyed`): views let go of it.
    void aboutToBeDestroyed();

private:
    // Masks the prompt, then the saved instructions, with the session; finds the residuals of
    // both.
    void maskPromptAndInstructions();

    AppEnvironment& m_env;
    std::shared_ptr<MaskingSession> m_session;
    QString m_originalPrompt;
    QString m_maskedPrompt;
    // Derived from the session: the residuals.
    struct Findings;
    std::unique_ptr<Findings> m_findings;
    QString m_maskNotice;
    bool m_showsInstruction = false;
    bool m_onScreen = false;
    // Held while a view is on screen.
    std::unique_ptr<MaskingReviewGuard> m_guard;
};
