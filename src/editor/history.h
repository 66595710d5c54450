// The undo history of the frame store: each step holds only what it changed
// (the bytes that differ, or, for a store replaced as a whole, the store it
// replaced, moved in), so a painted cell costs a few bytes however large the
// animation is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lampgrid {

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
template <class Store>
struct HistoryStep {
    std::optional<StoreDiff> diff;
    Store other{};
    StepEnds before;
    StepEnds after;

    std::size_t bytes() const {
        std::size_t n = sizeof(*this) + other.size();
        if (diff) n += diff->bytes();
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
        if (cursor_ == 0) return false;
        Step& s = steps_[--cursor_];
        ++version_;
        move(s, store, false);
        restore(s.before);
        return true;
    }

    // Puts the step undone last back, as `undo` does the other way.
    template <class Apply>
    bool redo(Store& store, Apply&& restore) {
        if (cursor_ == steps_.size()) return false;
        Step& s = steps_[cursor_++];
        ++version_;
        move(s, store, true);
        restore(s.after);
        return true;
    }

private:
    void move(Step& s, Store& store, bool forward) {
        if (s.diff) {
            applyDiff(*s.diff, store, forward);
        } else {
            // The step now holds the store of the other side, whose size may differ.
            bytes_ -= s.bytes();
            using std::swap;
            swap(s.other, store);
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
