#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// Decodes stored image bytes for the preview. The bytes are untrusted (they came from another
// program's clipboard): a picture whose decoded form would take more than kAllocationLimitMB,
// or whose side exceeds kMaxSide pixels, is refused before any pixel memory is allocated.
//
// Pure; safe on any thread. Meant to run off the main thread.
namespace PreviewImageDecoder {

inline constexpr int kAllocationLimitMB = 128;
inline constexpr int kMaxSide = 16384;

// None for empty bytes, an unknown format, a refused size or broken data.
std::optional<QImage> decode(const QByteArray& bytes);

}  // namespace PreviewImageDecoder
