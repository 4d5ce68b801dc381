#pragma once

#include <QLatin1StringView>
#include <QVariantMap>
#include <optional>

// The switch that enables local speech recognition. It is the entry "TVRWhisperFeatureEnabled"
// of the program's information dictionary, which the build fills from its
// TAVRIN_WHISPER_FEATURE option; callers read it anew each time.
namespace VoiceFeature {

inline constexpr QLatin1StringView kSwitchKey{"TVRWhisperFeatureEnabled"};

// The program's information dictionary as built.
QVariantMap programInformation();

}  // namespace VoiceFeature

// On for: a Boolean true; a number other than 0; a text that is "1", "true" or "yes" in any
// letter case. Off for no dictionary, no entry, and every other value.
bool isVoiceFeatureEnabled(const std::optional<QVariantMap>& information);
