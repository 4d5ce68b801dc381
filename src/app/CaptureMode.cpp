/*
 * Converts capture modes to their stored text and back; fromRawValue() searches the results of
 * rawValue(), so the texts are written in one place only.
 */
#include "CaptureMode.h"

QString CaptureModes::rawValue(CaptureMode mode) {
    switch (mode) {
    case CaptureMode::active: return QStringLiteral("ein");
    case CaptureMode::forgetful: return QStringLiteral("vergesslich");
    case CaptureMode::off: return QStringLiteral("aus");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("ein");
}

std::optional<CaptureMode> CaptureModes::fromRawValue(QStringView raw) {
    for (CaptureMode mode : kAllCaptureModes) {
        if (raw == rawValue(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}
