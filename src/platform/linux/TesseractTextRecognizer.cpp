#include "TesseractTextRecognizer.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#ifdef _OPENMP
#include <omp.h>
#endif

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Screenshots are the usual input; the engine guesses badly when it is told nothing.
constexpr int kAssumedPixelsPerInch = 96;

// One byte per pixel, dark text on white.
QImage grayscaleOnWhite(const QImage& image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_Grayscale8);
    QImage canvas(image.size(), QImage::Format_RGB32);
    if (canvas.isNull()) return {};
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, image);
    }
    return canvas.convertToFormat(QImage::Format_Grayscale8);
}

QString recognizeLines(tesseract::TessBaseAPI& api) {
    if (api.Recognize(nullptr) != 0) return {};
    std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
    if (!iterator) return {};
    QStringList lines;
    do {
        std::unique_ptr<char[]> utf8(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!utf8) continue;
        const QString line = QString::fromUtf8(utf8.get()).trimmed();
        if (!line.isEmpty()) lines.append(line);
    } while (iterator->Next(tesseract::RIL_TEXTLINE));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

TesseractTextRecognizer::TesseractTextRecognizer(QString tessdataDirectory)
    : m_tessdataDirectory(std::move(tessdataDirectory)) {}

QString TesseractTextRecognizer::recognizeText(const QImage& image) const {
    if (image.isNull() || image.width() > kMaxSidePixels || image.height() > kMaxSidePixels) {
        return {};
    }
#ifdef _OPENMP
    // The engine's teams spin at their barriers while they wait for each other. On a machine
    // whose cores are all taken, a team of four or more spent about 50 s of CPU on an image that
    // one thread reads in a second. With dynamic teams the OpenMP runtime gives the engine only
    // as many threads as the load leaves free (all of them on an idle machine). The setting
    // belongs to the calling thread, so the language models' teams elsewhere are left alone.
    omp_set_dynamic(1);
#endif
    try {
        const QImage gray = grayscaleOnWhite(image);
        if (gray.isNull()) return {};

        tesseract::TessBaseAPI api;
        const QByteArray dataPath = m_tessdataDirectory.toLocal8Bit();
        // The engine's own chatter (resolution guesses, skipped lines) is no diagnostic of ours.
        const std::vector<std::string> names{"debug_file"};
        const std::vector<std::string> values{"/dev/null"};
        if (api.Init(dataPath.isEmpty() ? nullptr : dataPath.constData(), "deu+eng",
                     tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0) {
            return {};
        }
        api.SetPageSegMode(tesseract::PSM_AUTO);
        api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
        api.SetSourceResolution(kAssumedPixelsPerInch);
        QString text = recognizeLines(api);
        api.End();
        return text;
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
}
