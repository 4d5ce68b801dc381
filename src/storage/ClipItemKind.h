#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// What a clip holds. Stored as its raw value; the order of `kAllClipItemKinds` is the order
// of all cases.
enum class ClipItemKind { text, richText, url, image, file, color };

inline constexpr std::array<ClipItemKind, 6> kAllClipItemKinds = {
    ClipItemKind::text, ClipItemKind::richText, ClipItemKind::url,
    ClipItemKind::image, ClipItemKind::file, ClipItemKind::color};

namespace ClipItemKinds {

QString rawValue(ClipItemKind kind);
// Exact, case-sensitive match on the raw values; none for any other text.
std::optional<ClipItemKind> fromRawValue(QStringView raw);
// German source label ("Text", "Formatierter Text", "Link", "Bild", "Datei", "Farbe").
QString labelKey(ClipItemKind kind);
// The label in the current interface language.
QString label(ClipItemKind kind);

}  // namespace ClipItemKinds
