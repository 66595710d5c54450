// The band levels read from the sound input, through the platform.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "shows/live_spec.h"

namespace lampgrid {

// One computation as the show's step makes it: asks `audio` for the latest
// magnitudes of the recording `recChan` into a fresh zero-filled buffer, so
// that a call that delivers nothing leaves every level at 0, and folds them.
void CalcSpektr(LiveSpec& live, AudioLib& audio, std::uint32_t recChan);

}  // namespace lampgrid
