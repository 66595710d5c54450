#include "shows/input_bands.h"

#include <array>

namespace lampgrid {

void CalcSpektr(LiveSpec& live, AudioLib& audio, std::uint32_t recChan) {
    std::array<float, kMagnitudeBufferSize> buffer{};
    audio.fftData(recChan, buffer.data());
    CalcSpektr(live, buffer.data());
}

}  // namespace lampgrid
