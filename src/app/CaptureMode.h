#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// How the program treats clipboard changes. Stored under "captureMode" by its raw value.
enum class CaptureMode {
    active,     // "ein": captured and kept under the normal retention rules
    forgetful,  // "vergesslich": captured; every clip expires after "forgetInterval" seconds
    off,        // "aus": the watcher is paused, nothing is captured
};

inline constexpr std::array<CaptureMode, 3> kAllCaptureModes = {
    CaptureMode::active, CaptureMode::forgetful, CaptureMode::off};

namespace CaptureModes {

QString rawValue(CaptureMode mode);
// The mode whose raw value is exactly `raw`; none for any other text.
std::optional<CaptureMode> fromRawValue(QStringView raw);

}  // namespace CaptureModes

Q_DECLARE_METATYPE(CaptureMode)
