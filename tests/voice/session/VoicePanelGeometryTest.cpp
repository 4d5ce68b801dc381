// Where the voice panel stands: its first place, and how it follows the height the bar asks for.
#include <VoicePanelGeometry.h>
#include <VoicePanelHost.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Checks the two pure calculations behind the panel's place: initialFrame for a new panel and
// resized for a change of height, where an empty result means that the panel is left alone. Both
// take the usable screen area as an optional, so the case without a screen is covered too. The
// tables write out the arithmetic, so each expected rectangle shows the rule it comes from.
// PrintTo stands in Qt's namespace so that GoogleTest finds it for QRectF even where Qt is built
// inside a namespace of its own.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRectF& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << " × " << r.height() << ")";
}
QT_END_NAMESPACE

namespace {

// A screen of 1920 × 1080 with a top bar of 25 points: usable from y 25 to 1080.
const QRectF kArea(0, 25, 1920, 1055);

// The gap below the panel is 16 % of the usable height. For kArea that is 168.8, so the bottom
// edge lies at 1080 - 168.8 = 911.2 and the top at 761.2.
TEST(VoicePanelGeometryTest, aNewPanelIsCentredWithItsBottomEdgeAboveTheUsableBottom) {
    struct Row {
        const char* name;
        std::optional<QRectF> area;
        QRectF frame;
    } const rows[] = {
        {"full HD below a top bar", kArea, QRectF(640, 1080 - 0.16 * 1055 - 150, 640, 150)},
        {"a second screen to the right", QRectF(1920, 0, 1280, 800),
         QRectF(1920 + 640 - 320, 800 - 128 - 150, 640, 150)},
        {"no screen", std::nullopt, QRectF(0, 0, 640, 150)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // QRectF compares approximately, so rounding in the 0.16 product does not fail the row.
        EXPECT_EQ(VoicePanelGeometry::initialFrame(row.area), row.frame);
    }
}

TEST(VoicePanelGeometryTest, aResizeFollowsTheRequestWithinTheScreen) {
    // The panel where a new one stands: bottom edge at 911.2.
    const QRectF first = VoicePanelGeometry::initialFrame(kArea);
    // For a QRectF the bottom is exactly y plus height, without the offset of one that the integer
    // QRect has.
    const double firstBottom = first.bottom();
    struct Row {
        const char* name;
        QRectF current;
        std::optional<QRectF> area;
        // Centring ignores the old bottom edge and moves the panel even at an unchanged height.
        // Only the vertical place changes: without a screen x stays 0, although the middle of 1200
        // would put it at 280.
        bool centered;
        // The request is first cut to 80 % of the usable height: 2000 becomes 0.8 × 1055 = 844,
        // and without a screen 800 becomes 0.8 × 900 = 720.
        double height;
        std::optional<QRectF> frame;  // none: the panel stays as it is
    } const rows[] = {
        {"centred", first, kArea, true, 400, QRectF(640, 25 + (1055 - 400) / 2.0, 640, 400)},
        {"centred at the same height still moves", first, kArea, true, 150,
         QRectF(640, 25 + (1055 - 150) / 2.0, 640, 150)},
        {"under half a point: nothing", first, kArea, false, 150.4, std::nullopt},
        {"half a point: resized", first, kArea, false, 150.5,
         QRectF(640, firstBottom - 150.5, 640, 150.5)},
        {"growing keeps the bottom edge", first, kArea, false, 300,
         QRectF(640, firstBottom - 300, 640, 300)},
        {"shrinking keeps the bottom edge", QRectF(640, 500, 640, 300), kArea, false, 200,
         QRectF(640, 600, 640, 200)},
        {"taller than 80 % is cut to 80 %", first, kArea, true, 2000,
         QRectF(640, 25 + (1055 - 844) / 2.0, 640, 844)},
        {"the bottom edge stays 12 above the usable bottom", QRectF(640, 900, 640, 180), kArea,
         false, 200, QRectF(640, 1080 - 12 - 200, 640, 200)},
        {"a panel dragged high keeps its top inside", QRectF(640, 30, 640, 150), kArea, false,
         600, QRectF(640, 25, 640, 600)},
        {"no screen: 1200 × 900 at the origin", QRectF(0, 0, 640, 150), std::nullopt, true, 800,
         QRectF(0, (900 - 720) / 2.0, 640, 720)},
        {"no screen, not centred", QRectF(0, 0, 640, 150), std::nullopt, false, 300,
         QRectF(0, 0, 640, 300)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QRectF> frame =
            VoicePanelGeometry::resized(row.current, row.area, row.centered, row.height);
        // This has to stop the test on a mismatch, because the block below reads both optionals.
        ASSERT_EQ(frame.has_value(), row.frame.has_value());
        if (frame) {
            // Comparing side by side names the coordinate that is off, with a tolerance of a few
            // rounding steps.
            EXPECT_DOUBLE_EQ(frame->x(), row.frame->x());
            EXPECT_DOUBLE_EQ(frame->y(), row.frame->y());
            EXPECT_DOUBLE_EQ(frame->width(), row.frame->width());
            EXPECT_DOUBLE_EQ(frame->height(), row.frame->height());
        }
    }
}

}  // namespace
