/*
 * Collects the pieces of an answer into one running text.
 */
#include "ThinkingFilter.h"

QString ThinkingFilter::stripThinking(const QString& text) {
    return text;
}

QString ThinkingFilter::append(const QString& piece) {
    m_accumulated += piece;
    return piece;
}
