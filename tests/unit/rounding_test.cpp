#include <gtest/gtest.h>

#include <cfenv>

#include "matrix/rounding.h"

namespace lampgrid {
namespace {

struct RoundingCase {
    double in;
    double out;
};

TEST(RoundHalfEven, Table) {
    const RoundingCase cases[] = {
        {0.0, 0.0},    {0.5, 0.0},    {1.5, 2.0},      {2.5, 2.0},     {3.5, 4.0},
        {-0.5, -0.0},  {-1.5, -2.0},  {-2.5, -2.0},    {-0.4, 0.0},    {0.49999999999999994, 0.0},
        {2.5000000000000004, 3.0},    {52.5, 52.0},    {57.5, 58.0},   {361.2, 361.0},
        {519.6, 520.0}, {2685.6, 2686.0}, {4503599627370497.0, 4503599627370497.0},
    };
    for (const RoundingCase& c : cases) EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

// The halves must not depend on the floating-point environment.
TEST(RoundHalfEven, IgnoresTheRoundingMode) {
    const int saved = std::fegetround();
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        volatile double half = 2.5;  // kept from being folded at compile time
        EXPECT_EQ(roundHalfEven(half), 2.0);
        volatile double other = 3.5;
        EXPECT_EQ(roundHalfEven(other), 4.0);
        volatile double near = 361.2;
        EXPECT_EQ(roundHalfEven(near), 361.0);
    }
    std::fesetround(saved);
}

}  // namespace
}  // namespace lampgrid
