#include <gtest/gtest.h>

#include "playback/speed.h"

namespace lampgrid {
namespace {

TEST(RateText, Table) {
    const struct {
        int interval;
        const char* text;
    } cases[] = {
        {301, "3,3 Hz"}, {48, "20,8 Hz"}, {100, "10 Hz"}, {40, "25 Hz"},  {2672, "0,3 Hz"},
        {251, "3,9 Hz"}, {58, "17,2 Hz"}, {1000, "1 Hz"}, {999, "1 Hz"},  {1001, "0,9 Hz"},
        {2227, "0,4 Hz"}, {1, "1000 Hz"}, {10000, "0,1 Hz"}, {10001, "0 Hz"},
    };
    for (const auto& c : cases) EXPECT_EQ(rateText(c.interval), c.text) << c.interval;
}

// The products the buttons round: none of 12·i is odd in its last digit, so
// "Reduce speed" never meets a half; "Enlarge speed" does, at every i ≡ 3 (mod 6).
TEST(SpeedSteps, RoundToTheNearestWithHalvesToEven) {
    EXPECT_EQ(slowerInterval(301), 361);
    EXPECT_EQ(slowerInterval(433), 520);   // 519.6
    EXPECT_EQ(slowerInterval(2238), 2686); // the button holds it at 2672
    EXPECT_EQ(slowerInterval(40), 48);
    EXPECT_EQ(fasterInterval(301), 251);   // 250.83
    EXPECT_EQ(fasterInterval(48), 40);
    EXPECT_EQ(fasterInterval(63), 52);     // 52.5
    EXPECT_EQ(fasterInterval(57), 48);     // 47.5
    EXPECT_EQ(fasterInterval(69), 58);     // 57.5
    EXPECT_EQ(fasterInterval(45), 38);     // 37.5
    EXPECT_EQ(fasterInterval(51), 42);     // 42.5
    EXPECT_EQ(fasterInterval(2672), 2227); // 2226.67
}

}  // namespace
}  // namespace lampgrid
