#include "sim/board_check.h"

#include <cstddef>

namespace lampgrid::sim {

std::bitset<kCells> BoardCheck::frame() const {
    std::bitset<kCells> bits;
    const std::size_t b = frameOffset(form_.CurFrame);
    if (form_.CurFrame < 1 || b + kCells > form_.Frames.size()) return bits;
    for (std::size_t k = 0; k < kCells; ++k) bits[k] = form_.Frames[b + k] == 1;
    return bits;
}

void BoardCheck::boardWritten(std::int64_t) {
    if (!changed_ && frame() != before_) changed_ = true;
}

void BoardCheck::scanCompleted(const std::bitset<kCells>& picture, std::int64_t ns) {
    const std::bitset<kCells> now = frame();
    if (seen_ && !changed_ && now == before_) {
        ++checked_;
        if (picture != now) {
            ++failures_;
            errors_ << "board check failed: the scan completed at " << ns << " ns shows (left) the frame (right)\n";
            for (int r = 0; r < kSide; ++r) {
                for (int c = 0; c < kSide; ++c) errors_ << (picture[static_cast<std::size_t>(r * kSide + c)] ? '#' : '.');
                errors_ << "  ";
                for (int c = 0; c < kSide; ++c) errors_ << (now[static_cast<std::size_t>(r * kSide + c)] ? '#' : '.');
                errors_ << '\n';
            }
        }
    }
    seen_ = true;
    changed_ = false;
    before_ = now;
}

}  // namespace lampgrid::sim
