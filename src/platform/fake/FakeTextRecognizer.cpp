/*
 * Answers m_text whatever the image shows, noting only its size.
 */
#include "FakeTextRecognizer.h"

#include <QImage>

QString FakeTextRecognizer::recognizeText(const QImage& image) const {
    ++m_callCount;
    m_lastImageSize = image.size();
    return m_text;
}
