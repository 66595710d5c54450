// The latest recorded samples, for a spectrum taken at any moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lampgrid {

class SampleRing {
public:
    explicit SampleRing(std::size_t capacity) : samples_(capacity, 0.0f) {}

    // 16-bit samples, scaled to [-1, 1); older ones fall out at the far end.
    void push(const std::int16_t* samples, std::size_t count);

    // The latest `count` samples, oldest first; zeros in front where fewer
    // have arrived. `count` is at most the capacity.
    void latest(float* out, std::size_t count) const;

    std::uint64_t total() const { return total_; }

private:
    std::vector<float> samples_;
    std::size_t next_ = 0;  // where the next sample goes
    std::uint64_t total_ = 0;
};

}  // namespace lampgrid
