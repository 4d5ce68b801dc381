#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The tone a request is written in; its line is appended to the system prompt. Raw values equal
// the case names.
enum class TonePreset { friendly, brief, professional, apologetic, swissGerman, businessEnglish };

inline constexpr std::array<TonePreset, 6> kAllTonePresets = {
    TonePreset::friendly,   TonePreset::brief,       TonePreset::professional,
    TonePreset::apologetic, TonePreset::swissGerman, TonePreset::businessEnglish};

namespace TonePresets {

QString rawValue(TonePreset tone);
// Exact, case-sensitive; none for any other text.
std::optional<TonePreset> fromRawValue(QStringView raw);
// In the interface language.
QString title(TonePreset tone);
// The tone line of the system prompt, in the interface language.
QString instruction(TonePreset tone);

}  // namespace TonePresets
