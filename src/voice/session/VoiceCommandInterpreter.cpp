#include "VoiceCommandInterpreter.h"

// Stubs until the interpretation is built.
std::optional<VoiceInstruction> VoiceCommandInterpreter::parseVoiceInstruction(
    const QString&, const QList<VoicePreset>&) {
    return std::nullopt;
}
bool VoiceCommandInterpreter::containsAnyPhrase(const QString&, const QStringList&) { return false; }
std::optional<TranslationLanguage> VoiceCommandInterpreter::translationTargetLanguage(const QString&) {
    return std::nullopt;
}
bool VoiceCommandInterpreter::isInsertRequest(const QString&) { return false; }
std::u32string VoiceCommandInterpreter::normalizedForTitleMatch(const QString&) { return {}; }
bool VoiceCommandInterpreter::spokenTitleMatches(const QString&, const QString&) { return false; }
bool VoiceCommandInterpreter::replacesBestMatch(const TitledResource&, const TitledResource&) {
    return false;
}
std::optional<VoiceCommandInterpreter::TitledResource> VoiceCommandInterpreter::spokenTitleMatch(
    const QString&, const QList<TitledResource>&) {
    return std::nullopt;
}
std::optional<VoiceCommandInterpreter::TitledResource> VoiceCommandInterpreter::insertRequestMatch(
    const QString&, const QList<TitledResource>&) {
    return std::nullopt;
}
bool VoiceCommandInterpreter::isReplyInstruction(const QString&, const QString&) { return false; }
std::optional<QString> VoiceCommandInterpreter::appliedLocally(const VoiceAction&, const QString&) {
    return std::nullopt;
}
QString VoiceCommandInterpreter::sortedLines(const QString&) { return {}; }
