#pragma once

#include "TextRecognizer.h"

#include <QString>

// Text recognition with Tesseract's LSTM engine, German first, then English ("deu+eng").
//
// Each call runs its own engine instance, so calls on different threads do not share state and
// nothing stays in memory between calls.
class TesseractTextRecognizer : public TextRecognizer {
public:
    // The longer side an image may have, in pixels. The engine keeps coordinates in 16 bits.
    static constexpr int kMaxSidePixels = 32767;

    // `tessdataDirectory` holds "deu.traineddata" and "eng.traineddata"; empty means Tesseract's
    // own default (TESSDATA_PREFIX, else the distribution's folder).
    explicit TesseractTextRecognizer(QString tessdataDirectory = {});

    // Images with an alpha channel are laid on white first (text copied from a transparent
    // surface is usually dark on nothing). Null images and images with a side over
    // kMaxSidePixels give the empty string without running the engine.
    QString recognizeText(const QImage& image) const override;

private:
    QString m_tessdataDirectory;
};
