#include "platform/linux/wake_lateness.h"

#include <algorithm>

namespace lampgrid {

void WakeLateness::add(std::int64_t lateNs) {
    const std::int64_t step = std::max<std::int64_t>(lateNs, 0) / kBucketNs;
    const auto bucket = static_cast<std::uint16_t>(std::min<std::int64_t>(step, kBuckets - 1));
    if (count_ == kWindow) --histogram_[ring_[next_]];
    else ++count_;
    ring_[next_] = bucket;
    ++histogram_[bucket];
    next_ = (next_ + 1) % kWindow;
}

std::int64_t WakeLateness::p99Ns() const {
    if (count_ < kMinSamples) return -1;
    // The 1 % latest are allowed past it: walk down from the top until more
    // than that many have been passed.
    const std::size_t allowed = count_ / 100;
    std::size_t above = 0;
    for (std::size_t b = kBuckets; b-- > 0;) {
        above += histogram_[b];
        if (above > allowed) return static_cast<std::int64_t>(b + 1) * kBucketNs;
    }
    return kBucketNs;
}

void SpinCorrection::add(std::int64_t lateNs, std::int64_t toleranceNs) {
    if (lateNs > toleranceNs) ++late_;
    if (++waits_ < kJudged) return;
    if (late_ * 1000 > kHighPerMille * kJudged)
        correctionNs_ = std::min(correctionNs_ + kStepUpNs, kMostNs);
    else if (late_ * 1000 < kLowPerMille * kJudged)
        correctionNs_ = std::max(correctionNs_ - kStepDownNs, kLeastNs);
    waits_ = 0;
    late_ = 0;
}

std::int64_t spinForLateness(std::int64_t p99Ns, std::int64_t toleranceNs, std::int64_t floorNs,
                             std::int64_t ceilingNs) {
    if (p99Ns < 0) return ceilingNs;
    return std::clamp(p99Ns - toleranceNs, floorNs, ceilingNs);
}

}  // namespace lampgrid
