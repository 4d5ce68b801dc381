/*
 * Reads a template's needs once at construction (recipient block, gender, custom fields) and from
 * then on only collects the values for them. appear() writes the detected recipient into one
 * RecipientValues object, which the recipient block shares and which canPaste() and submit() read
 * when they are called. Texts of custom fields gather in a map under the field's name. advance()
 * moves the focus from field to field and ends in submit(), which renders the template and emits
 * the result.
 */
#include "TemplateFillModel.h"

#include "RecipientFieldsView.h"
#include "RecipientValues.h"

#include <AppEnvironment.h>

#include <AppLanguage.h>
#include <SettingsStore.h>
#include <TemplateFields.h>
#include <TextHelpers.h>

namespace {

// Without "{{" neither the pattern nor the name scan runs. Either finding is enough, so a template
// with a gender switch but no recipient name field still gets the recipient block.
bool needsRecipientFor(const QString& text) {
    if (!text.contains(QStringLiteral("{{"))) {
        return false;
    }
    return TemplateFields::genderSwitchPattern().match(text).hasMatch() ||
           !TemplateFields::recipientTemplateFieldNames(text).isEmpty();
}

}  // namespace

TemplateFillModel::TemplateFillModel(AppEnvironment& environment, const QString& templateText,
                                     QObject* parent)
    : QObject(parent),
      m_env(environment),
      m_template(templateText),
      m_needsRecipient(needsRecipientFor(templateText)),
      m_needsGender(RecipientFieldsView::needsGender(templateText)),
      m_customFields(TemplateFields::customTemplateFieldNames(templateText)),
      m_values(new RecipientValues(this)) {
    SettingsStore* settings = &environment.settings();
    // The closure holds the settings, not the forms, so each call reads the salutation forms
    // stored at that moment.
    m_recipient = new RecipientFieldsView(
        environment.aiService(), [settings] { return settings->salutationForms(); }, *m_values,
        this);
    m_recipient->setTemplateText(templateText);
    connect(m_values, &RecipientValues::changed, this, &TemplateFillModel::canPasteChanged);
    // The card stays open across a language switch; its own texts and the block's follow.
    connect(&environment, &AppEnvironment::appLanguageChanged, this, [this] {
        emit textsChanged();
        m_recipient->languageDidChange();
    });
}

// Deleting a child also takes it off this object's child list, so ~QObject does not delete the
// block a second time.
TemplateFillModel::~TemplateFillModel() {
    // The block refers to the values; it goes first.
    delete m_recipient;
}

QString TemplateFillModel::symbol() const {
    return m_needsRecipient ? QStringLiteral("person.text.rectangle")
                            : QStringLiteral("curlybraces");
}

QString TemplateFillModel::title() const {
    return m_needsRecipient ? localized(QStringLiteral("Empfänger & Felder"))
                            : localized(QStringLiteral("Felder ausfüllen"));
}

// "e-mail_adresse" becomes "E-Mail_Adresse": "-" and "_" are copied and set wordStart again, so
// the letter after each is raised. A digit uses up the word start as well: "2ter name" gives "2ter
// Name".
QString TemplateFillModel::capitalizedLabel(const QString& name) {
    // Words are separated by white space and the joiners a field name may hold ("-", "_",
    // "·"); the rest of each word goes to lower case.
    QString label;
    bool wordStart = true;
    for (const QChar c : name) {
        if (c.isSpace() || c == u'-' || c == u'_' || c == u'·') {
            label += c;
            wordStart = true;
        } else if (wordStart) {
            label += c.toUpper();
            wordStart = false;
        } else {
            label += c.toLower();
        }
    }
    return label;
}

// Has the order and length of m_customFields, so the same index means the same field in both
// lists.
QStringList TemplateFillModel::fieldLabels() const {
    QStringList labels;
    for (const QString& name : m_customFields) {
        labels.append(capitalizedLabel(name));
    }
    return labels;
}

QString TemplateFillModel::hint() const {
    return m_customFields.isEmpty() ? localized(QStringLiteral("↩ einfügen"))
                                    : localized(QStringLiteral("⇥ nächstes Feld · ↩ einfügen"));
}

QObject* TemplateFillModel::recipientObject() const {
    return m_recipient;
}

QObject* TemplateFillModel::valuesObject() const {
    return m_values;
}

bool TemplateFillModel::canPaste() const {
    // The gender is optional, and a chosen neutral one counts as chosen; only an absent one blocks
    // the paste, and only if the template needs it.
    return !(m_needsGender && !m_values->gender());
}

void TemplateFillModel::appear() {
    if (m_needsRecipient) {
        prefillRecipient();
        // The block is shown with the prefilled values: undetected, it opens all controls.
        m_recipient->appear();
    }
}

void TemplateFillModel::prefillRecipient() {
    // The clipboard text, then the latest copies; a store error leaves the clipboard text alone.
    const RecipientSources sources = m_env.recipientSources(m_template);
    m_recipientSources = sources.texts;
    const RecipientGuess guess = m_env.detectRecipient(sources.texts);
    // Gender and names are set whether or not something was found, so a repeated appear() replaces
    // what the user entered. The language keeps its value unless one was detected.
    m_values->setGender(guess.gender);
    if (guess.language) {
        m_values->setLanguage(*guess.language);
    }
    m_values->setFirstName(guess.firstName.value_or(QString()));
    m_values->setLastName(guess.lastName.value_or(QString()));
    // A detected language alone does not count as a recipient found.
    m_detectedFromCopy = guess.firstName || guess.lastName || guess.gender;
    m_recipient->setDetectedFromCopy(m_detectedFromCopy);
    // Only what may leave the machine goes to a language model.
    m_recipient->setAISources(sources.modelTexts);
    // Sent even when the flag keeps its value, because the recipientSources property shares this
    // signal.
    emit detectedFromCopyChanged();
}

void TemplateFillModel::focusFirstField() {
    setFocusedField(m_customFields.isEmpty() ? QString() : m_customFields.first());
}

void TemplateFillModel::setFocusedField(const QString& name) {
    if (name == m_focusedField) return;
    m_focusedField = name;
    emit focusedFieldChanged();
}

QString TemplateFillModel::value(const QString& name) const {
    return m_enteredValues.value(name);
}

void TemplateFillModel::setValue(const QString& name, const QString& text) {
    m_enteredValues.insert(name, text);
}

// With the fields "firma" and "datum", "firma" has index 0 and 1 < 2, so the focus goes to
// "datum"; from there 2 < 2 fails and the card submits. An empty or unknown focus submits too.
void TemplateFillModel::advance() {
    const qsizetype index = m_customFields.indexOf(m_focusedField);
    if (!m_focusedField.isEmpty() && index >= 0 && index + 1 < m_customFields.size()) {
        setFocusedField(m_customFields[index + 1]);
        return;
    }
    submit();
}

void TemplateFillModel::submit() {
    if (!canPaste()) {
        return;
    }
    std::optional<TemplateRecipient> recipient;
    if (m_needsRecipient) {
        // After canPaste() a gender can be missing only where the template needs none, so neutral
        // merely fills the slot.
        recipient = TemplateRecipient{m_values->gender().value_or(SalutationGender::neutral),
                                      m_values->language(), m_values->firstName(),
                                      m_values->lastName(), m_env.settings().salutationForms()};
    }
    // Time and clipboard are read now, not when the card was opened.
    emit paste(TemplateFields::renderTemplate(m_template, m_enteredValues, recipient, m_env.now(),
                                              m_env.clipboardPlainText()));
}

void TemplateFillModel::cancel() {
    emit cancelled();
}
