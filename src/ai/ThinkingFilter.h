#pragma once

#include <QString>

// A model's think blocks ("<think>" … "</think>", exact case) removed from its answer as it
// grows. The answer arrives in raw pieces; append() hands back only what became visible since
// the last call, counted in characters (grapheme clusters), so a consumer appends the deltas and
// always holds stripThinking() of the whole text.
class ThinkingFilter {
public:
    // The visible part of a whole answer: closed think blocks are removed and the texts around
    // them joined; an unclosed block hides everything after its opening tag (and the whole
    // answer when only white space stands before it). An answer that then begins with two line
    // feeds loses every line feed at its start; nothing else is trimmed.
    static QString stripThinking(const QString& text);

    // Appends `piece` to the answer so far and returns the characters of the visible text beyond
    // those returned before; empty when nothing new became visible (inside an open block).
    QString append(const QString& piece);

    const QString& accumulated() const { return m_accumulated; }

private:
    QString m_accumulated;
    qsizetype m_emittedCharacters = 0;
};
