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

// How the waits actually end, after their spin. The learnt lateness lags
// behind when the machine's wake-ups drift, and a spin can itself be
// interrupted, so more waits than the lateness promises may end later than
// the tolerance. The share of waits that do is judged every kJudged waits,
// and the spin corrected in small steps until that share lies in a band
// below the 1 % the tolerance is meant for: up quickly when too many run
// late, down slowly when the spin covers more than it needs to.
class SpinCorrection {
public:
    static constexpr std::size_t kJudged = 1024;
    // Waits in a thousand allowed past the tolerance: above the band the
    // spin grows, below it the spin shrinks.
    static constexpr std::size_t kHighPerMille = 7;
    static constexpr std::size_t kLowPerMille = 4;
    static constexpr std::int64_t kStepUpNs = 2'000;
    static constexpr std::int64_t kStepDownNs = 1'000;
    static constexpr std::int64_t kLeastNs = -10'000;
    static constexpr std::int64_t kMostNs = 40'000;

    // One wait that slept and spun, ending `lateNs` after its deadline.
    void add(std::int64_t lateNs, std::int64_t toleranceNs);
    // What to add to the spin the lateness asks for.
    std::int64_t ns() const { return correctionNs_; }

private:
    std::size_t waits_ = 0;
    std::size_t late_ = 0;
    std::int64_t correctionNs_ = 0;
};

// The spin for a learnt lateness: long enough that 99 % of the rows end no
// later than `toleranceNs` after their deadline, held between `floorNs` and
// `ceilingNs`; the ceiling while nothing is learnt yet. A row that much late
// is a brightness step of a few per cent for one 1 ms row, which no eye
// sees; spinning the tolerance too would cost a share of a core for nothing.
std::int64_t spinForLateness(std::int64_t p99Ns, std::int64_t toleranceNs, std::int64_t floorNs,
                             std::int64_t ceilingNs);

}  // namespace lampgrid
