/*
 * Sorts a named text into one to paste at once or one to show for editing. Two questions decide:
 * whether the user must type a field, and, through needsRecipient, whether a recipient is
 * involved. Recipient detection runs only after the second is answered with yes, and each branch
 * renders the text itself.
 */
#include "VoiceNamedText.h"

#include <TemplateFields.h>
#include <TemplateRecipient.h>

// The cheap search for "{{" comes first, so ordinary text returns before any pattern is matched.
bool VoiceNamedText::needsRecipient(const QString& content) {
    if (!content.contains(QLatin1String("{{"))) {
        return false;
    }
    if (TemplateFields::genderSwitchPattern().match(content).hasMatch()) {
        return true;
    }
    for (const QString& name : TemplateFields::templateFieldNames(content)) {
        if (TemplateFields::templateFieldKind(name).kind != TemplateFieldKind::Case::custom) {
            return true;
        }
    }
    return false;
}

VoiceNamedText::Presentation VoiceNamedText::present(
    const QString& content, const std::function<RecipientGuess()>& detectRecipient,
    const SalutationForms& forms, const QDateTime& now, const std::optional<QString>& clipboard) {
    const bool hasUserFields = !TemplateFields::customTemplateFieldNames(content).isEmpty();
    const bool withRecipient = needsRecipient(content);
    if (!hasUserFields && !withRecipient) {
        return {Presentation::Kind::paste,
                TemplateFields::renderTemplate(content, {}, std::nullopt, now, clipboard)};
    }

    if (!withRecipient) {
        // Only fields the user must type: nothing a recipient could fill.
        return {Presentation::Kind::preview,
                TemplateFields::renderTemplate(content, {}, std::nullopt, now, clipboard)};
    }
    // An empty detectRecipient counts as a guess that knows nothing; calling it would throw
    // std::bad_function_call.
    const RecipientGuess guess = detectRecipient ? detectRecipient() : RecipientGuess{};
    const TemplateRecipient recipient{guess.gender.value_or(SalutationGender::neutral),
                                      guess.language.value_or(SalutationLanguage::german),
                                      guess.firstName.value_or(QString()),
                                      guess.lastName.value_or(QString()), forms};
    // The check gets the raw guess, not `recipient`: there the defaults have already replaced
    // missing values, so an unknown gender would look like a known neutral one.
    if (!hasUserFields && TemplateFields::canAutoFillRecipientFields(content, guess, forms)) {
        return {Presentation::Kind::paste,
                TemplateFields::renderTemplate(content, {}, recipient, now, clipboard)};
    }
    return {Presentation::Kind::preview,
            TemplateFields::renderTemplate(content, {}, recipient, now, clipboard)};
}
