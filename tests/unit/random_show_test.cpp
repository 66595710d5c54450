#include <gtest/gtest.h>

#include <sstream>

#include "app/form1.h"
#include "sim_window.h"

namespace lampgrid {
namespace {

// The random show's ticks on the simulated platform's own generator: the
// number of lit cells per tick averages 256 / RndRange.
struct RandomShow : ::testing::Test, SimWindow {
    double meanLit(std::uint8_t range, int ticks) {
        form.RndRange = range;
        long lit = 0;
        for (int t = 0; t < ticks; ++t) {
            form.Timer3_Timer();
            for (int c = 0; c < kCells; ++c) lit += form.Frames[static_cast<std::size_t>(c)];
        }
        return static_cast<double>(lit) / ticks;
    }
};

TEST_F(RandomShow, DensityFollowsRndRange) {
    form.Form_Load();
    form.Command31_Click();
    struct Case { std::uint8_t range; double expected; };
    for (const Case& c : {Case{65, 256.0 / 65}, Case{5, 256.0 / 5}, Case{130, 256.0 / 130}})
        EXPECT_NEAR(meanLit(c.range, 4000), c.expected, 0.05 * c.expected) << "RndRange " << int(c.range);
}

}  // namespace
}  // namespace lampgrid
