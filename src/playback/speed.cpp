#include "playback/speed.h"

#include "matrix/rounding.h"

namespace lampgrid {

int slowerInterval(int intervalMs) {
    return static_cast<int>(roundHalfEven(static_cast<double>(intervalMs) * kSpeedFactor));
}

int fasterInterval(int intervalMs) {
    return static_cast<int>(roundHalfEven(static_cast<double>(intervalMs) / kSpeedFactor));
}

std::string rateText(int intervalMs) {
    const int tenths = 10000 / intervalMs;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "," + std::to_string(tenths % 10);
    return text + " Hz";
}

}  // namespace lampgrid
