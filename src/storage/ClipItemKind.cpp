/*
 * Maps each clip kind to its stored string and back, and to a German label that serves as the
 * lookup key for the interface language.
 */
#include "ClipItemKind.h"

#include "AppLanguage.h"

namespace ClipItemKinds {

QString rawValue(ClipItemKind kind) {
    switch (kind) {
    case ClipItemKind::text: return QStringLiteral("text");
    case ClipItemKind::richText: return QStringLiteral("richText");
    case ClipItemKind::url: return QStringLiteral("url");
    case ClipItemKind::image: return QStringLiteral("image");
    case ClipItemKind::file: return QStringLiteral("file");
    case ClipItemKind::color: return QStringLiteral("color");
    }
    // Reached only by a value outside the enumerators, such as a bad cast, which then passes as
    // text.
    return QStringLiteral("text");
}

std::optional<ClipItemKind> fromRawValue(QStringView raw) {
    // Compares with rawValue itself, so both directions share one set of strings; a kind missing
    // from kAllClipItemKinds could be written but not read back.
    for (ClipItemKind kind : kAllClipItemKinds) {
        if (raw == rawValue(kind)) return kind;
    }
    return std::nullopt;
}

QString labelKey(ClipItemKind kind) {
    switch (kind) {
    case ClipItemKind::text: return QStringLiteral("Text");
    case ClipItemKind::richText: return QStringLiteral("Formatierter Text");
    case ClipItemKind::url: return QStringLiteral("Link");
    case ClipItemKind::image: return QStringLiteral("Bild");
    case ClipItemKind::file: return QStringLiteral("Datei");
    case ClipItemKind::color: return QStringLiteral("Farbe");
    }
    return QStringLiteral("Text");
}

QString label(ClipItemKind kind) {
    return localized(labelKey(kind));
}

}  // namespace ClipItemKinds
