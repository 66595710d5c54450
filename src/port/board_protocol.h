// The bytes the LED board understands, as pure functions of a frame, and the
// names of its registers and control values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "grid/grid.h"

namespace lampgrid {

// The LED board's registers on the parallel port.
inline constexpr std::uint32_t kDataRegister = 888;
inline constexpr std::uint32_t kControlRegister = 890;

// Control values. Only the low four bits reach the board: bit 0 clear lets
// the left column latch follow the data register, bit 1 clear the right one;
// bit 2 rising is the start pulse, bit 3 rising a row step.
inline constexpr std::uint8_t kControlStartPulse = 247;  // low bits 0111: bit 2 rises
inline constexpr std::uint8_t kControlRowStep = 251;     // low bits 1011: bit 3 rises
inline constexpr std::uint8_t kControlLow = 0;           // every strobe low, both latches follow
inline constexpr std::uint8_t kControlIdle = 3;          // both latches hold
inline constexpr std::uint8_t kControlLatchLeft = 2;     // left latch follows the data
inline constexpr std::uint8_t kControlLatchRight = 1;    // right latch follows the data

struct PortWrite {
    std::uint32_t address = 0;
    std::uint8_t value = 0;
};

// Clearing both column registers: each takes a 0 from the data register, and
// the board stays dark until the next row is written.
inline constexpr std::array<PortWrite, 6> kColumnClear{{
    {kControlRegister, kControlLatchLeft},
    {kDataRegister, 0},
    {kControlRegister, kControlIdle},
    {kControlRegister, kControlLatchRight},
    {kDataRegister, 0},
    {kControlRegister, kControlIdle},
}};

// Clearing both column registers when nothing is known of the last writes
// (the way out of the program, a row that has stayed lit too long): the data
// register goes to 0 before either latch is opened, so the board goes dark
// whether its latches follow the data while open or take it at the edge.
inline constexpr std::array<PortWrite, 5> kColumnClearFromAnyState{{
    {kDataRegister, 0},
    {kControlRegister, kControlLatchLeft},
    {kControlRegister, kControlIdle},
    {kControlRegister, kControlLatchRight},
    {kControlRegister, kControlIdle},
}};

// What the two column registers hold after the writes seen so far, taking
// each latch to follow the data register while its bit of the control
// register is clear. Until the program's own writes have set them, both
// registers and the data register count as holding anything.
class ColumnLatches {
public:
    void apply(std::uint32_t address, std::uint8_t value) {
        if (address == kDataRegister)
            data_ = value;
        else if (address == kControlRegister)
            control_ = value;
        else
            return;
        if ((control_ & 1u) == 0) left_ = data_;
        if ((control_ & 2u) == 0) right_ = data_;
    }
    bool lit() const { return left_ != 0 || right_ != 0; }
    int left() const { return left_; }
    int right() const { return right_; }

private:
    static constexpr int kUnknown = -1;
    int data_ = kUnknown;
    int left_ = kUnknown;
    int right_ = kUnknown;
    std::uint8_t control_ = kControlIdle;
};

struct RowBytes {
    std::uint8_t left = 0;   // columns 0..7, bit j for column j
    std::uint8_t right = 0;  // columns 8..15, bit j for column 8 + j
    bool operator==(const RowBytes&) const = default;
};

// Column bytes of one row of 16 store cells; only the value 1 is lit.
inline RowBytes rowBytes(const std::uint8_t* row) {
    RowBytes b;
    for (int j = 0; j < 8; ++j) {
        if (row[j] == 1) b.left = static_cast<std::uint8_t>(b.left | (1u << j));
        if (row[8 + j] == 1) b.right = static_cast<std::uint8_t>(b.right | (1u << j));
    }
    return b;
}

// Column bytes of row `row` (0 the top) of the frame at `offset` in `store`;
// dark when the store does not hold that row.
inline RowBytes storeRowBytes(std::span<const std::uint8_t> store, std::size_t offset, int row) {
    const std::size_t at = offset + static_cast<std::size_t>(kSide * row);
    if (offset > store.size() || at < offset || store.size() - at < static_cast<std::size_t>(kSide)) return RowBytes{};
    return rowBytes(store.data() + at);
}

// The rows of one scan, by row (0 the top), as they were written.
using ScanRows = std::array<RowBytes, kSide>;

// Whether every row written in a scan is the row of the frame at `offset` in
// `store` now: then the scan showed that one picture, whole, however often
// the store changed while it ran.
inline bool scanShowsStoreFrame(const ScanRows& written, std::span<const std::uint8_t> store, std::size_t offset) {
    for (int row = 0; row < kSide; ++row)
        if (written[static_cast<std::size_t>(row)] != storeRowBytes(store, offset, row)) return false;
    return true;
}

// The writes that put one row on the board: the column registers cleared,
// the row selector stepped, then the left and the right byte latched.
inline std::array<PortWrite, kColumnClear.size() + 8> rowWrites(RowBytes bytes) {
    std::array<PortWrite, kColumnClear.size() + 8> w{};
    std::size_t i = 0;
    for (const PortWrite& c : kColumnClear) w[i++] = c;
    w[i++] = {kControlRegister, kControlRowStep};
    w[i++] = {kControlRegister, kControlIdle};
    w[i++] = {kDataRegister, bytes.left};
    w[i++] = {kControlRegister, kControlLatchLeft};
    w[i++] = {kControlRegister, kControlIdle};
    w[i++] = {kDataRegister, bytes.right};
    w[i++] = {kControlRegister, kControlLatchRight};
    w[i++] = {kControlRegister, kControlIdle};
    return w;
}

}  // namespace lampgrid
