#pragma once

#include "CapturedContent.h"

#include <ClipItem.h>

#include <QDateTime>
#include <QString>
#include <optional>

// Largest image taken into the history, in bytes (50 MiB); one byte more is refused.
inline constexpr qint64 kMaxClipImageBytes = 52'428'800;
// Largest text taken into the history, in UTF-8 bytes (10 MiB); one byte more is refused.
// It holds for every text field of a clip, whatever its kind: the plain text, the rich-text
// data (in bytes) and the recognised text of an image.
inline constexpr qint64 kMaxClipTextBytes = 10'485'760;

// Turns one captured clipboard change into a new, unsaved clip, or none when it is not stored
// (an image over kMaxClipImageBytes; text missing, empty or over kMaxClipTextBytes; file paths
// whose joined text is over kMaxClipTextBytes).
// The first rule that applies decides the kind:
//   files -> file (paths joined by "\n" as the text; captured text, rich text and image dropped);
//   image -> image (with a JPEG thumbnail, none when it cannot be made; captured text kept
//            unless over kMaxClipTextBytes, rich text dropped; the size limit is tested before
//            anything is decoded);
//   text  -> color (isHexColorString or parseColorString), else url (isSingleWebURL),
//            else richText (carrying the RTF data), else text. The text is kept untrimmed; RTF
//            data over kMaxClipTextBytes is dropped, leaving a text clip.
// id, contentHash and expiresAt are left for the store and the capture handler to set.
std::optional<ClipItem> makeClipItem(const CapturedContent& content, const QDateTime& createdAt);

// True when `text` takes at most kMaxClipTextBytes in UTF-8 (as toUtf8() writes it). Measured
// without making the UTF-8 copy.
bool fitsClipTextLimit(const QString& text);

// True when `text`, trimmed of white space and line breaks, is "#" and then exactly 3, 6 or 8
// hexadecimal digits (ASCII or their full-width forms, either case).
bool isHexColorString(const QString& text);

// True when `text`, trimmed of white space and line breaks, holds no white space and is one
// http or https URL (scheme in any case) with a host.
bool isSingleWebURL(const QString& text);
