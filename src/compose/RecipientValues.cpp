/*
 * Holds one recipient and reports every real change through the single signal changed(). Each
 * setter returns early when the value is equal, so a two-way binding that writes back what it just
 * read ends there instead of looping. The raw-text setters convert first and then go through the
 * typed ones, so they share that check.
 */
#include "RecipientValues.h"

RecipientValues::RecipientValues(QObject* parent) : QObject(parent) {}

void RecipientValues::setGender(std::optional<SalutationGender> gender) {
    if (gender == m_gender) return;
    m_gender = gender;
    emit changed();
}

void RecipientValues::setLanguage(SalutationLanguage language) {
    if (language == m_language) return;
    m_language = language;
    emit changed();
}

void RecipientValues::setFirstName(const QString& name) {
    if (name == m_firstName) return;
    m_firstName = name;
    emit changed();
}

void RecipientValues::setLastName(const QString& name) {
    if (name == m_lastName) return;
    m_lastName = name;
    emit changed();
}

QString RecipientValues::genderRaw() const {
    return m_gender ? SalutationGenders::rawValue(*m_gender) : QString();
}

QString RecipientValues::languageRaw() const {
    return SalutationLanguages::rawValue(m_language);
}

void RecipientValues::setGenderRaw(const QString& raw) {
    if (raw.isEmpty()) {
        setGender(std::nullopt);
    } else if (const std::optional<SalutationGender> gender = SalutationGenders::fromRawValue(raw)) {
        setGender(gender);
    }
}

// Unlike the gender, the language has no unset state, so text that converts to no language leaves
// the current one standing.
void RecipientValues::setLanguageRaw(const QString& raw) {
    if (const std::optional<SalutationLanguage> language = SalutationLanguages::fromRawValue(raw)) {
        setLanguage(*language);
    }
}
