#include "platform/linux/sample_ring.h"

#include <algorithm>

namespace lampgrid {

void SampleRing::push(const std::int16_t* samples, std::size_t count) {
    const std::size_t size = samples_.size();
    for (std::size_t i = 0; i < count; ++i) {
        samples_[next_] = static_cast<float>(samples[i]) / 32768.0f;
        next_ = next_ + 1 == size ? 0 : next_ + 1;
    }
    total_ += count;
}

void SampleRing::latest(float* out, std::size_t count) const {
    const std::size_t size = samples_.size();
    count = std::min(count, size);
    const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(total_, count));
    std::fill(out, out + (count - have), 0.0f);
    std::size_t at = (next_ + size - have) % size;
    for (std::size_t i = count - have; i < count; ++i) {
        out[i] = samples_[at];
        at = at + 1 == size ? 0 : at + 1;
    }
}

}  // namespace lampgrid
