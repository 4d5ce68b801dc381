#include "RecipientAIDetection.h"

#include "Prompts.h"

namespace RecipientAIDetection {

QString instruction() { return {}; }

QString userPrompt(const QStringList& sources) {
    return Prompts::userPrompt(instruction(), sources.join(kSourceSeparator), {});
}

void parseAIAnswer(const QString& answer, Fields& fields) {
    Q_UNUSED(answer);
    Q_UNUSED(fields);
}

}  // namespace RecipientAIDetection
