/*
 * Works out from a template and the shared RecipientValues which recipient details are needed, and
 * builds the summary line and the salutation preview. The rules sit in functions that take all
 * their input as arguments; overloads without arguments feed them the current state. These results
 * are computed on each call, so a change only has to be signalled. An AI detection can fill the
 * values: detectWithAI() opens a stream, its pieces gather in m_answer, and endDetection() is the
 * common way out for a finished, failed, replaced or abandoned run. The AI service and the values
 * are held by reference and must outlive the object.
 */
#include "RecipientFieldsView.h"

#include "RecipientValues.h"

#include <AIService.h>
#include <RecipientAIDetection.h>
#include <TextPieceStream.h>

#include <AppLanguage.h>
#include <TemplateFields.h>
#include <TextHelpers.h>

namespace {

// The first salutation field of the template's recipient fields, with its kind.
std::optional<TemplateFieldKind> firstSalutationField(const QString& templateText) {
    // The field's kind carries its own language and style, which is why callers get the kind and
    // not the name.
    for (const QString& name : TemplateFields::recipientTemplateFieldNames(templateText)) {
        const TemplateFieldKind kind = TemplateFields::templateFieldKind(name);
        if (kind.kind == TemplateFieldKind::Case::salutation) {
            return kind;
        }
    }
    return std::nullopt;
}

SalutationForms::Style styleOf(const TemplateFieldKind& kind) {
    return kind.casual ? SalutationForms::Style::casual : SalutationForms::Style::formal;
}

}  // namespace

// `forms` is kept as a function and asked at each derivation, so changed salutation forms take
// effect the next time a result is read. It may be empty; the default forms are used then.
RecipientFieldsView::RecipientFieldsView(AIService& aiService, FormsSource forms,
                                         RecipientValues& values, QObject* parent)
    : QObject(parent), m_aiService(aiService), m_forms(std::move(forms)), m_values(values) {
    connect(&m_values, &RecipientValues::changed, this, &RecipientFieldsView::derivedChanged);
    // The provider and the masking switch both decide whether the AI control shows, so either one
    // announces the AI state.
    connect(&m_aiService, &AIService::providerChanged, this, &RecipientFieldsView::aiStateChanged);
    connect(&m_aiService, &AIService::cloudMaskingEnabledChanged, this,
            &RecipientFieldsView::aiStateChanged);
}

RecipientFieldsView::~RecipientFieldsView() {
    // The stream stops its provider when it goes; nothing is applied any more.
    if (m_stream) {
        // Disconnected before the cancel, so that no signal sent while stopping can reach an
        // object that is being destroyed. Unlike disappear(), this drops the answer gathered so
        // far.
        m_stream->disconnect(this);
        m_stream->cancel();
    }
}

QObject* RecipientFieldsView::valuesObject() const {
    return &m_values;
}

// Besides the property itself, the required names, the badge, the summary and the preview depend
// on the template, hence the second signal.
void RecipientFieldsView::setTemplateText(const QString& text) {
    if (text == m_template) return;
    m_template = text;
    emit inputsChanged();
    emit derivedChanged();
}

// appear() reads this flag, so it has to be set before the view is shown; setting it later neither
// expands nor collapses anything by itself.
void RecipientFieldsView::setDetectedFromCopy(bool detected) {
    if (detected == m_detectedFromCopy) return;
    m_detectedFromCopy = detected;
    emit inputsChanged();
}

void RecipientFieldsView::setAISources(const QStringList& sources) {
    if (sources == m_aiSources) return;
    m_aiSources = sources;
    emit inputsChanged();
    // Whether there are sources at all is one of the conditions in aiControlVisible().
    emit aiStateChanged();
}

// --- View state ---------------------------------------------------------------------------

void RecipientFieldsView::appear() {
    // Details detected from a copy start out collapsed; otherwise the user has to fill the fields
    // and sees them at once.
    if (!m_detectedFromCopy) {
        expand();
    }
}

void RecipientFieldsView::disappear() {
    // A running detection ends here, and what has arrived of its answer is still applied.
    if (m_stream) {
        endDetection(true);
    }
}

void RecipientFieldsView::expand() {
    if (m_expanded) return;
    m_expanded = true;
    emit expandedChanged();
}

// --- Derived values -----------------------------------------------------------------------

bool RecipientFieldsView::needsGender(const QString& templateText) {
    // Shortcut: without "{{" the template is taken to have no fields, and neither the pattern nor
    // the field parser has to run.
    if (!templateText.contains(QStringLiteral("{{"))) {
        return false;
    }
    // A gender switch needs the gender even in a template without a salutation field, so it is
    // tested on its own.
    if (TemplateFields::genderSwitchPattern().match(templateText).hasMatch()) {
        return true;
    }
    for (const QString& name : TemplateFields::templateFieldNames(templateText)) {
        if (TemplateFields::templateFieldKind(name).kind == TemplateFieldKind::Case::salutation) {
            return true;
        }
    }
    return false;
}

RecipientFieldsView::RequiredNames RecipientFieldsView::requiredNameFields(
    const QString& templateText, SalutationLanguage language, const SalutationForms& forms) {
    // Flags are only ever switched on, so the result is the union over all recipient fields,
    // whatever their order.
    RequiredNames required;
    for (const QString& name : TemplateFields::recipientTemplateFieldNames(templateText)) {
        const TemplateFieldKind kind = TemplateFields::templateFieldKind(name);
        switch (kind.kind) {
        case TemplateFieldKind::Case::firstName:
            required.firstName = true;
            break;
        case TemplateFieldKind::Case::lastName:
            required.lastName = true;
            break;
        case TemplateFieldKind::Case::salutation:
            // Whatever gender is chosen later, the names its salutation uses are asked for.
            for (const SalutationGender gender : kAllSalutationGenders) {
                // A language fixed in the field wins over the chosen one. If only the male form
                // contains "{nachname}", the last name is required even while another gender is
                // chosen, so the set of required fields does not change with the gender.
                const QString text = SalutationForms::templateFor(
                    kind.language.value_or(language), styleOf(kind), gender, forms);
                required.firstName = required.firstName || text.contains(QStringLiteral("{vorname}"));
                required.lastName = required.lastName || text.contains(QStringLiteral("{nachname}"));
            }
            break;
        case TemplateFieldKind::Case::custom:
            break;
        }
    }
    return required;
}

QString RecipientFieldsView::languageCode(SalutationLanguage language) {
    switch (language) {
    case SalutationLanguage::german:
        return QStringLiteral("DE");
    case SalutationLanguage::english:
        return QStringLiteral("EN");
    case SalutationLanguage::italian:
        return QStringLiteral("IT");
    case SalutationLanguage::french:
        return QStringLiteral("FR");
    }
    // Reached only for a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a language is added without a code.
    return QStringLiteral("DE");
}

std::optional<QString> RecipientFieldsView::languageBadge(const QString& templateText,
                                                          SalutationLanguage language) {
    // The chosen language comes first, as soon as one field depends on it. Only when none does is
    // the badge taken from the first salutation with a fixed language; without such a field there
    // is no badge.
    if (TemplateFields::needsSalutationLanguage(templateText)) {
        return languageCode(language);
    }
    for (const QString& name : TemplateFields::recipientTemplateFieldNames(templateText)) {
        const TemplateFieldKind kind = TemplateFields::templateFieldKind(name);
        if (kind.kind == TemplateFieldKind::Case::salutation && kind.language) {
            return languageCode(*kind.language);
        }
    }
    return std::nullopt;
}

QString RecipientFieldsView::genderLabel(SalutationGender gender) {
    switch (gender) {
    case SalutationGender::male:
        return localized(QStringLiteral("Herr"));
    case SalutationGender::female:
        return localized(QStringLiteral("Frau"));
    case SalutationGender::neutral:
        return localized(QStringLiteral("Neutral"));
    }
    return {};
}

QString RecipientFieldsView::summaryLine(const QString& templateText,
                                         std::optional<SalutationGender> gender,
                                         SalutationLanguage language, const QString& firstName,
                                         const QString& lastName) {
    QStringList parts;
    // A chosen gender is left out when the template has no use for it, since the values are shared
    // and may hold one regardless.
    if (needsGender(templateText) && gender) {
        parts.append(genderLabel(*gender));
    }
    QStringList names;
    for (const QString& name : {firstName, lastName}) {
        // Blank names are dropped before joining, so a single name stands without a stray blank.
        // Female, "Anna " and "Berg" with German as badge give "Frau · Anna Berg · DE" when the
        // interface is German.
        const QString trimmed = TextHelpers::trimmingSpacesAndTabs(name);
        if (!trimmed.isEmpty()) names.append(trimmed);
    }
    if (!names.isEmpty()) {
        parts.append(names.join(QLatin1Char(' ')));
    }
    if (parts.isEmpty()) {
        // A badge alone says nothing about the recipient.
        return {};
    }
    if (const std::optional<QString> badge = languageBadge(templateText, language)) {
        parts.append(*badge);
    }
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> RecipientFieldsView::salutationPreview(
    const QString& templateText, std::optional<SalutationGender> gender,
    SalutationLanguage language, const QString& firstName, const QString& lastName,
    const SalutationForms& forms) {
    const std::optional<TemplateFieldKind> field = firstSalutationField(templateText);
    if (!field) {
        return std::nullopt;
    }
    // Without a chosen gender the neutral form is previewed, while showsGenderWarning() tells that
    // the choice is still open.
    QString text = SalutationForms::templateFor(field->language.value_or(language),
                                                styleOf(*field),
                                                gender.value_or(SalutationGender::neutral), forms);
    // A form "Hallo {vorname} {nachname}" with no first name and "Berg" becomes "Hallo  Berg", and
    // the step below closes the gap to "Hallo Berg".
    text.replace(QStringLiteral("{vorname}"), TextHelpers::trimmingSpacesAndTabs(firstName));
    text.replace(QStringLiteral("{nachname}"), TextHelpers::trimmingSpacesAndTabs(lastName));
    // One pass: a name left empty leaves no double blank behind.
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    // Removes the blank left at the end when the last name is the empty one.
    return TextHelpers::trimmingSpacesAndTabs(text);
}

bool RecipientFieldsView::needsGender() const {
    return needsGender(m_template);
}

RecipientFieldsView::RequiredNames RecipientFieldsView::requiredNameFields() const {
    // Calling an empty std::function would throw, hence the test before the call.
    return requiredNameFields(m_template, m_values.language(), m_forms ? m_forms() : SalutationForms());
}

bool RecipientFieldsView::missingFirstName() const {
    // A name of blanks only counts as missing, in line with the summary and the preview, which
    // trim it away as well.
    return needsFirstName() && TextHelpers::trimmingSpacesAndTabs(m_values.firstName()).isEmpty();
}

bool RecipientFieldsView::missingLastName() const {
    return needsLastName() && TextHelpers::trimmingSpacesAndTabs(m_values.lastName()).isEmpty();
}

bool RecipientFieldsView::showsLanguagePicker() const {
    return TemplateFields::needsSalutationLanguage(m_template);
}

std::optional<QString> RecipientFieldsView::languageBadge() const {
    return languageBadge(m_template, m_values.language());
}

QString RecipientFieldsView::summaryLine() const {
    return summaryLine(m_template, m_values.gender(), m_values.language(), m_values.firstName(),
                       m_values.lastName());
}

std::optional<QString> RecipientFieldsView::salutationPreview() const {
    return salutationPreview(m_template, m_values.gender(), m_values.language(),
                             m_values.firstName(), m_values.lastName(),
                             m_forms ? m_forms() : SalutationForms());
}

bool RecipientFieldsView::showsGenderWarning() const {
    return needsGender() && !m_values.gender();
}

// --- AI detection -------------------------------------------------------------------------

bool RecipientFieldsView::aiControlVisible() const {
    // All three must hold: a provider is chosen, there is text to search, and cloud masking is not
    // active. The detection opens its stream directly and has no review step of its own.
    return m_aiService.provider() != AIProviderKind::off && !m_aiSources.isEmpty() &&
           !m_aiService.isCloudMaskingActive();
}

bool RecipientFieldsView::aiIsCloud() const {
    return m_aiService.provider() == AIProviderKind::cloud;
}

QString RecipientFieldsView::aiButtonTitle() const {
    // With the provider off this gives the local wording, but aiControlVisible() is false then.
    return aiIsCloud() ? localized(QStringLiteral("Per Cloud-KI erkennen"))
                       : localized(QStringLiteral("Per lokaler KI erkennen"));
}

QString RecipientFieldsView::aiHelpText() const {
    // Says what leaves the machine: the clipboard text and the latest copies, never secrets.
    return aiIsCloud()
               ? localized(QStringLiteral(
                     "Cloud-KI: Zwischenablage und letzte Kopien werden an deinen Cloud-Anbieter gesendet"))
               : localized(QStringLiteral("Lokale KI: alles bleibt auf diesem Computer"));
}

void RecipientFieldsView::detectWithAI() {
    setAIRunning(true);
    const QString prompt = RecipientAIDetection::userPrompt(m_aiSources);
    if (m_stream) {
        // The detection in flight is replaced; what it gathered still counts.
        endDetection(true);
        // endDetection() has just switched the running state off for the old stream, so it is
        // switched on again for the new one.
        setAIRunning(true);
    }
    m_answer.clear();
    // m_stream owns the stream; the raw pointer below serves only to connect its signals.
    m_stream = m_aiService.stream(prompt, std::nullopt, false);
    TextPieceStream* stream = m_stream.get();
    // Pieces are only collected. The answer is parsed once, when the run ends, so the values do
    // not change while it arrives.
    connect(stream, &TextPieceStream::piece, this, [this](const QString& piece) {
        m_answer += piece;
    });
    connect(stream, &TextPieceStream::finished, this, [this] { endDetection(true); });
    // A failed run applies nothing, in contrast to one that was replaced or left by closing the
    // view.
    connect(stream, &TextPieceStream::failed, this, [this](const AIError&) { endDetection(false); });
}

void RecipientFieldsView::endDetection(bool apply) {
    // Stream and answer are moved into locals before anything else happens. If a slot called from
    // here starts or ends a detection, it finds the members empty and cannot apply the same answer
    // twice.
    std::unique_ptr<TextPieceStream> stream = std::move(m_stream);
    const QString answer = std::exchange(m_answer, QString());
    if (stream) {
        // Must come before the cancel: a finished or failed signal sent while stopping would
        // otherwise lead back into this function.
        stream->disconnect(this);
        stream->cancel();
        // It may be emitting right now; it goes once control is back in the event loop.
        stream.release()->deleteLater();
    }
    if (apply) {
        parseAIAnswer(answer);
    }
    // Comes last, so whoever reacts to the end of the run already finds the new values in place.
    setAIRunning(false);
}

void RecipientFieldsView::parseAIAnswer(const QString& answer) {
    // Starts from the current values, so a field the parser leaves alone is written back as it was
    // and the user's input survives an answer that covers only part of the fields.
    RecipientAIDetection::Fields fields{m_values.gender(), m_values.language(),
                                        m_values.firstName(), m_values.lastName()};
    RecipientAIDetection::parseAIAnswer(answer, fields);
    m_values.setFirstName(fields.firstName);
    m_values.setLastName(fields.lastName);
    m_values.setGender(fields.gender);
    m_values.setLanguage(fields.language);
}

void RecipientFieldsView::setAIRunning(bool running) {
    // Keeps repeated calls silent, such as the two in detectWithAI() that both switch the state
    // on.
    if (running == m_aiRunning) return;
    m_aiRunning = running;
    emit aiRunningChanged();
}

// --- Writes of the controls ---------------------------------------------------------------

void RecipientFieldsView::chooseGender(const QString& raw) {
    // The raw text from the control is passed on as it is; turning it into a gender is left to
    // RecipientValues.
    m_values.setGenderRaw(raw);
}

void RecipientFieldsView::chooseLanguage(const QString& raw) {
    m_values.setLanguageRaw(raw);
}

void RecipientFieldsView::setFirstName(const QString& name) {
    // Passed on as typed. Trimming happens where the name is read, so a blank typed between two
    // given names is not taken away here during input.
    m_values.setFirstName(name);
}

void RecipientFieldsView::setLastName(const QString& name) {
    m_values.setLastName(name);
}

void RecipientFieldsView::languageDidChange() {
    // No stored value changes here. The signals let readers fetch again what is built with
    // localized(): the gender word in the summary line, and the title and help text of the AI
    // button.
    emit derivedChanged();
    emit aiStateChanged();
}
