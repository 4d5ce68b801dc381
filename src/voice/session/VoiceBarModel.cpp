/*
 * Keeps the state shown by the voice bar and passes the user's actions on to the session
 * controller. The controller's phase is copied into the model, and title, icon, provider text and
 * panel height are derived from that copy. Entering the preview loads a draft; if it comes from a
 * template with recipient fields, the recipient is guessed and the draft rendered again whenever
 * those values change, until the user edits it. The transcriber serves spoken follow-up
 * instructions. After detach() the bar no longer follows or drives the session.
 */
#include "VoiceBarModel.h"

#include "VoiceSessionController.h"

#include <AIService.h>
#include <AppEnvironment.h>
#include <AppLanguage.h>
#include <Clipboard.h>
#include <ColorSchemeSource.h>
#include <PIIReviewModel.h>
#include <RecipientFieldsView.h>
#include <RecipientSources.h>
#include <RecipientValues.h>
#include <SettingsStore.h>
#include <TemplateFields.h>
#include <TextHelpers.h>
#include <VoiceTranscriber.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using Kind = VoicePhase::Kind;

// Symbols of the bar, named where the icon table's check finds them.
QString phaseSymbol(Kind kind) {
    // Recording, transcribing and generating have no symbol because iconKind() shows an equalizer
    // or a spinner for them; they give an empty string.
    switch (kind) {
    case Kind::preview:
        return QStringLiteral("sparkles");
    case Kind::cloudReview:
        return QStringLiteral("shield.lefthalf.filled");
    case Kind::error:
        return QStringLiteral("exclamationmark.triangle.fill");
    case Kind::recording:
    case Kind::transcribing:
    case Kind::generating:
        break;
    }
    return {};
}

QString recordingMicrophoneSymbol(bool recording) {
    return recording ? QStringLiteral("stop.circle.fill") : QStringLiteral("mic.circle");
}

const QString& followUpSymbol() {
    static const QString symbol = QStringLiteral("bubble.left.and.text.bubble.right");
    return symbol;
}

}  // namespace

// Only the controller is required; a missing environment or transcriber is taken from it. The
// phase is copied without loading a draft, so a bar built during a preview relies on appear() for
// that.
VoiceBarModel::VoiceBarModel(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)) {
    if (m_parts.controller == nullptr) {
        throw std::invalid_argument("VoiceBarModel needs a controller");
    }
    m_controller = m_parts.controller;
    if (m_parts.environment == nullptr) {
        m_parts.environment = &m_parts.controller->environment();
    }
    m_transcriber = m_parts.transcriber != nullptr ? m_parts.transcriber
                                                   : &m_parts.controller->transcriber();
    m_phase = m_controller->phase();

    m_recipient = new RecipientValues(this);
    // The block gets a function instead of a copy of the forms, so it reads the current settings
    // at each call.
    SettingsStore* settings = &m_parts.environment->settings();
    m_recipientFields = new RecipientFieldsView(
        m_parts.environment->aiService(), [settings] { return settings->salutationForms(); },
        *m_recipient, this);
    // While fillRecipientFromSources() sets several values in a row, the flag holds back a
    // rendering for each one; that method renders once at the end.
    connect(m_recipient, &RecipientValues::changed, this, [this] {
        if (!m_fillingRecipient) {
            rerenderTemplateDraft();
        }
    });

    VoiceSessionController* controller = m_controller.data();
    connect(controller, &VoiceSessionController::phaseChanged, this,
            &VoiceBarModel::handlePhaseChange);
    connect(controller, &VoiceSessionController::contextLabelChanged, this,
            &VoiceBarModel::contextLabelChanged);
    // The mode decides the wording of title() and subtitle() while recording, so a change of mode
    // is a change of texts.
    connect(controller, &VoiceSessionController::modeChanged, this, &VoiceBarModel::textsChanged);
    connect(controller, &VoiceSessionController::lastGenerationChanged, this,
            &VoiceBarModel::lastGenerationChanged);
    connect(controller, &VoiceSessionController::cloudReviewModelChanged, this,
            &VoiceBarModel::watchReviewModel);
    connect(m_transcriber, &VoiceTranscriber::levelChanged, this, &VoiceBarModel::levelChanged);
    // A follow-up whose microphone went away is dropped like a failed one: the button is idle.
    connect(m_transcriber, &VoiceTranscriber::recordingLost, this,
            [this] { setRecordingFollowUp(false); });
    connect(&m_parts.environment->aiService(), &AIService::providerChanged, this,
            &VoiceBarModel::providerChanged);
    // The texts are looked up in the current language each time they are read. Announcing them as
    // changed makes their readers fetch them again; the follow-up signal is there for the
    // microphone's tool tip.
    connect(m_parts.environment, &AppEnvironment::appLanguageChanged, this, [this] {
        emit textsChanged();
        emit providerChanged();
        emit followUpRecordingChanged();
        m_recipientFields->languageDidChange();
    });
    if (m_parts.colorScheme != nullptr) {
        connect(m_parts.colorScheme, &ColorSchemeSource::schemeChanged, this,
                &VoiceBarModel::colorSchemeChanged);
    }
    watchReviewModel();
}

// detach() comes first, while the members it uses are intact. Both the block and the values are
// children of this object, and leaving them to the QObject destructor would not ensure that the
// block is deleted before the values.
VoiceBarModel::~VoiceBarModel() {
    detach();
    // The block refers to the values; it goes first.
    delete m_recipientFields;
    m_recipientFields = nullptr;
}

// --- Pure rules -----------------------------------------------------------------------------

int VoiceBarModel::countedLines(const QString& text) {
    // Estimates the lines after wrapping: each piece between line breaks takes its character count
    // divided by kCharactersPerLine, rounded up, and at least one line. If the limit were 10, a
    // piece of 11 characters would give (11 + 9) / 10 = 2, and an empty piece 1. An empty text
    // therefore counts as one line.
    int lines = 0;
    for (const QString& piece : text.split(QLatin1Char('\n'))) {
        const qsizetype characters = TextHelpers::characterCount(piece);
        lines += std::max<int>(1, int((characters + kCharactersPerLine - 1) / kCharactersPerLine));
    }
    return lines;
}

double VoiceBarModel::editorHeightFor(const QString& text, std::optional<double> screenHeight) {
    const double wanted =
        std::max(countedLines(text) * kLineHeight + kEditorPadding, kMinimumEditorHeight);
    // On a screen 1000 high the ceiling is 1000 * 0.75 - 180 = 570; a longer text does not make
    // the editor grow beyond that.
    const double ceiling = screenHeight ? *screenHeight * 0.75 - 180 : kCeilingWithoutScreen;
    // The ceiling wins, also below the minimum.
    return std::min(wanted, ceiling);
}

double VoiceBarModel::previewHeightFor(double editorHeight, bool recipientFields,
                                       bool lastGeneration) {
    // The extra height for recipient fields replaces the normal extra and is not added to it. The
    // follow-up part comes on top of either.
    return editorHeight + (recipientFields ? kPreviewRecipientExtra : kPreviewExtra) +
           (lastGeneration ? kFollowUpExtra : 0);
}

bool VoiceBarModel::needsRecipientFields(const QString& templateText) {
    // A text without "{{" is turned away before the costlier pattern searches. Placeholders alone
    // are not enough: there must be a gender switch or a recipient field, otherwise the block
    // would have nothing to fill.
    if (!templateText.contains(QStringLiteral("{{"))) {
        return false;
    }
    return TemplateFields::genderSwitchPattern().match(templateText).hasMatch() ||
           !TemplateFields::recipientTemplateFieldNames(templateText).isEmpty();
}

QString VoiceBarModel::generatingTitle(const QString& instruction) {
    // The title has one line: an instruction of several (a preset's, or a preset's with the
    // words said after its name) shows its lines side by side, not only the first.
    const QString line = instruction.simplified();
    // The cut is counted in characters as TextHelpers sees them, not in UTF-16 units. The ellipsis
    // is added to the kTitleCharacters kept, so a shortened title is one character longer than the
    // limit.
    const QString shown = TextHelpers::hasMoreCharactersThan(line, kTitleCharacters)
                              ? TextHelpers::prefixCharacters(line, kTitleCharacters) +
                                    QStringLiteral("…")
                              : line;
    return localized(QStringLiteral("„%1“")).arg(shown);
}

double VoiceBarModel::equalizerBarHeight(double level, int index) {
    // An index without a weight gives 0, which differs from a silent bar: that one still has
    // kBarRestHeight.
    if (index < 0 || index >= int(kBarWeights.size())) {
        return 0;
    }
    // The amplified level is held within 0 to 1, so a loud voice cannot push a bar above
    // kBarFullHeight times its weight plus the rest height.
    const double scaled = std::clamp(level * kLevelGain, 0.0, 1.0);
    return scaled * kBarFullHeight * kBarWeights[size_t(index)] + kBarRestHeight;
}

std::array<double, 5> VoiceBarModel::equalizerHeights(double level) {
    std::array<double, 5> heights{};
    for (int i = 0; i < int(heights.size()); ++i) {
        heights[size_t(i)] = equalizerBarHeight(level, i);
    }
    return heights;
}

QString VoiceBarModel::appendedFollowUp(const QString& field, const QString& spoken) {
    // Nothing heard leaves the field as it was, without a stray space at its end. "kürzer"
    // followed by the spoken "und freundlicher" gives "kürzer und freundlicher".
    if (spoken.isEmpty()) {
        return field;
    }
    return field.isEmpty() ? spoken : field + QLatin1Char(' ') + spoken;
}

QStringList VoiceBarModel::symbolNames() {
    QStringList symbols;
    // Walks through the phases with the same function that iconSymbol() uses, so a changed phase
    // symbol shows up here by itself. Phases without a symbol are left out.
    for (const Kind kind : {Kind::recording, Kind::transcribing, Kind::generating, Kind::preview,
                            Kind::error, Kind::cloudReview}) {
        const QString symbol = phaseSymbol(kind);
        if (!symbol.isEmpty()) symbols.append(symbol);
    }
    // The last three names are plain literals that no function here returns, so they must be kept
    // in step by hand with the places that show them.
    symbols << recordingMicrophoneSymbol(false) << recordingMicrophoneSymbol(true)
            << followUpSymbol() << QStringLiteral("arrow.up.circle.fill")
            << QStringLiteral("arrow.clockwise") << QStringLiteral("doc.on.clipboard");
    return symbols;
}

// --- State ----------------------------------------------------------------------------------

const VoicePhase& VoiceBarModel::currentPhase() const {
    // This is the bar's own copy. It keeps its last value after detach(), even when the controller
    // moves on.
    return m_phase;
}

QString VoiceBarModel::phaseName() const {
    // These names are fixed identifiers and do not go through the language lookup, unlike title().
    switch (m_phase.kind) {
    case Kind::recording:
        return QStringLiteral("recording");
    case Kind::transcribing:
        return QStringLiteral("transcribing");
    case Kind::generating:
        return QStringLiteral("generating");
    case Kind::preview:
        return QStringLiteral("preview");
    case Kind::error:
        return QStringLiteral("error");
    case Kind::cloudReview:
        return QStringLiteral("cloudReview");
    }
    return {};
}

QString VoiceBarModel::iconKind() const {
    switch (m_phase.kind) {
    case Kind::recording:
        return QStringLiteral("equalizer");
    case Kind::transcribing:
    case Kind::generating:
        return QStringLiteral("spinner");
    // Covers preview, cloud review and error, the three phases for which iconSymbol() has a name.
    // A new phase would land here too and need a symbol.
    default:
        return QStringLiteral("symbol");
    }
}

QString VoiceBarModel::iconSymbol() const {
    return phaseSymbol(m_phase.kind);
}

QString VoiceBarModel::iconTint() const {
    switch (m_phase.kind) {
    case Kind::preview:
        return QStringLiteral("accent");
    case Kind::cloudReview:
        return QStringLiteral("green");
    case Kind::error:
        return QStringLiteral("orange");
    default:
        return {};
    }
}

int VoiceBarModel::iconSize() const {
    return m_phase.kind == Kind::error ? 15 : 16;
}

QString VoiceBarModel::title() const {
    switch (m_phase.kind) {
    case Kind::recording:
        // Without a controller the wording for an instruction is used.
        return m_controller && m_controller->mode() == VoiceController::Mode::dictation
                   ? localized(QStringLiteral("Sprich deinen Text …"))
                   : localized(QStringLiteral("Sprich deine Anweisung …"));
    case Kind::transcribing:
        return localized(QStringLiteral("Verstehe …"));
    case Kind::generating:
        return generatingTitle(m_phase.instruction);
    case Kind::cloudReview:
        return localized(QStringLiteral("Cloud-Schutz – geprüft senden?"));
    case Kind::preview:
        return localized(QStringLiteral("Entwurf bereit"));
    case Kind::error:
        // The error text is shown as the phase carries it, with no lookup here.
        return m_phase.message;
    }
    return {};
}

QString VoiceBarModel::subtitle() const {
    switch (m_phase.kind) {
    case Kind::recording:
        return m_controller && m_controller->mode() == VoiceController::Mode::dictation
                   ? localized(QStringLiteral("Loslassen fügt den Text wörtlich ein"))
                   : localized(QStringLiteral(
                         "z. B. „mach eine Liste daraus“ oder „antworte freundlich …“"));
    case Kind::generating:
        return localized(QStringLiteral("Wird erstellt … esc bricht ab"));
    case Kind::cloudReview:
        return localized(QStringLiteral("Nur die maskierte Fassung verlässt deinen Computer"));
    case Kind::preview:
        return localized(QStringLiteral("Anpassen und ↩ einfügen – oder esc verwerfen"));
    case Kind::transcribing:
    case Kind::error:
        break;
    }
    // Transcribing and error have no second line.
    return {};
}

QString VoiceBarModel::titleStyle() const {
    switch (m_phase.kind) {
    case Kind::generating:
        return QStringLiteral("instruction");
    case Kind::error:
        return QStringLiteral("message");
    default:
        return QStringLiteral("plain");
    }
}

double VoiceBarModel::level() const {
    return m_transcriber != nullptr ? m_transcriber->level() : 0.0;
}

QVariantList VoiceBarModel::equalizerHeightList() const {
    QVariantList list;
    // The level is read once for the whole loop, so all five bars belong to the same moment.
    for (const double height : equalizerHeights(level())) {
        list.append(height);
    }
    return list;
}

double VoiceBarModel::editorHeight() const {
    // Stays empty when there is no screen reader or when the reader finds no screen;
    // editorHeightFor() then uses its fixed ceiling.
    std::optional<double> screenHeight;
    if (m_parts.mainScreenArea) {
        if (const std::optional<QRectF> area = m_parts.mainScreenArea()) {
            screenHeight = area->height();
        }
    }
    return editorHeightFor(m_draftText, screenHeight);
}

double VoiceBarModel::previewHeight() const {
    return previewHeightFor(editorHeight(), showsRecipientFields(), hasLastGeneration());
}

bool VoiceBarModel::showsRecipientFields() const {
    // The template text is optional, as a draft need not come from a template. It has to be tested
    // before it is dereferenced.
    return m_phase.kind == Kind::preview && m_phase.templateText &&
           needsRecipientFields(*m_phase.templateText);
}

QObject* VoiceBarModel::recipientFieldsObject() const {
    return m_recipientFields;
}

QObject* VoiceBarModel::recipientObject() const {
    return m_recipient;
}

bool VoiceBarModel::hasLastGeneration() const {
    return m_controller && m_controller->lastGeneration().has_value();
}

void VoiceBarModel::setFollowUp(const QString& text) {
    // An unchanged text sends no signal, so a field that writes back what it was just given does
    // not start a loop.
    if (text == m_followUp) return;
    m_followUp = text;
    emit followUpChanged();
}

QString VoiceBarModel::microphoneSymbol() const {
    return recordingMicrophoneSymbol(m_isRecordingFollowUp);
}

QString VoiceBarModel::microphoneToolTip() const {
    return m_isRecordingFollowUp ? localized(QStringLiteral("Aufnahme beenden"))
                                 : localized(QStringLiteral("Folge-Anweisung sprechen"));
}

PIIReviewModel* VoiceBarModel::reviewModel() const {
    return m_controller ? m_controller->cloudReviewModel() : nullptr;
}

QObject* VoiceBarModel::reviewModelObject() const {
    return reviewModel();
}

QString VoiceBarModel::contextLabel() const {
    // The footer has one line: a clip title that keeps a mail's "\r\n" shows its lines side
    // by side, not only the first.
    return m_controller ? m_controller->contextLabel().simplified() : QString();
}

bool VoiceBarModel::isCloudProcessing() const {
    // Outside generating and preview the answer is false even with a cloud provider, so recording
    // and the cloud review show the local text. The provider is asked at each call, which is why
    // providerChanged is needed both for a new provider and for some phase changes.
    if (m_phase.kind != Kind::generating && m_phase.kind != Kind::preview) {
        return false;
    }
    return m_parts.environment->aiService().provider() == AIProviderKind::cloud;
}

QString VoiceBarModel::providerText() const {
    return isCloudProcessing() ? localized(QStringLiteral("Cloud-Verarbeitung"))
                               : localized(QStringLiteral("Lokal"));
}

QString VoiceBarModel::providerToolTip() const {
    return isCloudProcessing()
               ? localized(QStringLiteral("Spracherkennung lokal – die Anweisung wird über "
                                          "deinen Cloud-Provider verarbeitet."))
               : localized(QStringLiteral(
                     "Alles auf diesem Computer: Spracherkennung und Verarbeitung."));
}

bool VoiceBarModel::isDark() const {
    return m_parts.colorScheme != nullptr && m_parts.colorScheme->isDark();
}

// --- Change handlers ------------------------------------------------------------------------

void VoiceBarModel::handlePhaseChange() {
    // Takes over the controller's phase, announces it, loads the draft if a preview begins, and
    // asks for the matching panel height last.
    if (m_detached || !m_controller) {
        return;
    }
    const VoicePhase& phase = m_controller->phase();
    // A signal without a real change stops here; going on would reload the draft and throw away
    // the user's edits.
    if (phase == m_phase) {
        return;
    }
    // Must be read before m_phase is replaced, since isCloudProcessing() depends on it. Going from
    // generating to preview with a cloud provider gives true both times, so no provider signal is
    // sent.
    const bool wasCloud = isCloudProcessing();
    m_phase = phase;
    emit phaseChanged();
    emit textsChanged();
    if (wasCloud != isCloudProcessing()) {
        emit providerChanged();
    }
    // Comes before the height request, because previewHeight() counts the lines of the loaded
    // draft.
    if (m_phase.kind == Kind::preview) {
        loadPreview();
    }
    switch (m_phase.kind) {
    case Kind::preview:
        requestHeight(true, previewHeight());
        break;
    case Kind::cloudReview:
        requestHeight(true, kReviewHeight);
        break;
    default:
        // The compact phases do not ask for centering, whereas preview and review do.
        requestHeight(false, kCompactHeight);
        break;
    }
}

void VoiceBarModel::loadPreview() {
    // Tells appear() that the draft is in place, so it does not load it a second time.
    m_draftLoaded = true;
    if (m_draftText != m_phase.text) {
        // Set directly and not through setDraftText(), which would mark the text as edited during
        // a preview and so block the rendering with recipient values.
        m_draftText = m_phase.text;
    }
    // Each new preview starts as unedited, even if the user had changed the draft before it.
    m_draftEdited = false;
    emit draftTextChanged();
    if (m_phase.templateText && needsRecipientFields(*m_phase.templateText)) {
        fillRecipientFromSources(*m_phase.templateText);
    }
}

// Guesses the recipient from copied texts, fills the values and the block, and renders the draft
// once with the result.
void VoiceBarModel::fillRecipientFromSources(const QString& templateText) {
    AppEnvironment& environment = *m_parts.environment;
    // The clipboard text and the newest copies other than the template; only those that may
    // leave the computer go to a language model.
    const RecipientSources sources = environment.recipientSources(templateText);
    m_recipientSources = sources.texts;
    const RecipientGuess guess = environment.detectRecipient(sources.texts);
    m_fillingRecipient = true;
    m_recipient->setGender(guess.gender);
    // The language is kept when none was recognised. Gender and names are overwritten in any case,
    // so those of an earlier recipient do not slip into the new draft.
    if (guess.language) {
        m_recipient->setLanguage(*guess.language);
    }
    m_recipient->setFirstName(guess.firstName.value_or(QString()));
    m_recipient->setLastName(guess.lastName.value_or(QString()));
    m_fillingRecipient = false;
    // A recognised language alone does not count as a detected recipient; a name or a gender is
    // needed.
    m_recipientDetected = guess.firstName || guess.lastName || guess.gender;
    m_recipientFields->setTemplateText(templateText);
    m_recipientFields->setDetectedFromCopy(m_recipientDetected);
    // The block's language model gets modelTexts, the narrower choice, while the detection above
    // works on all of sources.texts.
    m_recipientFields->setAISources(sources.modelTexts);
    emit recipientSourcesChanged();
    // The block is shown with these values: undetected, it opens all its controls.
    m_recipientFields->appear();
    // The changes made above were held back by m_fillingRecipient, so this is the call that brings
    // the new values into the draft.
    rerenderTemplateDraft();
}

void VoiceBarModel::rerenderTemplateDraft() {
    // Once the user has edited the draft, later changes to the recipient leave it alone. Rendering
    // again would replace the edits with fresh template text.
    if (m_detached || m_phase.kind != Kind::preview || !m_phase.templateText || m_draftEdited) {
        return;
    }
    AppEnvironment& environment = *m_parts.environment;
    // A gender not yet chosen is rendered in the neutral form.
    const TemplateRecipient recipient{
        m_recipient->gender().value_or(SalutationGender::neutral), m_recipient->language(),
        m_recipient->firstName(), m_recipient->lastName(),
        environment.settings().salutationForms()};
    // Rendering starts from the template each time, not from the current draft, so changing a name
    // twice leaves no trace of the first one. Time and clipboard text are those of this moment.
    setDraftProgrammatically(TemplateFields::renderTemplate(
        *m_phase.templateText, {}, recipient, now(), environment.clipboardPlainText()));
}

// Entry point for text from outside the model, such as typing. During a preview it marks the draft
// as edited, which ends the automatic rendering until the next preview is loaded.
void VoiceBarModel::setDraftText(const QString& text) {
    // A text equal to the draft is not an edit. If the editor writes back what a rendering just
    // put there, the draft stays open to further renderings.
    if (text == m_draftText) {
        return;
    }
    m_draftText = text;
    if (m_phase.kind == Kind::preview) {
        m_draftEdited = true;
    }
    draftDidChange();
}

void VoiceBarModel::setDraftProgrammatically(const QString& text) {
    // An unchanged text is no change: nothing waits for one that never comes.
    if (text == m_draftText) {
        return;
    }
    m_draftText = text;
    draftDidChange();
}

void VoiceBarModel::draftDidChange() {
    emit draftTextChanged();
    if (m_phase.kind == Kind::preview) {
        // The height follows the number of lines while the user types; false spares the panel from
        // being centered again at each change.
        requestHeight(false, previewHeight());
    }
}

void VoiceBarModel::requestHeight(bool centered, double height) {
    // After detach() the panel may serve another phase or bar, so this one no longer changes its
    // size.
    if (m_detached || !m_controller) {
        return;
    }
    emit heightRequested(centered, height);
    m_controller->resizeVoicePanel(centered, height);
}

void VoiceBarModel::watchReviewModel() {
    // The review's "Geprüft senden" and "Abbrechen" reach the controller by the controller's own
    // connections; the bar only shows the sheet.
    emit reviewModelChanged();
}

QDateTime VoiceBarModel::now() const {
    // A clock handed in comes first, then the controller's time, and the system time last. Dates
    // in a rendered template follow this choice.
    if (m_parts.clock) {
        return m_parts.clock();
    }
    return m_controller ? m_controller->now() : QDateTime::currentDateTime();
}

// --- Actions --------------------------------------------------------------------------------

void VoiceBarModel::appear() {
    // Only the first call has an effect, so showing the bar again does not load the draft anew.
    if (m_appeared) {
        return;
    }
    m_appeared = true;
    emit appearedChanged();
    // A bar made while a preview was already up never saw the change that loads its draft.
    if (!m_draftLoaded && !m_detached && m_phase.kind == Kind::preview) {
        loadPreview();
        requestHeight(true, previewHeight());
    }
}

void VoiceBarModel::insert() {
    if (m_detached || !m_controller || !canInsert()) {
        return;
    }
    // Hands over the draft as it stands in the editor, including edits, and not the text the phase
    // brought.
    m_controller->insertDraft(m_draftText);
}

void VoiceBarModel::copyDraft() {
    if (!canCopy()) {
        return;
    }
    // Plain text only, without the program's marker: the copy is the user's and enters the
    // history like any other.
    Clipboard::Content content;
    content.setData(QString::fromLatin1(Clipboard::kPlainTextUtf8Type), m_draftText.toUtf8());
    m_parts.environment->clipboard().write(content);
}

void VoiceBarModel::discard() {
    if (m_detached || !m_controller) {
        return;
    }
    // Only asks the controller. The bar's own state follows when the controller reports a new
    // phase.
    m_controller->cancelVoiceSession();
}

void VoiceBarModel::regenerate() {
    if (m_detached || !m_controller) {
        return;
    }
    // The present draft stays until a new preview phase arrives and loadPreview() replaces it.
    m_controller->regenerateVoiceDraft();
}

void VoiceBarModel::sendFollowUp() {
    // Trimmed first, so a field with only spaces sends nothing. The copy is also needed because
    // the field is emptied before the call below.
    const QString instruction = m_followUp.trimmed();
    if (instruction.isEmpty() || m_detached || !m_controller) {
        return;
    }
    setFollowUp(QString());
    // The edited draft goes along, so the revision builds on what the user sees.
    m_controller->reviseVoiceDraft(instruction, m_draftText);
}

// The first press starts recording a follow-up, the second one stops it and adds the recognised
// words to the field.
void VoiceBarModel::toggleFollowUpRecording() {
    if (m_detached || m_transcriber == nullptr) {
        return;
    }
    if (m_isRecordingFollowUp) {
        // The button turns idle at once and does not wait for the recognition. From here on
        // detach() has no recording of this bar left to cancel.
        setRecordingFollowUp(false);
        // The answer may come after the bar was deleted. The guarded pointer is then null, where a
        // captured this would dangle.
        QPointer<VoiceBarModel> self(this);
        m_transcriber->stopAndTranscribe(
            [self](const QString& text, std::exception_ptr failure) {
                // A failure or an empty text changes nothing and shows nothing.
                if (!self || self->m_detached || failure) {
                    return;
                }
                // Uses the field as it is when the answer arrives, so words typed during the
                // recognition are kept and the spoken ones follow them.
                self->setFollowUp(appendedFollowUp(self->m_followUp, text));
            });
        return;
    }
    // By default the transcriber is the controller's own, so a recording may be running that this
    // bar did not start. Such a recording is left alone.
    if (!m_transcriber->isReady() || m_transcriber->isRecording()) {
        return;
    }
    try {
        m_transcriber->startRecording();
    } catch (...) {
        // A refused start leaves the button idle.
        return;
    }
    // Set only after the start has succeeded, so the button does not show a recording that was
    // refused.
    setRecordingFollowUp(true);
}

void VoiceBarModel::setRecordingFollowUp(bool recording) {
    if (recording == m_isRecordingFollowUp) return;
    m_isRecordingFollowUp = recording;
    emit followUpRecordingChanged();
}

// Cuts the bar off from the session; further calls do nothing. It can be called ahead of the
// destructor, which calls it as well.
void VoiceBarModel::detach() {
    if (m_detached) {
        return;
    }
    // Set before the rest, so a signal arriving during the steps below no longer changes the phase
    // or the panel's height.
    m_detached = true;
    // The microphone never stays on for a bar that is gone.
    if (m_isRecordingFollowUp && m_transcriber != nullptr && m_transcriber->isRecording()) {
        m_transcriber->cancelRecording();
    }
    setRecordingFollowUp(false);
    if (m_controller) {
        // Removes all connections from the controller to this bar. Those from the AI service, the
        // environment and the colour scheme stay until the object is destroyed.
        disconnect(m_controller, nullptr, this, nullptr);
    }
    if (m_transcriber != nullptr) {
        disconnect(m_transcriber, nullptr, this, nullptr);
    }
}
