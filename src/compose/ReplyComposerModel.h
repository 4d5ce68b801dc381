#pragma once

#include "AIDraftModel.h"

#include <Prompts.h>
#include <RecipientDetector.h>
#include <RecipientGuess.h>
#include <SalutationForms.h>
#include <TonePreset.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AIService;
class LanguageRecognizer;
class MaskingSession;
class RecipientValues;
class TextPieceStream;

// The card in which the user has the chosen language model write an answer to a message they
// received. Two phases: in the compose phase the user writes an instruction (citing snippets
// by "@" and the start of their title), picks one of six tones and confirms the recipient
// (salutation, first and last name), which the card prefills from the received text. The
// draft phase hands four closures to a draft card (see DraftClosures) and never returns to the
// compose form; the draft card (AIDraftModel) pastes or discards.
//
// Everything derived (whether a name is entered, the recipient, the greeting preview, the
// mentions) is computed from the state whenever it is read; the salutation forms are read anew
// from `forms` each time. The closures read the card's state when they are called, not when
// they were made. The card observes nothing of the AI service; it reads it when it needs it.
//
// Main thread only. The services are not owned and must outlive the card.
class ReplyComposerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString sourceText READ sourceText CONSTANT)
    Q_PROPERTY(QString instruction READ instruction WRITE setInstruction NOTIFY instructionChanged)
    // The tone's raw value ("friendly", ...), "" for none.
    Q_PROPERTY(QString tone READ toneRaw NOTIFY toneChanged)
    // The six tones' raw values, always in the same order.
    Q_PROPERTY(QStringList tones READ tones CONSTANT)
    // "compose" or "draft".
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    Q_PROPERTY(bool instructionFocused READ instructionFocused NOTIFY instructionFocusedChanged)
    // The recipient's gender, language and names (RecipientValues), owned by the card.
    Q_PROPERTY(QObject* recipient READ recipientObject CONSTANT)
    // The provider was the cloud when the card was made: the header's badge.
    Q_PROPERTY(bool isCloud READ isCloudAtOpen CONSTANT)
    Q_PROPERTY(bool hasRecipientName READ hasRecipientName NOTIFY recipientChanged)
    Q_PROPERTY(bool showsGenderWarning READ showsGenderWarning NOTIFY recipientChanged)
    // The greeting the reply will begin with, "" while none is shown.
    Q_PROPERTY(QString greetingPreview READ greetingPreviewText NOTIFY recipientChanged)
    Q_PROPERTY(bool canStartDraft READ canStartDraft NOTIFY recipientChanged)
    Q_PROPERTY(QStringList mentionSuggestions READ mentionSuggestions NOTIFY instructionChanged)
    Q_PROPERTY(int mentionedCount READ mentionedCount NOTIFY instructionChanged)
    // The draft card of the draft phase; null in the compose phase.
    Q_PROPERTY(QObject* draftCard READ draftCard NOTIFY phaseChanged)

public:
    enum class Phase { compose, draft };

    // The stored salutation forms, read whenever a greeting is built.
    using FormsSource = std::function<SalutationForms()>;

    // What the draft phase hands its draft card. Each reads the card's state when called.
    struct DraftClosures {
        // The reply prompt over the received text with the mentioned snippets.
        std::function<QString()> makePrompt;
        // The revision of a finished draft by a further instruction, with the same text and
        // snippets.
        std::function<QString(const QString& draft, const QString& refinement)> refinePrompt;
        // The greeting and sign-off repair of a finished (un-masked) draft.
        std::function<QString(const QString& draft)> finalizeDraft;
        // The request, with the chosen tone; refusals end the stream with their error.
        std::function<std::unique_ptr<TextPieceStream>(const QString& prompt, bool reviewed)>
            runStream;
    };

    // What the card uses of its surroundings.
    struct Services {
        AIService& aiService;
        // None: texts without a language cue get no language.
        const LanguageRecognizer* recognizer = nullptr;
        FormsSource forms;
        // What the draft phase's card uses.
        AIDraftModel::Services draft;
    };

    ReplyComposerModel(Services services, const QString& sourceText,
                       const QList<PromptSnippet>& snippets, QObject* parent = nullptr);
    ~ReplyComposerModel() override;

    const QString& sourceText() const { return m_sourceText; }
    const QList<PromptSnippet>& snippets() const { return m_snippets; }

    const QString& instruction() const { return m_instruction; }
    void setInstruction(const QString& instruction);

    std::optional<TonePreset> tone() const { return m_tone; }
    QString toneRaw() const;
    static QStringList tones();
    // The tone's title in the interface language; "" for an unknown raw value.
    Q_INVOKABLE static QString toneTitle(const QString& raw);
    // Selects the tone, or clears it when it is the one selected. Unknown raw values: nothing.
    Q_INVOKABLE void toggleTone(const QString& raw);
    void toggleTone(TonePreset tone);

    Phase phase() const { return m_phase; }
    QString phaseName() const;

    bool instructionFocused() const { return m_instructionFocused; }
    // The delayed focus of the shown form (the view calls it 80 ms after showing the form, unless
    // a click put the keyboard into another of its fields meanwhile).
    Q_INVOKABLE void focusInstruction();
    // The field's own focus changes, written back.
    Q_INVOKABLE void setInstructionFocused(bool focused);

    RecipientValues& recipient() const { return *m_recipient; }
    QObject* recipientObject() const;
    // The picker and field writes of the view; "" clears the gender.
    Q_INVOKABLE void chooseGender(const QString& raw);
    Q_INVOKABLE void setFirstName(const QString& name);
    Q_INVOKABLE void setLastName(const QString& name);

    bool isCloudAtOpen() const { return m_isCloudAtOpen; }

    // A first or last name other than blanks and tabs is entered.
    bool hasRecipientName() const;
    // None unless a name is entered: the names as typed (none when empty), the chosen gender
    // (none when none), no gender source, the language.
    std::optional<RecipientGuess> recipientGuess() const;
    // A name without a salutation: "Entwurf erstellen" waits for one.
    bool showsGenderWarning() const;
    // The greeting line the reply will begin with; none while the warning shows or no name is
    // entered.
    std::optional<QString> greetingPreview() const;
    QString greetingPreviewText() const { return greetingPreview().value_or(QString()); }
    bool canStartDraft() const { return !showsGenderWarning(); }

    // The form is shown: fills the recipient from the received text. See prefillRecipient.
    Q_INVOKABLE void appear();
    // Reads the received text for its writer. When the name it greets its reader with (the
    // user's own) is what the detector found, nothing changes. Otherwise both names and the
    // gender are set from the detector (empty, none when it found nothing), and the language
    // when it found one.
    void prefillRecipient();

    QStringList mentionSuggestions() const;
    QList<PromptSnippet> mentionedSnippets() const;
    int mentionedCount() const { return static_cast<int>(mentionedSnippets().size()); }
    // Replaces the mention being typed by "@", `title` and one blank.
    Q_INVOKABLE void completeMention(const QString& title);

    // The mentions over any instruction and snippet list.
    // At most four titles, in list order, that begin (in any case) with what follows the last
    // "@"; none without "@" or once a blank follows it.
    static QStringList mentionSuggestions(const QString& instruction,
                                          const QList<PromptSnippet>& snippets);
    // The instruction with what follows its last "@" replaced by the title and one blank;
    // unchanged without "@".
    static QString completedMention(const QString& instruction, const QString& title);
    // The snippets, in list order and each once, whose "@" and title occur anywhere in the
    // instruction, in any letter case.
    static QList<PromptSnippet> mentionedSnippets(const QString& instruction,
                                                  const QList<PromptSnippet>& snippets);

    // "Entwurf erstellen" and Return in the instruction: the draft phase, without further test
    // (Return starts it also while the button waits for a salutation). Once only. The draft
    // card ("Antwort-Entwurf") gets the four closures, whether the provider is the cloud now,
    // and, with cloud protection active now, a new empty masking session that masks amounts
    // when the service's setting says so; it collects the placeholders of every prompt of the
    // draft phase.
    Q_INVOKABLE void startDraft();
    // Null in the compose phase.
    AIDraftModel* draftModel() const { return m_draftCard.get(); }
    QObject* draftCard() const;
    // The draft phase's masking session; null without one.
    const std::shared_ptr<MaskingSession>& maskingSession() const { return m_maskingSession; }

    // The four closures of the draft phase, bound to this card (they do nothing and give empty
    // results, or a cancelled stream, once it is gone).
    DraftClosures draftClosures();
    // With cloud masking active: whether amounts are masked too (the service's setting at the
    // time of the call); none when nothing is masked.
    std::optional<bool> maskingForDraft() const;

    // The instruction field's placeholder, naming the dictation keys, in the interface language.
    Q_INVOKABLE static QString instructionPlaceholder();
    // The footer's line for `count` mentioned snippets, in the interface language.
    Q_INVOKABLE static QString mentionFooter(int count);

    // "Abbrechen" of the compose form.
    Q_INVOKABLE void cancel();

    // The closures' bodies, reading the state now.
    QString makePrompt() const;
    QString refinePrompt(const QString& draft, const QString& refinement) const;
    QString finalizeDraft(const QString& draft) const;
    std::unique_ptr<TextPieceStream> runStream(const QString& prompt, bool reviewed) const;

signals:
    void instructionChanged();
    void toneChanged();
    void phaseChanged();
    void instructionFocusedChanged();
    void recipientChanged();
    // The host pastes `text` (the draft card's paste).
    void paste(const QString& text);
    // The host closes the card.
    void cancelled();

private:
    Services m_services;
    AIService& m_aiService;
    RecipientDetector m_detector;
    QString m_sourceText;
    QList<PromptSnippet> m_snippets;
    bool m_isCloudAtOpen = false;

    QString m_instruction;
    std::optional<TonePreset> m_tone;
    Phase m_phase = Phase::compose;
    bool m_instructionFocused = false;
    RecipientValues* m_recipient = nullptr;
    std::shared_ptr<MaskingSession> m_maskingSession;
    std::unique_ptr<AIDraftModel> m_draftCard;
};
