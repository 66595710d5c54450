// How late this machine wakes a sleeper, learnt as the program runs. The
// refresh loop's waits sleep to a point before their deadline and spin the
// rest: the spin has to cover the kernel's wake-up lateness, which differs
// by an order of magnitude between an idle desktop, a loaded one and a
// virtual machine. A fixed spin either burns a core's share for nothing or
// lets rows run late; the spin that fits is the lateness that nearly every
// wake-up stays within, over the recent past. Standard library only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace lampgrid {

class WakeLateness {
public:
    // The recent past: about four seconds of row waits.
    static constexpr std::size_t kWindow = 4096;
    // Below this many wake-ups the figure says nothing yet.
    static constexpr std::size_t kMinSamples = 256;
    // Lateness is counted in steps of this many nanoseconds, up to
    // kBuckets steps; anything later counts as the last step.
    static constexpr std::int64_t kBucketNs = 1'000;
    static constexpr std::size_t kBuckets = 512;

    // One wake-up, `lateNs` after the time it asked for (negative: early).
    void add(std::int64_t lateNs);
    // The lateness that 99 % of the recent wake-ups stayed within, to the
    // next whole step; -1 while fewer than kMinSamples are known.
    std::int64_t p99Ns() const;
    std::size_t samples() const { return count_; }

private:
    std::array<std::uint16_t, kWindow> ring_{};  // bucket of each recent sample
    std::array<std::uint32_t, kBuckets> histogram_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

// The spin for a learnt lateness: long enough that 99 % of the rows end no
// later than `toleranceNs` after their deadline, held between `floorNs` and
// `ceilingNs`; the ceiling while nothing is learnt yet. A row that much late
// is a brightness step of a few per cent for one 1 ms row, which no eye
// sees; spinning the tolerance too would cost a share of a core for nothing.
std::int64_t spinForLateness(std::int64_t p99Ns, std::int64_t toleranceNs, std::int64_t floorNs,
                             std::int64_t ceilingNs);

}  // namespace lampgrid
