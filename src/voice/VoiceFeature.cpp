/*
 * Supplies the built-in information dictionary and reads the speech switch out of one, treating
 * whatever it cannot interpret as off.
 */
#include "VoiceFeature.h"

#ifndef TAVRIN_WHISPER_FEATURE_ENABLED
// Applies when the build defines no value, so the feature is then on.
#define TAVRIN_WHISPER_FEATURE_ENABLED 1
#endif

QVariantMap VoiceFeature::programInformation() {
    return {{QString(kSwitchKey), bool(TAVRIN_WHISPER_FEATURE_ENABLED)}};
}

bool isVoiceFeatureEnabled(const std::optional<QVariantMap>& information) {
    if (!information || information->isEmpty()) return false;
    const auto found = information->constFind(QString(VoiceFeature::kSwitchKey));
    if (found == information->cend()) return false;
    const QVariant& value = *found;
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            // The numeric types above all go through double, so -1 and 0.5 also count as on.
            return value.toDouble() != 0.0;
        case QMetaType::QString: {
            // Lower-cased but not trimmed, so "YES" is on and " yes" is off.
            const QString text = value.toString().toLower();
            return text == QLatin1String("1") || text == QLatin1String("true") ||
                   text == QLatin1String("yes");
        }
        default:
            return false;
    }
}
