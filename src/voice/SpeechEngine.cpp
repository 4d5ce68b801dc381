/*
 * Builds the decoding options for a language and cleans the recognised segments into one
 * transcript.
 */
#include "SpeechEngine.h"

#include <QRegularExpression>

#include <algorithm>
#include <thread>

SpeechEngine::~SpeechEngine() = default;
SpeechEngineLoader::~SpeechEngineLoader() = default;

SpeechDecodingOptions SpeechDecodingOptions::forLanguage(
    const std::optional<QString>& languageCode) {
    SpeechDecodingOptions options;
    options.language = languageCode.value_or(QStringLiteral("auto"));
    // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into 1,
    // and 16 cores into 4.
    options.threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    return options;
}

QString joinedTranscript(const QStringList& segments) {
    static const QRegularExpression special(QStringLiteral("<\\|[^|<>]*\\|>"));
    static const QRegularExpression timestamp(QStringLiteral(
        "\\[\\d{1,2}(:\\d{2}){1,2}[.,]\\d{3} --> \\d{1,2}(:\\d{2}){1,2}[.,]\\d{3}\\]"));
    QStringList texts;
    texts.reserve(segments.size());
    // By value, since remove() edits the text in place and the caller's list is const.
    for (QString text : segments) {
        text.remove(special);
        text.remove(timestamp);
        texts.append(text);
    }
    return texts.join(QLatin1Char(' ')).trimmed();
}
