/*
 * Turns a received message, a typed instruction, an optional tone and the recipient's values into
 * a streamed reply draft. appear() fills the recipient from the message, the setters take the
 * user's edits, and startDraft() moves to the draft phase and builds the AIDraftModel card. The
 * card calls back through closures that hold the model weakly and read instruction, recipient and
 * tone when they run, not when the card is built. Card and model share one masking session, which
 * exists only while cloud masking is active at the start of the draft.
 */
#include "ReplyComposerModel.h"

#include "RecipientValues.h"

#include <LocalizedCount.h>
#include <AIError.h>
#include <AppLanguage.h>
#include <KeyNames.h>
#include <MaskingSession.h>
#include <AIService.h>
#include <MessageDetectors.h>
#include <ReplyPrompt.h>
#include <TextHelpers.h>
#include <TextPieceStream.h>

namespace {

// A blank or a line break: the mention being typed is finished.
bool endsMention(QStringView text) {
    // Walks whole code points, so a character stored as a surrogate pair is tested once and not as
    // two halves.
    for (const char32_t scalar : QStringView(text).toUcs4()) {
        if (TextHelpers::isSpaceOrTab(scalar) || TextHelpers::isLineBreak(scalar)) {
            return true;
        }
    }
    return false;
}

constexpr qsizetype kMaximumMentionSuggestions = 4;

}  // namespace

// The service and the detector are taken from m_services, because the parameter has already been
// moved from; m_services must therefore be declared before both in the class. m_isCloudAtOpen
// keeps the provider as it was at construction, while startDraft() asks again.
ReplyComposerModel::ReplyComposerModel(Services services, const QString& sourceText,
                                       const QList<PromptSnippet>& snippets, QObject* parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_aiService(m_services.aiService),
      m_detector(m_services.recognizer),
      m_sourceText(sourceText),
      m_snippets(snippets),
      m_isCloudAtOpen(m_aiService.provider() == AIProviderKind::cloud),
      m_recipient(new RecipientValues(this)) {
    connect(m_recipient, &RecipientValues::changed, this, &ReplyComposerModel::recipientChanged);
}

ReplyComposerModel::~ReplyComposerModel() {
    // The draft card's stream goes before the rest of the card it calls back into.
    m_draftCard.reset();
}

void ReplyComposerModel::setInstruction(const QString& instruction) {
    if (instruction == m_instruction) return;
    m_instruction = instruction;
    emit instructionChanged();
}

QString ReplyComposerModel::toneRaw() const {
    return m_tone ? TonePresets::rawValue(*m_tone) : QString();
}

QStringList ReplyComposerModel::tones() {
    QStringList raws;
    for (const TonePreset tone : kAllTonePresets) {
        raws.append(TonePresets::rawValue(tone));
    }
    return raws;
}

QString ReplyComposerModel::toneTitle(const QString& raw) {
    const std::optional<TonePreset> tone = TonePresets::fromRawValue(raw);
    return tone ? TonePresets::title(*tone) : QString();
}

void ReplyComposerModel::toggleTone(const QString& raw) {
    if (const std::optional<TonePreset> tone = TonePresets::fromRawValue(raw)) {
        toggleTone(*tone);
    }
}

// Choosing the active tone again clears it, and another tone replaces it. Every call changes the
// value, so the signal needs no equality check.
void ReplyComposerModel::toggleTone(TonePreset tone) {
    m_tone = m_tone == tone ? std::nullopt : std::optional<TonePreset>(tone);
    emit toneChanged();
}

QString ReplyComposerModel::phaseName() const {
    return m_phase == Phase::compose ? QStringLiteral("compose") : QStringLiteral("draft");
}

void ReplyComposerModel::focusInstruction() {
    setInstructionFocused(true);
}

void ReplyComposerModel::setInstructionFocused(bool focused) {
    if (focused == m_instructionFocused) return;
    m_instructionFocused = focused;
    emit instructionFocusedChanged();
}

QObject* ReplyComposerModel::recipientObject() const {
    return m_recipient;
}

void ReplyComposerModel::chooseGender(const QString& raw) {
    m_recipient->setGenderRaw(raw);
}

void ReplyComposerModel::setFirstName(const QString& name) {
    m_recipient->setFirstName(name);
}

void ReplyComposerModel::setLastName(const QString& name) {
    m_recipient->setLastName(name);
}

// Names made only of spaces and tabs count as absent. The guess, the gender warning and the
// greeting preview all depend on this test.
bool ReplyComposerModel::hasRecipientName() const {
    return !TextHelpers::trimmingSpacesAndTabs(m_recipient->firstName()).isEmpty() ||
           !TextHelpers::trimmingSpacesAndTabs(m_recipient->lastName()).isEmpty();
}

// Without a name nothing is passed on, not even a chosen gender or language. With only a last
// name, firstName stays unset rather than becoming an empty string.
std::optional<RecipientGuess> ReplyComposerModel::recipientGuess() const {
    if (!hasRecipientName()) {
        return std::nullopt;
    }
    RecipientGuess guess;
    if (!m_recipient->firstName().isEmpty()) guess.firstName = m_recipient->firstName();
    if (!m_recipient->lastName().isEmpty()) guess.lastName = m_recipient->lastName();
    guess.gender = m_recipient->gender();
    guess.genderSource = RecipientGuess::GenderSource::none;
    guess.language = m_recipient->language();
    return guess;
}

bool ReplyComposerModel::showsGenderWarning() const {
    return hasRecipientName() && !m_recipient->gender();
}

std::optional<QString> ReplyComposerModel::greetingPreview() const {
    if (showsGenderWarning()) {
        return std::nullopt;
    }
    const std::optional<RecipientGuess> guess = recipientGuess();
    if (!guess) {
        return std::nullopt;
    }
    return ReplyPrompt::greetingLine(m_sourceText, QString(), guess, m_services.forms(), m_detector);
}

void ReplyComposerModel::appear() {
    prefillRecipient();
}

// Runs in two steps: the language is taken whenever one was detected, and names and gender only
// when the person found is not the reader of the message.
void ReplyComposerModel::prefillRecipient() {
    const RecipientGuess guess = m_detector.detect({m_sourceText});
    // The message's language holds whoever the detector found: the reply is written in it.
    if (guess.language) {
        m_recipient->setLanguage(*guess.language);
    }
    // The name the message greets its reader with is the user's own: when that is what the
    // detector found, it found no writer.
    if (const std::optional<QString> greeted = MessageDetectors::nameFromGreeting(m_sourceText).greeted) {
        // Only the last word of the greeted name is compared. If the message greets "Anna Schmidt"
        // and the detector returned "Schmidt" as last name, the two match and the names and gender
        // stay as they were.
        const QStringList words = greeted->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty()) {
            const QString& last = words.back();
            if (guess.lastName == last || guess.firstName == last) {
                return;
            }
        }
    }
    // A part the detector did not find is written as empty, so the fields mirror this one guess
    // and keep nothing from before. Calling appear() again would also replace what the user typed.
    m_recipient->setFirstName(guess.firstName.value_or(QString()));
    m_recipient->setLastName(guess.lastName.value_or(QString()));
    m_recipient->setGender(guess.gender);
}

QStringList ReplyComposerModel::mentionSuggestions() const {
    return mentionSuggestions(m_instruction, m_snippets);
}

QList<PromptSnippet> ReplyComposerModel::mentionedSnippets() const {
    return mentionedSnippets(m_instruction, m_snippets);
}

void ReplyComposerModel::completeMention(const QString& title) {
    setInstruction(completedMention(m_instruction, title));
}

// Works on the text after the last "@". "Danke @An" gives the query "an" and offers titles that
// start with it in any case; a bare "@" gives an empty query and offers the first four snippets.
// The list order is kept.
QStringList ReplyComposerModel::mentionSuggestions(const QString& instruction,
                                                   const QList<PromptSnippet>& snippets) {
    const qsizetype at = instruction.lastIndexOf(QLatin1Char('@'));
    if (at < 0) {
        return {};
    }
    const QString query = TextHelpers::lowercased(instruction.mid(at + 1));
    if (endsMention(query)) {
        return {};
    }
    QStringList titles;
    for (const PromptSnippet& snippet : snippets) {
        if (query.isEmpty() || TextHelpers::lowercased(snippet.title).startsWith(query)) {
            titles.append(snippet.title);
            if (titles.size() == kMaximumMentionSuggestions) break;
        }
    }
    return titles;
}

// Replaces everything from the last "@" on: "Bitte @an" with the title "Anfahrt" becomes "Bitte
// @Anfahrt ". The closing blank makes endsMention() true, so the suggestions disappear after a
// choice.
QString ReplyComposerModel::completedMention(const QString& instruction, const QString& title) {
    const qsizetype at = instruction.lastIndexOf(QLatin1Char('@'));
    if (at < 0) {
        return instruction;
    }
    return instruction.left(at) + QLatin1Char('@') + title + QLatin1Char(' ');
}

// Looks for "@" plus each title in the lowercased instruction. The result follows the snippet
// list, not the order of the mentions, and a snippet mentioned twice is added once.
QList<PromptSnippet> ReplyComposerModel::mentionedSnippets(const QString& instruction,
                                                           const QList<PromptSnippet>& snippets) {
    if (!instruction.contains(QLatin1Char('@'))) {
        return {};
    }
    const QString lowered = TextHelpers::lowercased(instruction);
    QList<PromptSnippet> mentioned;
    for (const PromptSnippet& snippet : snippets) {
        if (lowered.contains(QLatin1Char('@') + TextHelpers::lowercased(snippet.title))) {
            mentioned.append(snippet);
        }
    }
    return mentioned;
}

void ReplyComposerModel::startDraft() {
    // A second call must not replace the card, whose stream may still be running.
    if (m_phase == Phase::draft) {
        return;
    }
    m_phase = Phase::draft;
    const DraftClosures closures = draftClosures();
    // Tests whether a value is present, not whether it is true: an optional holding false still
    // creates a session, one that is told not to mask amounts. The session has to exist before the
    // inputs below copy its pointer.
    if (const std::optional<bool> maskAmounts = maskingForDraft()) {
        m_maskingSession = std::make_shared<MaskingSession>(*maskAmounts);
    }
    const QPointer<ReplyComposerModel> self(this);
    AIDraftModel::Inputs inputs;
    inputs.title = localized(QStringLiteral("Antwort-Entwurf"));
    inputs.makePrompt = closures.makePrompt;
    inputs.isCloud = m_aiService.provider() == AIProviderKind::cloud;
    inputs.makeRefinePrompt = closures.refinePrompt;
    inputs.finalize = closures.finalizeDraft;
    inputs.run = closures.runStream;
    inputs.maskingSession = m_maskingSession;
    inputs.onPaste = [self](const QString& text) {
        if (self) emit self->paste(text);
    };
    inputs.onCancel = [self] {
        if (self) emit self->cancelled();
    };
    m_draftCard = std::make_unique<AIDraftModel>(std::move(inputs), m_services.draft);
    // Emitted last, so a listener that reads draftCard() on this signal already finds the card.
    emit phaseChanged();
}

QObject* ReplyComposerModel::draftCard() const {
    return m_draftCard.get();
}

// Each closure checks the weak pointer and has a fallback for a model that is gone: an empty
// prompt, the draft unchanged, or a stream that fails as cancelled.
ReplyComposerModel::DraftClosures ReplyComposerModel::draftClosures() {
    const QPointer<ReplyComposerModel> self(this);
    DraftClosures closures;
    closures.makePrompt = [self] { return self ? self->makePrompt() : QString(); };
    closures.refinePrompt = [self](const QString& draft, const QString& refinement) {
        return self ? self->refinePrompt(draft, refinement) : QString();
    };
    closures.finalizeDraft = [self](const QString& draft) {
        return self ? self->finalizeDraft(draft) : draft;
    };
    closures.runStream = [self](const QString& prompt, bool reviewed) {
        if (!self) {
            return TextPieceStream::failing(AIError::cancelled());
        }
        return self->runStream(prompt, reviewed);
    };
    return closures;
}

// No value means no masking at all; a value means masking is active and says whether amounts are
// included.
std::optional<bool> ReplyComposerModel::maskingForDraft() const {
    if (!m_aiService.isCloudMaskingActive()) {
        return std::nullopt;
    }
    return m_aiService.maskAmountsEnabled();
}

QString ReplyComposerModel::instructionPlaceholder() {
    // Dictation is held Shift and Super on this desktop.
    return localized(QStringLiteral("Anweisung … (@ erwähnt Snippets, Diktat via %1)"))
        .arg(KeyNames::modifiers(Qt::ShiftModifier | Qt::MetaModifier));
}

QString ReplyComposerModel::mentionFooter(int count) {
    return localizedCount(QStringLiteral("%1 Snippet(s) werden mitgegeben"), count).arg(count);
}

void ReplyComposerModel::cancel() {
    emit cancelled();
}

// The source text goes in twice: replyPrompt() uses it to build the instruction, and userPrompt()
// takes it as the text to work on.
QString ReplyComposerModel::makePrompt() const {
    const QString reply =
        ReplyPrompt::replyPrompt(m_instruction, m_sourceText, recipientGuess(), m_services.forms(), m_detector);
    return Prompts::userPrompt(reply, m_sourceText, mentionedSnippets());
}

// Carries the current draft and the wish for change together with the source and the mentioned
// snippets. Recipient and salutation forms are not part of it; finalizeDraft() is where they are
// applied to a draft.
QString ReplyComposerModel::refinePrompt(const QString& draft, const QString& refinement) const {
    return Prompts::userPrompt(Prompts::draftRevisionInstruction(draft, refinement), m_sourceText,
                               mentionedSnippets());
}

// The signature pass works on the result of the greeting pass, so both corrections end up in the
// returned text.
QString ReplyComposerModel::finalizeDraft(const QString& draft) const {
    const SalutationForms forms = m_services.forms();
    const QString fixed = ReplyPrompt::fixGreetingLine(draft, m_sourceText, m_instruction,
                                                       recipientGuess(), forms, m_detector);
    return ReplyPrompt::fixSignatureLine(fixed, m_sourceText, m_instruction);
}

// The tone is read on each run, so a change applies to the next stream. The session is passed as a
// raw pointer, null without masking; the model keeps it alive, and its destructor drops the card
// before its other members go.
std::unique_ptr<TextPieceStream> ReplyComposerModel::runStream(const QString& prompt,
                                                               bool reviewed) const {
    return m_aiService.stream(prompt, m_tone, reviewed, m_maskingSession.get());
}
