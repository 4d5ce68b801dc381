// The symbol table: every symbol has its bundled file and draws something, an unknown symbol is
// drawn as the fallback, and the image provider reads nothing but the program's own icons.
#include <IconImageProvider.h>
#include <IconTable.h>

#include <QtApplicationEnvironment.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new QtApplicationEnvironment<QGuiApplication>("IconTableTest"));

bool hasDrawnPixel(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) return true;
    return false;
}

TEST(IconTableTest, EveryIconOfTheTableRenders) {
    IconTable icons;
    IconImageProvider provider;
    ASSERT_FALSE(IconTable::symbols().isEmpty());
    // A sheet of every icon, kept as an artifact to look at.
    const int columns = 8;
    const int rows = int((IconTable::symbols().size() + columns - 1) / columns);
    QImage sheet(columns * 40, rows * 40, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int index = 0;
    for (const QString& symbol : IconTable::symbols()) {
        SCOPED_TRACE(symbol.toStdString());
        EXPECT_TRUE(IconTable::hasSymbol(symbol));
        const QString id = icons.url(symbol, Qt::red).path().mid(1);
        QSize size;
        const QImage image = provider.requestImage(id, &size, QSize(32, 32));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(size, QSize(32, 32));
        EXPECT_TRUE(hasDrawnPixel(image));
        painter.drawImage((index % columns) * 40 + 4, (index / columns) * 40 + 4, image);
        ++index;
    }
    painter.end();
    QDir().mkpath(QStringLiteral(TAVRIN_TEST_ARTIFACTS_DIR));
    sheet.save(QStringLiteral(TAVRIN_TEST_ARTIFACTS_DIR "/icon-table.png"));
}

TEST(IconTableTest, SymbolNamesMapToTheirFiles) {
    struct Case {
        const char* symbol;
        const char* file;  // empty: not in the table
    } cases[] = {
        {"magnifyingglass", "magnifyingglass"},
        {"text.alignleft", "text-alignleft"},
        {"calendar.badge.clock", "calendar-badge-clock"},
        {"checkmark.circle.fill", "checkmark-circle-fill"},
        // The file's own name is no symbol, nor is anything outside the folder.
        {"text-alignleft", ""},
        {"star.fill", ""},
        {"", ""},
        {"../icons/xmark", ""},
        {"Xmark", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol);
        EXPECT_EQ(IconTable::fileFor(QString::fromUtf8(c.symbol)), QString::fromUtf8(c.file));
        EXPECT_EQ(IconTable::hasSymbol(QString::fromUtf8(c.symbol)), *c.file != '\0');
    }
}

TEST(IconTableTest, AnUnknownSymbolIsDrawnAsTheFallback) {
    IconTable icons;
    EXPECT_TRUE(IconTable::hasSymbol(IconTable::kFallbackSymbol));
    EXPECT_EQ(icons.url("star.fill", Qt::red), icons.url(IconTable::kFallbackSymbol, Qt::red));
    EXPECT_EQ(icons.url("xmark", QColor(0x11, 0x22, 0x33, 0x80)).toString(),
              QStringLiteral("image://icons/xmark/80112233"));
}

TEST(IconTableTest, TheProviderReadsOnlyItsOwnIcons) {
    IconImageProvider provider;
    EXPECT_TRUE(provider.requestImage("../../etc/passwd/ff000000", nullptr, {}).isNull());
    EXPECT_TRUE(provider.requestImage("xmark/red", nullptr, {}).isNull());
    EXPECT_TRUE(provider.requestImage("no-such-icon/ff000000", nullptr, {}).isNull());
    // An application the icon theme does not know: a transparent pixel, never an empty image.
    QSize size;
    const QImage none = provider.requestImage("_app/no.such.Application", &size, {});
    EXPECT_EQ(none.size(), QSize(1, 1));
    EXPECT_EQ(size, QSize(1, 1));
    EXPECT_FALSE(hasDrawnPixel(none));
    IconTable icons;
    EXPECT_FALSE(icons.hasAppIcon(QStringLiteral("no.such.Application")));
    EXPECT_TRUE(icons.appIconUrl(QStringLiteral("no.such.Application")).isEmpty());
    EXPECT_FALSE(icons.hasAppIcon(QString()));
}

}  // namespace
