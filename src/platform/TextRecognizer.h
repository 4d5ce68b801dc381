#pragma once

#include <QString>

class QImage;

// Reads the text in an image (optical character recognition), German and English.
//
// Implementations are safe to call from several threads at once. A call blocks for as long as
// recognition takes (hundreds of milliseconds for a screenshot), so callers run it off the main
// thread.
class TextRecognizer {
public:
    virtual ~TextRecognizer();

    // The recognised text of `image`: one element per recognised line, in reading order, joined
    // with "\n". Every failure (no engine, no language data, an image the engine cannot take)
    // gives the empty string, the same as an image without text.
    virtual QString recognizeText(const QImage& image) const = 0;
};
