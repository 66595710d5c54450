// A local time of day in whole seconds, as the clocks show it.
#pragma once

namespace lampgrid {

struct TimeOfDay {
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
};

}  // namespace lampgrid
