// The pane dividers of the library window: every step of a drag is measured from the width at
// the drag's start and kept in the divider's range, and each step is stored.
#include <LibraryDivider.h>

#include <FakeSettingsBackend.h>
#include <SettingsStore.h>

#include <gtest/gtest.h>

#include <optional>
#include <variant>
#include <vector>

namespace {

// One gesture step: a pointer position relative to the drag's start, or the drag's end.
struct End {};
using Step = std::variant<double, End>;

struct DividerCase {
    const char* name;
    LibraryDivider::Pane pane;
    std::optional<double> stored;
    std::vector<Step> steps;
    double shownBefore;
    double shownAfter;
};

class LibraryDividerTest : public ::testing::TestWithParam<DividerCase> {};

TEST_P(LibraryDividerTest, DragsFromTheStartWidthWithinTheRange) {
    const DividerCase& c = GetParam();
    FakeSettingsBackend backend;
    SettingsStore settings(backend);
    const QString key = c.pane == LibraryDivider::Pane::sidebar
                            ? QString(SettingsStore::kLibrarySidebarWidth)
                            : QString(SettingsStore::kLibraryListWidth);
    if (c.stored) backend.setValue(key, *c.stored);
    LibraryDivider divider(settings, c.pane);

    EXPECT_EQ(divider.width(), c.shownBefore);
    for (const Step& step : c.steps) {
        if (std::holds_alternative<End>(step)) {
            divider.dragEnded();
        } else {
            divider.dragChanged(std::get<double>(step));
        }
    }
    EXPECT_EQ(divider.width(), c.shownAfter);
    if (!c.steps.empty()) {
        // Stored with the step, not only at the end: a new divider over the same settings
        // reads it.
        EXPECT_EQ(LibraryDivider(settings, c.pane).width(), c.shownAfter);
    }
}

using Pane = LibraryDivider::Pane;

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryDividerTest,
    ::testing::Values(
        DividerCase{"SidebarDefault", Pane::sidebar, std::nullopt, {}, 230, 230},
        DividerCase{"ListDefault", Pane::list, std::nullopt, {}, 320, 320},
        DividerCase{"StepsFromTheStartNotThePreviousStep", Pane::sidebar, 250, {30.0, 20.0}, 250,
                    270},
        DividerCase{"SidebarStopsAt190", Pane::sidebar, std::nullopt, {-500.0}, 230, 190},
        DividerCase{"SidebarStopsAt300", Pane::sidebar, std::nullopt, {500.0}, 230, 300},
        DividerCase{"ListStopsAt260", Pane::list, std::nullopt, {-500.0}, 320, 260},
        DividerCase{"ListStopsAt440", Pane::list, std::nullopt, {500.0}, 320, 440},
        DividerCase{"StoredOutsideIsShownUntilDragged", Pane::sidebar, 500, {}, 500, 500},
        DividerCase{"FirstStepClampsAStoredWidth", Pane::sidebar, 500, {1.0}, 500, 300},
        DividerCase{"BackAndForthWithinOneDrag", Pane::list, std::nullopt,
                    {200.0, -100.0, 40.0}, 320, 360},
        DividerCase{"NextDragStartsFromTheWidthThen", Pane::sidebar, std::nullopt,
                    {30.0, End{}, 10.0}, 230, 270},
        DividerCase{"EndWithoutDragChangesNothing", Pane::list, 300, {End{}}, 300, 300}),
    [](const ::testing::TestParamInfo<DividerCase>& info) { return info.param.name; });

TEST(LibraryDividerRule, ClampsTheMovedWidth) {
    const LibraryDivider::Range range{190, 300};
    EXPECT_EQ(LibraryDivider::draggedWidth(250, 30, range), 280);
    EXPECT_EQ(LibraryDivider::draggedWidth(250, -100, range), 190);
    EXPECT_EQ(LibraryDivider::draggedWidth(250, 100, range), 300);
    EXPECT_EQ(LibraryDivider::draggedWidth(500, 0, range), 300);
}

TEST(LibraryDividerRule, ReportsWhileADragRuns) {
    FakeSettingsBackend backend;
    SettingsStore settings(backend);
    LibraryDivider divider(settings, LibraryDivider::Pane::sidebar);
    int widthSignals = 0;
    QObject::connect(&divider, &LibraryDivider::widthChanged, [&] { ++widthSignals; });
    EXPECT_FALSE(divider.isDragging());
    divider.dragChanged(10);
    EXPECT_TRUE(divider.isDragging());
    divider.dragChanged(10);  // the same width again: nothing to tell
    divider.dragEnded();
    EXPECT_FALSE(divider.isDragging());
    EXPECT_EQ(widthSignals, 1);
}

}  // namespace
