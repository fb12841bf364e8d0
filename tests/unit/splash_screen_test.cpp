#include "launcher/splash_screen.h"

#include <gtest/gtest.h>

namespace {
struct CenterCase {
    const char* name;
    PlatformRect workArea;
    PlatformRect window;
    int32_t x, y;
};

class CenterPosition : public testing::TestWithParam<CenterCase> {};

TEST_P(CenterPosition, CentresOnTheWorkArea) {
    const CenterCase& c = GetParam();
    int32_t x = 0, y = 0;
    centerPosition(c.workArea, c.window, &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CenterPosition,
    testing::Values(
        CenterCase{"full_hd_work_area", {0, 0, 1920, 1040}, {0, 0, 400, 300}, 760, 370},
        // Where the window is now does not matter, only its size.
        CenterCase{"window_elsewhere", {0, 0, 1920, 1040}, {-50, 900, 350, 1200}, 760, 370},
        CenterCase{"task_bar_on_the_left", {60, 0, 1920, 1080}, {0, 0, 400, 300}, 790, 390},
        CenterCase{"larger_than_the_work_area", {0, 0, 800, 600}, {0, 0, 1000, 700}, -100, -50},
        // Each halving truncates toward zero: odd sizes and negative sums.
        CenterCase{"odd_sizes", {0, 0, 1025, 769}, {0, 0, 401, 301}, 312, 234},
        CenterCase{"negative_work_area", {-1281, -3, 0, 0}, {0, 0, 3, 5}, -641, -3}),
    [](const testing::TestParamInfo<CenterCase>& info) { return std::string(info.param.name); });
} // namespace
