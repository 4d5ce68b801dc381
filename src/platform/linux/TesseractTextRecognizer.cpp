#include "TesseractTextRecognizer.h"

#include <QImage>
#include <QLibrary>
#include <QPainter>
#include <QStringList>

#include <tesseract/capi.h>
#include <tesseract/version.h>

#ifdef _OPENMP
#include <omp.h>
#endif

#include <memory>
#include <new>
#include <type_traits>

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

// The engine's C interface, resolved from its library when the first image is read. Tesseract
// and what it brings along (curl, libarchive, Leptonica, TLS and directory clients: several
// megabytes mapped and relocated) stay out of a process that never reads an image. Loaded
// once, never unloaded; safe to reach from any thread.
class TesseractLibrary {
public:
    static const TesseractLibrary& instance() {
        static const TesseractLibrary library;
        return library;
    }

    bool isLoaded() const { return m_isLoaded; }

    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIInit4) init = nullptr;
    decltype(&TessBaseAPIEnd) end = nullptr;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode = nullptr;
    decltype(&TessBaseAPISetImage) setImage = nullptr;
    decltype(&TessBaseAPISetSourceResolution) setSourceResolution = nullptr;
    decltype(&TessBaseAPIRecognize) recognize = nullptr;
    decltype(&TessBaseAPIGetIterator) iterator = nullptr;
    decltype(&TessResultIteratorGetUTF8Text) utf8Text = nullptr;
    decltype(&TessResultIteratorNext) next = nullptr;
    decltype(&TessResultIteratorDelete) deleteIterator = nullptr;
    decltype(&TessDeleteText) deleteText = nullptr;

private:
    TesseractLibrary() {
        QLibrary library(QStringLiteral("tesseract"), TESSERACT_MAJOR_VERSION);
        if (!library.load()) return;
        const auto resolve = [&library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                library.resolve(name));
            return function != nullptr;
        };
        m_isLoaded = resolve(create, "TessBaseAPICreate") &&
                     resolve(destroy, "TessBaseAPIDelete") && resolve(init, "TessBaseAPIInit4") &&
                     resolve(end, "TessBaseAPIEnd") &&
                     resolve(setPageSegMode, "TessBaseAPISetPageSegMode") &&
                     resolve(setImage, "TessBaseAPISetImage") &&
                     resolve(setSourceResolution, "TessBaseAPISetSourceResolution") &&
                     resolve(recognize, "TessBaseAPIRecognize") &&
                     resolve(iterator, "TessBaseAPIGetIterator") &&
                     resolve(utf8Text, "TessResultIteratorGetUTF8Text") &&
                     resolve(next, "TessResultIteratorNext") &&
                     resolve(deleteIterator, "TessResultIteratorDelete") &&
                     resolve(deleteText, "TessDeleteText");
    }

    bool m_isLoaded = false;
};

QString recognizeLines(const TesseractLibrary& engine, TessBaseAPI* api) {
    if (engine.recognize(api, nullptr) != 0) return {};
    const std::unique_ptr<TessResultIterator, decltype(engine.deleteIterator)> iterator(
        engine.iterator(api), engine.deleteIterator);
    if (!iterator) return {};
    QStringList lines;
    do {
        const std::unique_ptr<char, decltype(engine.deleteText)> utf8(
            engine.utf8Text(iterator.get(), tesseract::RIL_TEXTLINE), engine.deleteText);
        if (!utf8) continue;
        const QString line = QString::fromUtf8(utf8.get()).trimmed();
        if (!line.isEmpty()) lines.append(line);
    } while (engine.next(iterator.get(), tesseract::RIL_TEXTLINE));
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

        const TesseractLibrary& engine = TesseractLibrary::instance();
        if (!engine.isLoaded()) return {};
        const std::unique_ptr<TessBaseAPI, decltype(engine.destroy)> api(engine.create(),
                                                                         engine.destroy);
        if (!api) return {};
        const QByteArray dataPath = m_tessdataDirectory.toLocal8Bit();
        // The engine's own chatter (resolution guesses, skipped lines) is no diagnostic of ours.
        char debugFile[] = "debug_file";
        char devNull[] = "/dev/null";
        char* names[] = {debugFile};
        char* values[] = {devNull};
        if (engine.init(api.get(), dataPath.isEmpty() ? nullptr : dataPath.constData(),
                        "deu+eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, names, values, 1,
                        false) != 0) {
            return {};
        }
        engine.setPageSegMode(api.get(), tesseract::PSM_AUTO);
        engine.setImage(api.get(), gray.constBits(), gray.width(), gray.height(), 1,
                        int(gray.bytesPerLine()));
        engine.setSourceResolution(api.get(), kAssumedPixelsPerInch);
        QString text = recognizeLines(engine, api.get());
        engine.end(api.get());
        return text;
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
}
