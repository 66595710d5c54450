#include "editor/history.h"

#include <algorithm>

namespace lampgrid {

std::size_t StoreDiff::bytes() const {
    std::size_t n = sizeof(*this) + tailBefore.size() + tailAfter.size();
    for (const BytePatch& p : patches) n += sizeof(BytePatch) + p.before.size() + p.after.size();
    return n;
}

std::size_t DurationsDiff::bytes() const {
    return sizeof(*this) + changes.size() * sizeof(Change) + (tailBefore.size() + tailAfter.size()) * sizeof(std::uint16_t);
}

std::size_t FrameSplice::bytes() const {
    return sizeof(*this) + removedCells.size() + insertedCells.size() +
           (removedDurations.size() + insertedDurations.size()) * sizeof(std::uint16_t);
}

DurationWindows saveDurations(const FrameDurations& durations, std::initializer_list<std::size_t> frames) {
    DurationWindows w;
    w.size = durations.size();
    for (std::size_t f : frames)
        if (f < w.size) w.saved.emplace_back(f, durations[f]);
    return w;
}

DurationsDiff diffDurations(const DurationWindows& before, const FrameDurations& after) {
    DurationsDiff d;
    d.sizeBefore = before.size;
    d.sizeAfter = after.size();
    const std::size_t shared = std::min(d.sizeBefore, d.sizeAfter);
    if (d.sizeBefore > shared) d.tailBefore.assign(d.sizeBefore - shared, 0);
    for (const auto& [frame, value] : before.saved) {
        if (frame >= shared) d.tailBefore[frame - shared] = value;
        else if (after[frame] != value) d.changes.push_back({frame, value, after[frame]});
    }
    d.tailAfter.assign(after.begin() + static_cast<std::ptrdiff_t>(shared), after.end());
    return d;
}

void applyDurationsDiff(const DurationsDiff& d, FrameDurations& durations, bool forward) {
    const std::size_t shared = std::min(d.sizeBefore, d.sizeAfter);
    const FrameDurations& tail = forward ? d.tailAfter : d.tailBefore;
    durations.resize(shared);
    durations.insert(durations.end(), tail.begin(), tail.end());
    for (const DurationsDiff::Change& c : d.changes) durations[c.frame] = forward ? c.after : c.before;
}

}  // namespace lampgrid
