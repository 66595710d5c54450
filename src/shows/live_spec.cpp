#include "shows/live_spec.h"

#include "matrix/rounding.h"

#include <cmath>
#include <limits>

namespace lampgrid {

namespace {

constexpr std::int32_t kInt16Max = std::numeric_limits<std::int16_t>::max();

// The ten bin values of a band pass the range of BinSum only for magnitudes
// above about 42.9, far beyond anything a full-scale input gives. The sum
// then stays at the top of the range, so a band that loud is drawn full
// rather than wrapping round to look silent. Bin values are never negative,
// so the bottom of the range cannot be passed.
std::int16_t addSaturating(std::int16_t sum, std::int32_t value) {
    const std::int64_t s = static_cast<std::int64_t>(sum) + value;
    if (s > kInt16Max) return static_cast<std::int16_t>(kInt16Max);
    return static_cast<std::int16_t>(s);
}

// sum / 10 to the nearest whole number, halves to even; bin values are
// never negative, so neither is the sum.
std::int16_t bandLevel(std::int16_t sum) {
    std::int32_t q = sum / kBinsPerBand;
    const std::int32_t r = sum % kBinsPerBand;
    if (r > 5 || (r == 5 && q % 2 != 0)) ++q;
    return static_cast<std::int16_t>(q);
}

}  // namespace

std::int32_t binValue(float magnitude) {
    const double b = 500.0 * std::sqrt(static_cast<double>(magnitude));
    if (!(b > 0.0)) return 0;
    if (b >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(roundHalfEven(b));
}

void CalcSpektr(LiveSpec& live, const float* magnitudes) {
    live.BinSum = 0;
    for (int i = 1; i <= kBandBins; ++i) {
        live.BinSum = addSaturating(live.BinSum, binValue(magnitudes[i]));
        ++live.BinCount;
        if (live.BinCount % kBinsPerBand == 0) {
            live.Spektr[live.BinCount / kBinsPerBand - 1] = bandLevel(live.BinSum);
            live.BinSum = 0;
        }
        if (live.BinCount == kBandBins) live.BinCount = 0;
    }
}

}  // namespace lampgrid
