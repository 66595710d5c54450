// Bringing a computed value to a whole number. Everything in the program that
// turns a floating-point value into an integer does it the one way here, so
// two features never disagree about a half.
#pragma once

#include <cmath>

namespace lampgrid {

// The nearest whole number, an exact half going to the even neighbour
// (2.5 gives 2, 3.5 gives 4, -2.5 gives -2). Worked out by hand rather than
// with std::nearbyint, which follows whatever rounding mode the
// floating-point environment happens to be in.
inline double roundHalfEven(double x) {
    const double lower = std::floor(x);
    // Exact: x and its floor lie within one unit of each other.
    const double above = x - lower;
    if (above < 0.5) return lower;
    if (above > 0.5) return lower + 1.0;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

}  // namespace lampgrid
