#pragma once

#include "TextRecognizer.h"

#include <QSize>

// A recognizer that answers every image with the text the test sets, and counts its calls.
// Single-threaded use only.
class FakeTextRecognizer : public TextRecognizer {
public:
    QString recognizeText(const QImage& image) const override;

    void setText(const QString& text) { m_text = text; }
    int callCount() const { return m_callCount; }
    // Size of the image of the latest call; invalid before the first call.
    QSize lastImageSize() const { return m_lastImageSize; }

private:
    QString m_text;
    mutable int m_callCount = 0;
    mutable QSize m_lastImageSize;
};
