#pragma once

#include <QString>

#include <string>
#include <string_view>

// Joins the bytes of a model's token pieces into text. A token may end inside a multi-byte UTF-8
// character (an emoji or an umlaut split over two tokens): those bytes are held back until the
// character is complete, so every piece handed out is whole characters.
class Utf8PieceBuffer {
public:
    // Adds `bytes` and returns the text of every character now complete (empty when none is).
    QString take(std::string_view bytes);
    // Whatever is still held, at the end of the text; an incomplete character becomes U+FFFD.
    QString flush();

    bool holdsBytes() const { return !m_pending.empty(); }

private:
    std::string m_pending;
};
