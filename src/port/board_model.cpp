#include "port/board_model.h"

#include <algorithm>

#include "port/board_protocol.h"

namespace lampgrid {

namespace {

constexpr std::uint8_t kLeftFollows = 1u << 0;   // clear: left latch follows the data
constexpr std::uint8_t kRightFollows = 1u << 1;  // clear: right latch follows the data
constexpr std::uint8_t kStartLine = 1u << 2;
constexpr std::uint8_t kStepLine = 1u << 3;

std::uint16_t rowBits(std::uint8_t left, std::uint8_t right) {
    return static_cast<std::uint16_t>(left | (right << 8));
}

}  // namespace

BoardModel::BoardModel() { history_[0] = Change{0, static_cast<std::uint8_t>(row_), 0, 0}; count_ = 1; }

void BoardModel::write(std::uint32_t address, std::uint8_t value, std::int64_t ns) {
    if (ns < latestNs_) ns = latestNs_;
    // What the board showed until now was on show for some time; a state
    // that a write at the same instant replaced never lit anything (the
    // column clear lets the left latch follow the data register for the
    // moment between two of its writes).
    if (ns > latestNs_) markLit();
    latestNs_ = ns;
    if (address == kDataRegister) {
        data_ = value;
    } else if (address == kControlRegister) {
        const std::uint8_t lines = value & 0x0F;
        const std::uint8_t rising = lines & static_cast<std::uint8_t>(~control_);
        control_ = lines;
        if (rising & kStartLine) row_ = 15;
        if (rising & kStepLine) {
            if (row_ == 0) {
                // From the top back to the bottom: the scan is complete.
                // Row by row, not bit by bit: this runs inside the row's
                // timing, at the write that completes the scan.
                lastScan_.reset();
                for (int r = kSide - 1; r >= 0; --r) {
                    lastScan_ <<= kSide;
                    lastScan_ |= std::bitset<kCells>(scan_[static_cast<std::size_t>(r)]);
                }
                scan_.fill(0);
                ++scanCount_;
            }
            row_ = (row_ + kSide - 1) % kSide;
        }
    } else {
        return;
    }
    if (!(control_ & kLeftFollows)) left_ = data_;
    if (!(control_ & kRightFollows)) right_ = data_;
    record(ns);
}

void BoardModel::markLit() { scan_[static_cast<std::size_t>(row_)] |= rowBits(left_, right_); }

void BoardModel::record(std::int64_t ns) {
    Change& last = history_[newest_];
    if (last.row == row_ && last.left == left_ && last.right == right_) return;
    if (last.ns == ns) {
        // Nothing was shown for any time in between: the newer state replaces it.
        last.row = static_cast<std::uint8_t>(row_);
        last.left = left_;
        last.right = right_;
        return;
    }
    newest_ = (newest_ + 1) % kHistory;
    history_[newest_] = Change{ns, static_cast<std::uint8_t>(row_), left_, right_};
    count_ = std::min(count_ + 1, kHistory);
}

void BoardModel::litNs(std::int64_t windowNs, std::int64_t nowNs, std::array<std::int64_t, kCells>& out) const {
    out.fill(0);
    if (windowNs <= 0) return;
    const std::int64_t from = nowNs - windowNs;
    std::int64_t end = nowNs;  // the end of the change being looked at
    std::size_t i = newest_;
    for (std::size_t n = 0; n < count_; ++n) {
        const Change& c = history_[i];
        const std::int64_t begin = std::max(c.ns, from);
        if (end > begin) {
            const std::int64_t span = end - begin;
            const std::uint16_t bits = rowBits(c.left, c.right);
            std::int64_t* row = &out[static_cast<std::size_t>(c.row) * kSide];
            for (int col = 0; col < kSide; ++col)
                if ((bits >> col) & 1u) row[col] += span;
        }
        if (c.ns <= from) break;
        end = std::min(end, c.ns);
        i = (i + kHistory - 1) % kHistory;
    }
}

void BoardModel::brightness(std::int64_t windowNs, std::int64_t nowNs, std::array<float, kCells>& out) const {
    std::array<std::int64_t, kCells> lit;
    litNs(windowNs, nowNs, lit);
    const double full = static_cast<double>(windowNs) / kSide;
    for (std::size_t k = 0; k < kCells; ++k)
        out[k] = full > 0 ? static_cast<float>(std::min(1.0, static_cast<double>(lit[k]) / full)) : 0.0f;
}

}  // namespace lampgrid
