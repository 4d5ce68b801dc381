// Where the library window opens: the frame the user left it in, only while it lies on a
// screen, never smaller than the window allows.
#include <LibraryWindowPlacement.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// An empty `expected` means that the stored text gives no usable frame, and the window then opens
// as if nothing had been stored.
struct PlacementCase {
    const char* name;
    std::optional<QString> stored;
    QList<QRect> screens;
    std::optional<QRect> expected;
};

// Two screens side by side: x runs from 0 to 1919 on the left one and from 1920 to 3199 on the
// right one.
const QRect kLeftScreen(0, 0, 1920, 1080);
const QRect kRightScreen(1920, 0, 1280, 1024);

class LibraryWindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// The centre of the frame decides. At x = -400 and width 1000 it lies at -400 + 500 = 100, on the
// left screen, so the frame is kept although part of it hangs off. At x = -700 it lies at -200,
// and the frame is dropped.
TEST_P(LibraryWindowPlacementTest, UsesTheStoredFrameOnlyOnAScreen) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(LibraryWindowPlacement::restoredFrame(c.stored, c.screens), c.expected);
}

// The text has to be four whole numbers with a width above zero. A frame that is too small is not
// refused: 400 × 300 grows to 860 × 520 with its corner left at 10, 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryWindowPlacementTest,
    ::testing::Values(
        PlacementCase{"NothingStored", std::nullopt, {kLeftScreen}, std::nullopt},
        PlacementCase{"OnTheScreen", QStringLiteral("100 80 1000 700"), {kLeftScreen},
                      QRect(100, 80, 1000, 700)},
        PlacementCase{"OnTheSecondScreen", QStringLiteral("2000 100 900 600"),
                      {kLeftScreen, kRightScreen}, QRect(2000, 100, 900, 600)},
        PlacementCase{"TheScreenIsGone", QStringLiteral("2000 100 900 600"), {kLeftScreen},
                      std::nullopt},
        PlacementCase{"HalfOffButCentreOn", QStringLiteral("-400 100 1000 700"), {kLeftScreen},
                      QRect(-400, 100, 1000, 700)},
        PlacementCase{"CentreOff", QStringLiteral("-700 100 1000 700"), {kLeftScreen},
                      std::nullopt},
        PlacementCase{"GrownToTheMinimum", QStringLiteral("10 10 400 300"), {kLeftScreen},
                      QRect(10, 10, 860, 520)},
        PlacementCase{"NoScreens", QStringLiteral("10 10 980 620"), {}, std::nullopt},
        PlacementCase{"Junk", QStringLiteral("links oben"), {kLeftScreen}, std::nullopt},
        PlacementCase{"ThreeNumbers", QStringLiteral("10 10 980"), {kLeftScreen}, std::nullopt},
        PlacementCase{"NoSize", QStringLiteral("10 10 0 620"), {kLeftScreen}, std::nullopt},
        PlacementCase{"Fractions", QStringLiteral("10.5 10 980 620"), {kLeftScreen},
                      std::nullopt}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

// The negative x matters here, since a frame that hangs over the left edge is a valid one to
// store.
TEST(LibraryWindowPlacement, TheFrameTextReadsBack) {
    const QRect frame(-12, 40, 1024, 640);
    EXPECT_EQ(LibraryWindowPlacement::frameText(frame), QStringLiteral("-12 40 1024 640"));
    EXPECT_EQ(LibraryWindowPlacement::parseFrame(LibraryWindowPlacement::frameText(frame)), frame);
}

// Half of the space left over goes to each side: (1920 - 980) / 2 = 470 and (1080 - 620) / 2 =
// 230.
TEST(LibraryWindowPlacement, CentresTheFirstWindowOnTheScreen) {
    EXPECT_EQ(LibraryWindowPlacement::centredFrame(QSize(980, 620), QRect(0, 0, 1920, 1080)),
              QRect(470, 230, 980, 620));
}

}  // namespace
