#include "RecipientDetector.h"

#include "FirstNameLexicon.h"

#include <LanguageRecognizer.h>

RecipientDetector::RecipientDetector(const LanguageRecognizer* recognizer,
                                     GenderLookup genderForFirstName)
    : m_recognizer(recognizer),
      m_genderForFirstName(genderForFirstName ? std::move(genderForFirstName)
                                              : GenderLookup(&FirstNameLexicon::genderForFirstName)) {}

RecipientGuess RecipientDetector::detect(const QStringList& sources) const {
    Q_UNUSED(sources);
    return {};
}

std::optional<RecipientGuess> RecipientDetector::detectOne(const QString&) const { return {}; }
std::optional<RecipientGuess> RecipientDetector::parseName(const QString&) const { return {}; }
std::optional<RecipientGuess> RecipientDetector::fromHeader(const QString&) const { return {}; }
std::optional<RecipientGuess> RecipientDetector::fromSignOff(const QString&) const { return {}; }
std::optional<RecipientGuess> RecipientDetector::fromGreeting(const QString&) const { return {}; }
std::optional<RecipientGuess> RecipientDetector::fromEmailAddress(const QString&) const {
    return {};
}
std::optional<SalutationLanguage> RecipientDetector::languageOfSources(const QStringList&) const {
    return {};
}
std::optional<SalutationLanguage> RecipientDetector::languageByRecognizer(const QString&) const {
    return {};
}
std::optional<SalutationGender> RecipientDetector::titleGender(const QString&) { return {}; }
void RecipientDetector::assignNames(const QStringList&, RecipientGuess&) {}
std::optional<SalutationLanguage> RecipientDetector::languageFromCues(const QString&) {
    return {};
}
std::optional<SalutationGender> RecipientDetector::lexiconGender(const QString& firstName) const {
    return m_genderForFirstName(firstName);
}
