/*
 * Collects the texts in which a recipient may be found, from the clipboard, the clip store and a
 * template, and runs the detection over given sources.
 */
#include "AppEnvironment.h"

#include <Clipboard.h>
#include <RecipientDetector.h>

std::optional<QString> AppEnvironment::clipboardPlainText() const {
    return m_parts.clipboard->readPlainText();
}

RecipientSources AppEnvironment::recipientSources(const QString& templateText) const {
    return RecipientSources::collect(clipboardPlainText(), store(), templateText);
}

RecipientGuess AppEnvironment::detectRecipient(const QStringList& sources) const {
    return RecipientDetector(m_parts.languageRecognizer).detect(sources);
}
