#include "VoicePresetTable.h"

#include <SettingsBackend.h>

QList<VoicePreset> VoicePresetTable::load(const SettingsBackend& settings) {
    return parse(settings.value(QString(kSettingsKey))).value_or(QList<VoicePreset>());
}

bool VoicePresetTable::add(SettingsBackend&, const QString&, const QString&) { return false; }

void VoicePresetTable::remove(SettingsBackend&, const QString&) {}

std::optional<QList<VoicePreset>> VoicePresetTable::parse(const QVariant&) {
    return std::nullopt;
}

QString VoicePresetTable::trimmed(const QString& text) { return text; }

bool VoicePresetTable::lessByName(const QString& first, const QString& second) {
    return first < second;
}
