// The undo history of the frame store: each step holds only what it changed
// (the bytes that differ, or, for a store replaced as a whole, the store it
// replaced, moved in), so a painted cell costs a few bytes however large the
// animation is.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lampgrid {

// Each frame's own duration in milliseconds, 0 for none; one per frame.
using FrameDurations = std::vector<std::uint16_t>;

// A run of bytes that differs between the store before and after a step,
// inside the part both share.
struct BytePatch {
    std::size_t offset = 0;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> after;
};

// The difference between two stores: patches over the shared part, and the
// bytes past it that only one of them has.
struct StoreDiff {
    std::size_t sizeBefore = 0;
    std::size_t sizeAfter = 0;
    std::vector<BytePatch> patches;
    std::vector<std::uint8_t> tailBefore;  // bytes [shared, sizeBefore) before
    std::vector<std::uint8_t> tailAfter;   // bytes [shared, sizeAfter) after

    bool empty() const { return sizeBefore == sizeAfter && patches.empty(); }
    std::size_t bytes() const;
};

// What a caller saved of the store before a change: its size and some
// windows of it. Everything outside the windows is taken to be unchanged,
// so the windows must cover every byte the change could write or drop.
struct StoreWindows {
    std::size_t size = 0;
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> windows;  // offset, bytes
};

// Neighbouring differences closer than this are kept as one patch: a patch
// of its own costs more than a few unchanged bytes.
inline constexpr std::size_t kPatchJoinGap = 16;

template <class Store>
StoreWindows saveWindows(const Store& store, std::initializer_list<std::pair<std::size_t, std::size_t>> ranges) {
    StoreWindows saved;
    saved.size = store.size();
    for (auto [offset, length] : ranges) {
        if (offset >= saved.size) continue;
        const std::size_t end = offset + length < saved.size ? offset + length : saved.size;
        std::vector<std::uint8_t> bytes(end - offset);
        for (std::size_t i = offset; i < end; ++i) bytes[i - offset] = store[i];
        saved.windows.emplace_back(offset, std::move(bytes));
    }
    return saved;
}

// The difference between the saved state and the store now.
template <class Store>
StoreDiff diffFromWindows(const StoreWindows& before, const Store& after) {
    StoreDiff d;
    d.sizeBefore = before.size;
    d.sizeAfter = after.size();
    const std::size_t shared = d.sizeBefore < d.sizeAfter ? d.sizeBefore : d.sizeAfter;
    if (d.sizeBefore > shared) d.tailBefore.assign(d.sizeBefore - shared, 0);
    for (const auto& window : before.windows) {
        // Named, not bound: a lambda may not capture a structured binding
        // in every compiler we build with.
        const std::size_t offset = window.first;
        const auto& bytes = window.second;
        std::optional<std::size_t> runStart;
        std::size_t lastDiff = 0;
        auto close = [&] {
            BytePatch p;
            p.offset = *runStart;
            for (std::size_t i = *runStart; i <= lastDiff; ++i) {
                p.before.push_back(bytes[i - offset]);
                p.after.push_back(after[i]);
            }
            d.patches.push_back(std::move(p));
            runStart.reset();
        };
        for (std::size_t i = offset; i < offset + bytes.size(); ++i) {
            if (i >= shared) {
                d.tailBefore[i - shared] = bytes[i - offset];
                continue;
            }
            if (bytes[i - offset] == after[i]) continue;
            if (runStart && i - lastDiff > kPatchJoinGap) close();
            if (!runStart) runStart = i;
            lastDiff = i;
        }
        if (runStart) close();
    }
    for (std::size_t i = shared; i < d.sizeAfter; ++i) d.tailAfter.push_back(after[i]);
    return d;
}

// Puts the store back as it was before the difference (`forward` false) or
// after it (`forward` true). The store must be in the other state.
template <class Store>
void applyDiff(const StoreDiff& d, Store& store, bool forward) {
    const std::size_t shared = d.sizeBefore < d.sizeAfter ? d.sizeBefore : d.sizeAfter;
    const std::size_t size = forward ? d.sizeAfter : d.sizeBefore;
    const std::vector<std::uint8_t>& tail = forward ? d.tailAfter : d.tailBefore;
    store.resize(size);
    for (std::size_t i = shared; i < size; ++i) store[i] = tail[i - shared];
    for (const BytePatch& p : d.patches) {
        const std::vector<std::uint8_t>& bytes = forward ? p.after : p.before;
        for (std::size_t i = 0; i < bytes.size(); ++i) store[p.offset + i] = bytes[i];
    }
}

// Durations changed by a step: single frames inside the part both sides
// share, and those past it that only one side has.
struct DurationsDiff {
    struct Change {
        std::size_t frame = 0;
        std::uint16_t before = 0;
        std::uint16_t after = 0;
    };
    std::size_t sizeBefore = 0;
    std::size_t sizeAfter = 0;
    std::vector<Change> changes;
    FrameDurations tailBefore;
    FrameDurations tailAfter;

    bool empty() const { return sizeBefore == sizeAfter && changes.empty(); }
    std::size_t bytes() const;
};

// What a caller saved of the durations before a change: their number and
// those of some frames; the others are taken to be unchanged.
struct DurationWindows {
    std::size_t size = 0;
    std::vector<std::pair<std::size_t, std::uint16_t>> saved;  // frame (from 0), duration
};
DurationWindows saveDurations(const FrameDurations& durations, std::initializer_list<std::size_t> frames);
DurationsDiff diffDurations(const DurationWindows& before, const FrameDurations& after);
void applyDurationsDiff(const DurationsDiff& d, FrameDurations& durations, bool forward);

// Frames taken out of the store at one place and others put in there (a
// frame inserted, deleted, pasted or imported), with their durations. Only
// those frames are kept, not the store around them.
struct FrameSplice {
    std::size_t at = 0;  // the first frame of the place, from 0
    std::vector<std::uint8_t> removedCells;
    FrameDurations removedDurations;
    std::vector<std::uint8_t> insertedCells;
    FrameDurations insertedDurations;

    std::size_t bytes() const;
};

// One frame taken out at `from` and put back so that it is at `to` (both from 0).
struct FrameMove {
    std::size_t from = 0;
    std::size_t to = 0;
};

// Puts the splice or the move into the store and durations (`forward`), or
// takes it back. The store must be in the other state. A splice may need
// room: std::bad_alloc leaves both as they were.
template <class Store>
void applySplice(const FrameSplice& s, Store& store, FrameDurations& durations, bool forward) {
    constexpr std::size_t kFrameCells = 256;
    const auto& out = forward ? s.removedCells : s.insertedCells;
    const auto& in = forward ? s.insertedCells : s.removedCells;
    const FrameDurations& outD = forward ? s.removedDurations : s.insertedDurations;
    const FrameDurations& inD = forward ? s.insertedDurations : s.removedDurations;
    const std::size_t cellAt = s.at * kFrameCells;
    // Room first, with some to spare for the next frames: nothing below
    // allocates then, so a failure changes nothing.
    const auto room = [](auto& v, std::size_t needed) {
        if (needed > v.capacity()) v.reserve(needed + needed / 8);
    };
    room(store, store.size() - out.size() + in.size());
    room(durations, durations.size() - outD.size() + inD.size());
    // Overwrite what both share, then take out or put in the rest, so a
    // frame replaced by one moves nothing.
    const std::size_t common = out.size() < in.size() ? out.size() : in.size();
    std::copy(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(common), store.begin() + static_cast<std::ptrdiff_t>(cellAt));
    const auto rest = store.begin() + static_cast<std::ptrdiff_t>(cellAt + common);
    if (out.size() > common) store.erase(rest, rest + static_cast<std::ptrdiff_t>(out.size() - common));
    else store.insert(rest, in.begin() + static_cast<std::ptrdiff_t>(common), in.end());
    const std::size_t commonD = outD.size() < inD.size() ? outD.size() : inD.size();
    std::copy(inD.begin(), inD.begin() + static_cast<std::ptrdiff_t>(commonD), durations.begin() + static_cast<std::ptrdiff_t>(s.at));
    const auto restD = durations.begin() + static_cast<std::ptrdiff_t>(s.at + commonD);
    if (outD.size() > commonD) durations.erase(restD, restD + static_cast<std::ptrdiff_t>(outD.size() - commonD));
    else durations.insert(restD, inD.begin() + static_cast<std::ptrdiff_t>(commonD), inD.end());
}

template <class Store>
void applyMove(const FrameMove& m, Store& store, FrameDurations& durations, bool forward) {
    constexpr std::size_t kFrameCells = 256;
    const std::size_t from = forward ? m.from : m.to;
    const std::size_t to = forward ? m.to : m.from;
    if (from == to) return;
    const auto cells = store.begin();
    const auto at = [](auto it, std::size_t n) { return it + static_cast<std::ptrdiff_t>(n); };
    // The frame aside, the frames between shifted by one (a move of bytes,
    // where a rotation would swap them one by one), the frame put back.
    std::array<std::uint8_t, kFrameCells> moved;
    std::copy_n(at(cells, from * kFrameCells), kFrameCells, moved.begin());
    const std::uint16_t duration = durations[from];
    if (from < to) {
        std::copy(at(cells, (from + 1) * kFrameCells), at(cells, (to + 1) * kFrameCells), at(cells, from * kFrameCells));
        std::copy(at(durations.begin(), from + 1), at(durations.begin(), to + 1), at(durations.begin(), from));
    } else {
        std::copy_backward(at(cells, to * kFrameCells), at(cells, from * kFrameCells), at(cells, (from + 1) * kFrameCells));
        std::copy_backward(at(durations.begin(), to), at(durations.begin(), from), at(durations.begin(), from + 1));
    }
    std::copy(moved.begin(), moved.end(), at(cells, to * kFrameCells));
    durations[to] = duration;
}

// The window's state that a step puts back besides the store.
struct StepEnds {
    std::int32_t curFrame = 1;
    std::int32_t frameCount = 1;
    int allSet = 0;            // the "Set all / Clear all" toggle, which follows the frame
    bool setsCaption = false;  // only where the step changed it
    std::string caption;
};

// One step: either a difference, or the whole store on the side the window
// is not on (swapped with the store at each undo and redo).
// Besides, or instead of, the store's change it may hold one of the
// durations (a difference, or all of them on the other side, swapped like
// the store), a splice of frames or a move of one frame.
template <class Store>
struct HistoryStep {
    std::optional<StoreDiff> diff;
    Store other{};
    std::optional<FrameSplice> splice;
    std::optional<FrameMove> frameMove;
    std::optional<DurationsDiff> durationsDiff;
    bool swapsDurations = false;
    FrameDurations otherDurations;
    StepEnds before;
    StepEnds after;

    // Whether the store itself is swapped with `other`.
    bool swapsStore() const { return !diff && !splice && !frameMove; }

    // What the step holds in memory: a store kept with room to grow counts
    // that room too.
    std::size_t bytes() const {
        std::size_t n = sizeof(*this) + other.capacity() + otherDurations.capacity() * sizeof(std::uint16_t);
        if (diff) n += diff->bytes();
        if (splice) n += splice->bytes();
        if (durationsDiff) n += durationsDiff->bytes();
        n += before.caption.size() + after.caption.size();
        return n;
    }
};

inline constexpr std::size_t kHistorySteps = 200;
inline constexpr std::size_t kHistoryBytes = std::size_t{256} << 20;

template <class Store>
class History {
public:
    using Step = HistoryStep<Store>;

    explicit History(std::size_t maxSteps = kHistorySteps, std::size_t maxBytes = kHistoryBytes)
        : maxSteps_(maxSteps), maxBytes_(maxBytes) {}

    std::size_t undoCount() const { return cursor_; }
    std::size_t redoCount() const { return steps_.size() - cursor_; }
    std::size_t bytes() const { return bytes_; }

    // The point of the history that was last loaded, saved or made new: the
    // store differs from it once a step is made, and is the same again when
    // undo or redo comes back to it. A point that the history can no longer
    // reach (its steps dropped) is never come back to.
    void markSaved() { saved_ = cursor_; }
    bool changedSinceMark() const { return !saved_ || *saved_ != cursor_; }
    // Counts every push, undo and redo: the same version, the same store.
    std::uint64_t version() const { return version_; }

    // A new step drops every step an undo had taken back, then the oldest
    // steps until both limits hold again (the new one too, if it alone is
    // beyond the byte limit).
    void push(Step step) {
        ++version_;
        if (saved_ && *saved_ > cursor_) saved_.reset();
        while (steps_.size() > cursor_) dropBack();
        bytes_ += step.bytes();
        steps_.push_back(std::move(step));
        ++cursor_;
        while (!steps_.empty() && (steps_.size() > maxSteps_ || bytes_ > maxBytes_)) dropFront();
    }

    // Takes the latest step back: the store returns to what it was before
    // the step and `restore` receives the rest of that state. False when
    // there is nothing to undo.
    template <class Apply>
    bool undo(Store& store, Apply&& restore) {
        FrameDurations none;
        return undo(store, none, restore);
    }
    // The same, with the durations the steps change beside the store.
    template <class Apply>
    bool undo(Store& store, FrameDurations& durations, Apply&& restore) {
        if (cursor_ == 0) return false;
        Step& s = steps_[--cursor_];
        ++version_;
        move(s, store, durations, false);
        restore(s.before);
        return true;
    }

    // Puts the step undone last back, as `undo` does the other way.
    template <class Apply>
    bool redo(Store& store, Apply&& restore) {
        FrameDurations none;
        return redo(store, none, restore);
    }
    template <class Apply>
    bool redo(Store& store, FrameDurations& durations, Apply&& restore) {
        if (cursor_ == steps_.size()) return false;
        Step& s = steps_[cursor_++];
        ++version_;
        move(s, store, durations, true);
        restore(s.after);
        return true;
    }

private:
    void move(Step& s, Store& store, FrameDurations& durations, bool forward) {
        if (s.splice) {
            applySplice(*s.splice, store, durations, forward);
        } else if (s.frameMove) {
            applyMove(*s.frameMove, store, durations, forward);
        } else if (s.diff) {
            applyDiff(*s.diff, store, forward);
        }
        if (s.durationsDiff) applyDurationsDiff(*s.durationsDiff, durations, forward);
        if (s.swapsStore() || s.swapsDurations) {
            // The step now holds the other side, whose size may differ.
            bytes_ -= s.bytes();
            using std::swap;
            if (s.swapsStore()) swap(s.other, store);
            if (s.swapsDurations) swap(s.otherDurations, durations);
            bytes_ += s.bytes();
        }
    }
    void dropFront() {
        bytes_ -= steps_.front().bytes();
        steps_.pop_front();
        if (cursor_ > 0) --cursor_;
        if (saved_) {
            if (*saved_ == 0) saved_.reset();
            else --*saved_;
        }
    }
    void dropBack() {
        bytes_ -= steps_.back().bytes();
        steps_.pop_back();
    }

    std::deque<Step> steps_;
    std::size_t cursor_ = 0;
    std::optional<std::size_t> saved_{0};
    std::uint64_t version_ = 0;
    std::size_t bytes_ = 0;
    std::size_t maxSteps_;
    std::size_t maxBytes_;
};

}  // namespace lampgrid
