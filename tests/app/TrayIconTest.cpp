// Which tray icon shows when, when it bounces, and the drawn icon of active mode.

#include <TrayIconPainter.h>
#include <TrayIconState.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using Symbol = TrayIconState::Symbol;

TEST(TrayIconStateTest, StackWinsOverEveryCaptureMode) {
    // The six rows are all the combinations of the stack flag with the three capture modes. With
    // the stack active the expected symbol is the same in each mode, so the mode only decides
    // while the flag is false.
    struct Case {
        bool stackActive;
        CaptureMode mode;
        Symbol expected;
    } cases[] = {
        {false, CaptureMode::active, Symbol::drawnClipboard},
        {false, CaptureMode::forgetful, Symbol::hourglass},
        {false, CaptureMode::off, Symbol::emptyClipboard},
        {true, CaptureMode::active, Symbol::stack},
        {true, CaptureMode::forgetful, Symbol::stack},
        {true, CaptureMode::off, Symbol::stack},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrayIconState::symbolFor(c.stackActive, c.mode), c.expected)
            << c.stackActive << " " << static_cast<int>(c.mode);
    }
}

TEST(TrayIconStateTest, SymbolsBounceOncePerCaptureTheDrawnIconNever) {
    // The last argument is the starting capture counter, and each update is judged against the
    // state the earlier ones left, so the order of the calls matters.
    TrayIconState state(false, CaptureMode::active, 10);
    EXPECT_FALSE(state.update(false, CaptureMode::active, 11)) << "active mode never bounces";

    // The counter was already 11 in the call before. This also shows that active mode takes the
    // new count over without a bounce; had it kept 10, the switch to forgetful would look like a
    // capture.
    EXPECT_FALSE(state.update(false, CaptureMode::forgetful, 11)) << "a mode change is no capture";
    EXPECT_EQ(state.symbol(), Symbol::hourglass);
    EXPECT_TRUE(state.update(false, CaptureMode::forgetful, 12));
    EXPECT_FALSE(state.update(false, CaptureMode::forgetful, 12)) << "same counter, no bounce";

    // Symbol and counter change in the same call here. The mode is active, yet the stack's symbol
    // is the one shown, so the capture from 12 to 13 bounces.
    EXPECT_TRUE(state.update(true, CaptureMode::active, 13)) << "the stack symbol bounces";
    // A jump of two, from 13 to 15, is still answered by a single true.
    EXPECT_TRUE(state.update(false, CaptureMode::off, 15));
    EXPECT_EQ(state.symbol(), Symbol::emptyClipboard);
}

namespace {

// The icon needs QtGui's font-free painting only; an application is still required by QImage
// painting on some platforms.
class TrayIconPainterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QGuiApplication keeps referring to argc and argv for as long as it lives, so they are
        // static like the application itself.
        static int argc = 1;
        static char name[] = "tray-icon-test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so an existing one is reused.
        if (QGuiApplication::instance() == nullptr) {
            static QGuiApplication app(argc, argv);
        }
    }

    // Coordinates are cut off to whole pixels: 0.63 of a width of 18 is 11.34, which reads row 11.
    static int alphaAt(const QImage& image, qreal x, qreal y) {
        return qAlpha(image.pixel(static_cast<int>(x), static_cast<int>(y)));
    }
};

}  // namespace

TEST_F(TrayIconPainterTest, NoActivePainterDrawsNothing) {
    EXPECT_FALSE(TrayIconPainter::drawMenuBarIcon(nullptr, QRectF(0, 0, 18, 18)));
    // A painter that was never begun on a device is inactive, a different case from the null
    // pointer above.
    QPainter inactive;
    EXPECT_FALSE(TrayIconPainter::drawMenuBarIcon(&inactive, QRectF(0, 0, 18, 18)));
}

TEST_F(TrayIconPainterTest, DrawnIconScalesWithItsWidth) {
    for (const int w : {18, 36, 72}) {
        SCOPED_TRACE(w);
        QImage image(w, w, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels; without the fill the checks for alpha 0 would
        // read garbage.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ASSERT_TRUE(TrayIconPainter::drawMenuBarIcon(&painter, QRectF(0, 0, w, w)));
        painter.end();

        // The tick's lowest point (0.5 W, 0.63 W from the top) and the left edge of the
        // rounded rectangle (0.18 W) are inked, opaque black.
        EXPECT_GT(alphaAt(image, 0.5 * w, 0.63 * w), 200);
        // The bound is lower than for the tick because a pixel on the outline's edge may be only
        // partly covered.
        EXPECT_GT(alphaAt(image, 0.18 * w, 0.5 * w), 100);
        EXPECT_EQ(qRed(image.pixel(int(0.5 * w), int(0.63 * w))), 0);
        // Inside the rectangle below the tick, and outside it at the corners: nothing.
        EXPECT_EQ(alphaAt(image, 0.5 * w, 0.76 * w), 0);
        EXPECT_EQ(alphaAt(image, 0.02 * w, 0.02 * w), 0);
        EXPECT_EQ(alphaAt(image, 0.95 * w, 0.95 * w), 0);
    }
}

TEST_F(TrayIconPainterTest, EverySymbolInksItsImageAndTheBounceLiftsIt) {
    for (const Symbol symbol :
         {Symbol::drawnClipboard, Symbol::hourglass, Symbol::emptyClipboard, Symbol::stack}) {
        const QImage rest = TrayIconPainter::iconImage(symbol, 32, Qt::white);
        const QImage lifted = TrayIconPainter::iconImage(symbol, 32, Qt::white, 4);
        ASSERT_EQ(rest.size(), QSize(32, 32));
        int inked = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                inked += qAlpha(rest.pixel(x, y)) > 0 ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 40) << static_cast<int>(symbol);
        // A lift of 4 moves the picture up four rows: row 0 of the lifted image must equal row 4
        // at rest, and row 23 must equal row 27. The lifted image's last eight rows are not
        // compared.
        EXPECT_EQ(lifted.copy(0, 0, 32, 24), rest.copy(0, 4, 32, 24)) << static_cast<int>(symbol);
    }
}

TEST_F(TrayIconPainterTest, WarningBadgeMarksEverySymbolAndLeavesTheRest) {
    for (const Symbol symbol :
         {Symbol::drawnClipboard, Symbol::hourglass, Symbol::emptyClipboard, Symbol::stack}) {
        for (const int size : {16, 32}) {
            // Puts both loop values into one number: symbol value 2 at size 16 is traced as 216.
            SCOPED_TRACE(static_cast<int>(symbol) * 100 + size);
            const QImage plain = TrayIconPainter::iconImage(symbol, size, Qt::white);
            const QImage warned = TrayIconPainter::iconImage(symbol, size, Qt::white, 0, true);
            // Inside the triangle, beside the exclamation mark: the warning colour, opaque.
            const QColor badge = warned.pixelColor(int(0.58 * size), int(0.92 * size));
            // Alpha needs its own check, since QColor::rgb() leaves it out. The pixel read is (9,
            // 14) at size 16 and (18, 29) at size 32.
            EXPECT_EQ(badge.alpha(), 255);
            EXPECT_EQ(badge.rgb(), TrayIconPainter::kWarningColor.rgb());
            // The symbol's upper half is untouched.
            EXPECT_EQ(warned.copy(0, 0, size, size * 3 / 8), plain.copy(0, 0, size, size * 3 / 8));
        }
    }
}
