#pragma once

#include <QString>

// A model's think blocks ("<think>" … "</think>", exact case) removed from its answer as it
// grows. The answer arrives in raw pieces; append() hands back only what became visible since
// the last call, and finish() the rest, so the deltas of one answer always join to
// stripThinking() of the whole answer.
//
// A delta never has to be taken back: what may still change is held until it is settled — the
// last character (a combining mark may still join it), a trailing start of "<think>", and a
// visible text of line feeds only (a run of two or more at the start is removed). Deltas are
// whole characters (grapheme clusters) except, possibly, the end handed out by finish().
class ThinkingFilter {
public:
    // The visible part of a whole answer: closed think blocks are removed and the texts around
    // them joined; an unclosed block hides everything after its opening tag (and the whole
    // answer when only white space stands before it). A visible text that then begins with two
    // line feeds loses every line feed at its start; nothing else is trimmed.
    static QString stripThinking(const QString& text);

    // Appends `piece` to the answer so far and returns the visible text that became settled
    // since the last call; empty when there is none (inside an open block, for instance).
    QString append(const QString& piece);
    // The answer is complete: returns the visible text not handed out yet.
    QString finish();

    const QString& accumulated() const { return m_accumulated; }

private:
    QString m_accumulated;
    // What append() handed out so far; always a prefix of the visible text.
    QString m_emitted;
};
