// Where the panel opens and what its saved frame may be.
#include <PanelPlacement.h>

#include <gtest/gtest.h>

namespace {

using PanelPlacement::Screen;

// Two screens side by side; the first has a 30-pixel bar at the top.
const QList<Screen> kScreens = {
    {QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)},
    {QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1400)},
};

TEST(PanelWindowPlacementTest, SavedSizeIsUsedOnlyWhenItParsesAndMeetsTheMinimum) {
    struct Case { std::optional<QString> saved; QSize expected; };
    const Case cases[] = {
        {std::nullopt, QSize(720, 480)},
        {QStringLiteral("{559, 800}"), QSize(720, 480)},
        {QStringLiteral("{800, 359}"), QSize(720, 480)},
        {QStringLiteral("{560, 360}"), QSize(560, 360)},
        {QStringLiteral("{900.4, 600.6}"), QSize(900, 601)},
        {QStringLiteral("900x600"), QSize(720, 480)},
        {QStringLiteral("{9e99, 600}"), QSize(720, 480)},
        {QString(), QSize(720, 480)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelPlacement::initialSize(c.saved), c.expected)
            << c.saved.value_or("<none>").toStdString();
    }
}

// A saved origin is used while the panel placed there touches some screen's free area, and the
// panel is pushed wholly into the free area of the screen it overlaps most.
TEST(PanelWindowPlacementTest, SavedOriginIsKeptInsideTheFreeAreaOfTheScreenItTouches) {
    const QSize size(720, 480);
    struct Case { std::optional<QString> saved; std::optional<QPoint> expected; };
    const Case cases[] = {
        {QStringLiteral("{100, 200}"), QPoint(100, 200)},
        {QStringLiteral("{3000, 100}"), QPoint(3000, 100)},
        // Almost entirely off screen, one pixel column still overlaps: pushed in.
        {QStringLiteral("{-719, 300}"), QPoint(0, 300)},
        // The top-left corner: below the first screen's bar.
        {QStringLiteral("{0, 0}"), QPoint(0, 30)},
        // Across the border of the two screens, mostly on the second; past the bottom.
        {QStringLiteral("{1800, 1200}"), QPoint(1920, 1400 - 480)},
        {QStringLiteral("{100, -475}"), std::nullopt},
        {QStringLiteral("{-5000, -5000}"), std::nullopt},
        {QStringLiteral("{5000, 0}"), std::nullopt},
        {QStringLiteral("nonsense"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelPlacement::savedOrigin(c.saved, size, kScreens), c.expected)
            << c.saved.value_or("<none>").toStdString();
    }
    EXPECT_EQ(PanelPlacement::savedOrigin(QStringLiteral("{100, 200}"), size, {}), std::nullopt);
}

TEST(PanelWindowPlacementTest, CentresOnTheScreenUnderTheMouseRaisedBySixPercent) {
    const QSize size(720, 480);
    // Mouse on the second screen: centred on its free area, 6 % of 1400 = 84 higher.
    EXPECT_EQ(PanelPlacement::centredOrigin(QPoint(2500, 700), size, kScreens, 0),
              QPoint(1920 + 1280 - 360, 700 - 240 - 84));
    // Mouse on the first: its free area starts below the bar.
    EXPECT_EQ(PanelPlacement::centredOrigin(QPoint(10, 10), size, kScreens, 0),
              QPoint(960 - 360, 30 + 525 - 240 - 63));
    // Mouse on no screen: the primary one.
    EXPECT_EQ(PanelPlacement::centredOrigin(QPoint(-100, -100), size, kScreens, 1),
              QPoint(1920 + 1280 - 360, 700 - 240 - 84));
    EXPECT_EQ(PanelPlacement::centredOrigin(QPoint(-100, -100), size, kScreens, -1),
              std::nullopt);
    EXPECT_EQ(PanelPlacement::centredOrigin(QPoint(0, 0), size, {}, 0), std::nullopt);
}

TEST(PanelWindowPlacementTest, SavedFrameTextsRoundTrip) {
    EXPECT_EQ(PanelPlacement::pointText(QPoint(-12, 30)), "{-12, 30}");
    EXPECT_EQ(PanelPlacement::parsePoint("{-12, 30}"), QPoint(-12, 30));
    EXPECT_EQ(PanelPlacement::parseSize(PanelPlacement::sizeText(QSize(800, 600))),
              QSize(800, 600));
}

TEST(PanelWindowPlacementTest, ListWidthBesideThePreview) {
    struct Case { double width; double fraction; bool preview; double list; };
    const Case cases[] = {
        {639, 0.42, false, 639}, {640, 0.42, true, 268}, {700, 0.42, true, 294},
        {1000, 0.9, true, 700},  {640, 0.1, true, 260},  {900, 0.1, true, 260},
        {500, 0.9, false, 500},  {718, 0.42, true, 301}, {718.5, 0.9, true, 418},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelPlacement::showsPreview(c.width), c.preview) << c.width;
        EXPECT_DOUBLE_EQ(PanelPlacement::listWidth(c.width, c.fraction), c.list)
            << c.width << " " << c.fraction;
    }
}

TEST(PanelWindowPlacementTest, QuickLookSizeAndPlacement) {
    EXPECT_EQ(PanelPlacement::quickLookSize(QRect(0, 0, 1000, 700)), QSize(550, 490));
    EXPECT_EQ(PanelPlacement::quickLookSize(QRect(0, 0, 2560, 1400)), QSize(860, 680));
    const QRect area(0, 0, 1000, 700);
    // Centred on the panel.
    EXPECT_EQ(PanelPlacement::centredWithin(QRect(200, 100, 600, 400), QSize(200, 100), area),
              QPoint(400, 250));
    // Pushed inside the area.
    EXPECT_EQ(PanelPlacement::centredWithin(QRect(900, 600, 200, 200), QSize(300, 300), area),
              QPoint(700, 400));
    // Too large: the left and bottom edges lie on the area's.
    EXPECT_EQ(PanelPlacement::centredWithin(QRect(0, 0, 100, 100), QSize(1200, 900), area),
              QPoint(0, -200));
}

TEST(PanelWindowPlacementTest, WarmUpShowsOnePixelOnAScreenAndNothingOnAnother) {
    using PanelPlacement::Screen;
    const QSize panel(720, 480);
    const Screen left{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050)};
    const Screen right{QRect(1920, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
    const Screen below{QRect(0, 1080, 1920, 1080), QRect(0, 1080, 1920, 1080)};
    const Screen diagonal{QRect(1920, 1080, 1920, 1080), QRect(1920, 1080, 1920, 1080)};
    struct Case {
        const char* name;
        QList<Screen> screens;
        std::optional<QPoint> origin;
    };
    const Case cases[] = {
        {"one screen", {left}, QPoint(1919, 1079)},
        {"a screen to the right is skipped", {left, right}, QPoint(3839, 1079)},
        {"a screen below is skipped", {left, below}, QPoint(1919, 2159)},
        {"every corner covered", {left, right, below, diagonal}, QPoint(3839, 2159)},
        {"no screen", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QPoint> origin = PanelPlacement::warmUpOrigin(panel, c.screens);
        EXPECT_EQ(origin, c.origin) << c.name;
        if (!origin) continue;
        // Exactly one pixel of the panel lies on the screens.
        const QRect placed(*origin, panel);
        int pixels = 0;
        for (const Screen& screen : c.screens) {
            const QRect shared = screen.frame.intersected(placed);
            pixels += shared.width() * shared.height();
        }
        EXPECT_EQ(pixels, 1) << c.name;
    }
}

}  // namespace
