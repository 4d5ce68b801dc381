// Text recognition with the real engine and language data. Each recognition takes a few hundred
// milliseconds, so only the cases that need the engine run it.
#include <linux/TesseractTextRecognizer.h>

#include <QtApplicationEnvironment.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("TesseractTextRecognizerTest"));

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// `lines` in black DejaVu Sans, 28 px, on `background`.
QImage renderText(const QStringList& lines, QColor background, QImage::Format format) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile));
    EXPECT_GE(id, 0) << "font missing: " << kFontFile;
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setPixelSize(28);

    QImage image(900, 60 + 48 * int(lines.size()), format);
    image.fill(background);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i) painter.drawText(30, 60 + 48 * i, lines[i]);
    return image;
}

int editDistance(const QString& a, const QString& b) {
    std::vector<int> row(size_t(b.size()) + 1);
    std::iota(row.begin(), row.end(), 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[size_t(j)];
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1,
                                       diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[size_t(b.size())];
}

// The engine gets about one character in a hundred wrong (often a capital umlaut at the start
// of a line); a line may differ by that much and no more.
void expectLinesClose(const QString& recognised, const QStringList& expected) {
    const QStringList lines = recognised.split(u'\n');
    ASSERT_EQ(lines.size(), expected.size()) << recognised.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int tolerance = std::max(1, int(expected[i].size() / 20));
        EXPECT_LE(editDistance(lines[i], expected[i]), tolerance)
            << "got \"" << lines[i].toStdString() << "\", expected \"" << expected[i].toStdString() << "\"";
    }
}

const QStringList kGermanLines{
    u"Grüße aus Zürich, die Straße ist schön."_qs,
    u"Bitte überweisen Sie den Betrag bis Montag."_qs,
};

bool isEngineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libtesseract.so");
}

// First in this file: once any case has read an image, the engine stays in the process.
TEST(TesseractTextRecognizer, LoadsTheEngineWithTheFirstImageToRead) {
    const TesseractTextRecognizer recognizer;
    EXPECT_EQ(recognizer.recognizeText(QImage()), QString());
    EXPECT_FALSE(isEngineMapped());
    const QImage image = renderText(kGermanLines, Qt::white, QImage::Format_RGB32);
    expectLinesClose(recognizer.recognizeText(image), kGermanLines);
    EXPECT_TRUE(isEngineMapped());
}

TEST(TesseractTextRecognizer, ReadsGermanLinesJoinedByLineFeed) {
    const QImage image = renderText(kGermanLines, Qt::white, QImage::Format_RGB32);
    expectLinesClose(TesseractTextRecognizer().recognizeText(image), kGermanLines);
}

// Transparent pixels read as black when the alpha is simply dropped, which hides dark text.
TEST(TesseractTextRecognizer, ReadsDarkTextOnTransparentBackground) {
    const QStringList lines{u"Kontoauszug vom Januar"_qs};
    const QImage image = renderText(lines, Qt::transparent, QImage::Format_ARGB32);
    expectLinesClose(TesseractTextRecognizer().recognizeText(image), lines);
}

TEST(TesseractTextRecognizer, ImagesTheEngineCannotTakeGiveEmptyText) {
    const TesseractTextRecognizer recognizer;
    EXPECT_EQ(recognizer.recognizeText(QImage()), QString());
    const QImage tooWide(TesseractTextRecognizer::kMaxSidePixels + 1, 1, QImage::Format_Grayscale8);
    ASSERT_FALSE(tooWide.isNull());
    EXPECT_EQ(recognizer.recognizeText(tooWide), QString());
    QImage speck(1, 1, QImage::Format_RGB32);
    speck.fill(Qt::black);
    EXPECT_EQ(recognizer.recognizeText(speck), QString());
}

TEST(TesseractTextRecognizer, MissingLanguageDataGivesEmptyText) {
    QTemporaryDir emptyDirectory;
    ASSERT_TRUE(emptyDirectory.isValid());
    const QImage image = renderText(kGermanLines, Qt::white, QImage::Format_RGB32);
    EXPECT_EQ(TesseractTextRecognizer(emptyDirectory.path()).recognizeText(image), QString());
}

}  // namespace
