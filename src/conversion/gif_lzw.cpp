#include "conversion/gif_lzw.h"

#include <algorithm>

namespace lampgrid {

namespace {
constexpr std::uint32_t kMaxCode = 4095;
constexpr int kCodeBits = 12;
constexpr std::uint32_t kGenerations = std::uint32_t{1} << (32 - kCodeBits);
}  // namespace

GifLzwEncoder::GifLzwEncoder(int minCodeSize)
    : minCodeSize_(std::clamp(minCodeSize, 2, 8)),
      symbols_(std::uint32_t{1} << minCodeSize_),
      clearCode_(symbols_),
      endCode_(symbols_ + 1),
      table_(static_cast<std::size_t>(kMaxCode + 1) * symbols_, 0) {}

void GifLzwEncoder::clearTable() {
    if (++generation_ == kGenerations) {
        std::fill(table_.begin(), table_.end(), 0);
        generation_ = 1;
    }
    nextCode_ = endCode_ + 1;
    width_ = minCodeSize_ + 1;
}

void GifLzwEncoder::putCode(std::uint32_t code) {
    bits_ |= static_cast<std::uint64_t>(code) << bitCount_;
    bitCount_ += width_;
    while (bitCount_ >= 8) {
        data_.push_back(static_cast<std::uint8_t>(bits_));
        bits_ >>= 8;
        bitCount_ -= 8;
    }
    // Widths grow as a decoder's do: once the next code no longer fits.
    if (nextCode_ >= (std::uint32_t{1} << width_) && width_ < kCodeBits) ++width_;
}

void GifLzwEncoder::begin() {
    data_.clear();
    bits_ = 0;
    bitCount_ = 0;
    prefix_ = -1;
    clearTable();
    width_ = minCodeSize_ + 1;
    putCode(clearCode_);
}

void GifLzwEncoder::add(const std::uint8_t* pixels, std::size_t count) {
    std::int32_t prefix = prefix_;
    std::uint32_t* const table = table_.data();
    const std::uint32_t mask = symbols_ - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t symbol = pixels[i] & mask;
        if (prefix < 0) {
            prefix = static_cast<std::int32_t>(symbol);
            continue;
        }
        std::uint32_t& entry = table[static_cast<std::size_t>(prefix) * symbols_ + symbol];
        if ((entry & ~kMaxCode) == (generation_ << kCodeBits)) {
            prefix = static_cast<std::int32_t>(entry & kMaxCode);
            continue;
        }
        putCode(static_cast<std::uint32_t>(prefix));
        // Like giflib, start afresh one code before the table is full.
        if (nextCode_ >= kMaxCode) {
            putCode(clearCode_);
            clearTable();
        } else {
            entry = (generation_ << kCodeBits) | nextCode_++;
        }
        prefix = static_cast<std::int32_t>(symbol);
    }
    prefix_ = prefix;
}

void GifLzwEncoder::finish(std::vector<std::uint8_t>& out) {
    if (prefix_ >= 0) putCode(static_cast<std::uint32_t>(prefix_));
    putCode(endCode_);
    if (bitCount_ > 0) data_.push_back(static_cast<std::uint8_t>(bits_));
    bits_ = 0;
    bitCount_ = 0;
    for (std::size_t at = 0; at < data_.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data_.size() - at);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data_.begin() + static_cast<std::ptrdiff_t>(at),
                   data_.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
}

}  // namespace lampgrid
