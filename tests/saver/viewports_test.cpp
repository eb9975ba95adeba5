// A popup over the virtual screen: its rectangle and one viewport of the whole scene per monitor.
#include <gtest/gtest.h>

#include <vector>

#include "saver/viewports.h"

namespace {

// Checks how a popup spanning several monitors is split into one GL viewport per monitor. A table
// of layouts goes first through UnionOfMonitors, and the rectangle it returns is passed on as the
// window to MonitorViewports, so an error in the union also shows in the viewports. A second test
// passes a window that doesn't match the monitors, to show clipping and the limit on the output
// array.
RECT R(LONG left, LONG top, LONG right, LONG bottom) {
    RECT r = {left, top, right, bottom};
    return r;
}

struct Layout {
    const char* what;
    std::vector<RECT> monitors;
    RECT all;
    std::vector<SaverViewport> viewports;
};

TEST(SaverViewports, EachMonitorGetsItsOwnViewportOfTheWholePopup) {
    const Layout layouts[] = {
        {"one monitor", {R(0, 0, 1920, 1080)}, R(0, 0, 1920, 1080), {{0, 0, 1920, 1080}}},
        {"two side by side",
         {R(0, 0, 1920, 1080), R(1920, 0, 3840, 1080)},
         R(0, 0, 3840, 1080),
         {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}},
        // The second monitor left of the main one, lower and smaller: the virtual screen starts at a
        // negative x, and GL counts rows from the bottom.
        {"a smaller one to the left",
         {R(0, 0, 1920, 1080), R(-1280, 200, 0, 1224)},
         R(-1280, 0, 1920, 1224),
         {{1280, 144, 1920, 1080}, {0, 0, 1280, 1024}}},
        {"one above",
         {R(0, 0, 1024, 768), R(0, -768, 1024, 0)},
         R(0, -768, 1024, 768),
         {{0, 0, 1024, 768}, {0, 768, 1024, 768}}},
    };
    // In the layout with a smaller monitor to the left, the main monitor gets x = 0 - (-1280) =
    // 1280 and y = 1224 - 1080 = 144, its distance from the union's bottom edge.
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        RECT all = UnionOfMonitors(l.monitors.data(), (int32_t)l.monitors.size());
        EXPECT_EQ(all.left, l.all.left);
        EXPECT_EQ(all.top, l.all.top);
        EXPECT_EQ(all.right, l.all.right);
        EXPECT_EQ(all.bottom, l.all.bottom);
        SaverViewport got[8];
        int32_t count = MonitorViewports(l.monitors.data(), (int32_t)l.monitors.size(), &all, got, 8);
        // Stops here on a wrong count, since the loop below indexes the expected list by it.
        ASSERT_EQ(count, (int32_t)l.viewports.size());
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(got[i].x, l.viewports[i].x) << i;
            EXPECT_EQ(got[i].y, l.viewports[i].y) << i;
            EXPECT_EQ(got[i].width, l.viewports[i].width) << i;
            EXPECT_EQ(got[i].height, l.viewports[i].height) << i;
        }
    }
}

TEST(SaverViewports, AMonitorOutsideTheWindowGetsNoneAndThePartInsideIsKept) {
    RECT monitors[] = {R(0, 0, 800, 600), R(800, 0, 1600, 600), R(5000, 0, 5800, 600)};
    RECT window = R(0, 0, 1200, 600);
    SaverViewport got[4];
    // The second monitor spans 800 to 1600 but the window ends at 1200, so 400 columns remain; the
    // third lies wholly outside and isn't counted.
    ASSERT_EQ(MonitorViewports(monitors, 3, &window, got, 4), 2);
    EXPECT_EQ(got[1].x, 800);
    EXPECT_EQ(got[1].width, 400);
    // With room for one viewport the count returned is 1, not the 2 that would fit the window.
    ASSERT_EQ(MonitorViewports(monitors, 3, &window, got, 1), 1);
    RECT none = UnionOfMonitors(monitors, 0);
    EXPECT_EQ(none.right - none.left, 0);
}

}  // namespace
