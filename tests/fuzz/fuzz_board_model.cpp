// The board model on arbitrary port writes, against a plain reading of the
// board's wiring worked out here step by step: the lit time of every LED over
// the whole run, the selected row, and the picture of the last complete scan
// must agree. Each three bytes of input are one write: which register, the
// value, and the microseconds before it.
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "grid/grid.h"
#include "port/board_model.h"

namespace {

struct Plain {
    std::uint8_t data = 0, control = 0, left = 0, right = 0;
    int row = 15;
    std::array<std::int64_t, lampgrid::kCells> lit{};
    std::bitset<lampgrid::kCells> scan, last;
    std::uint64_t scans = 0;

    // The board as it stands lights its LEDs for `ns`; a state that lasted
    // no time at all (replaced by a write at the same instant) lights none.
    void light(std::int64_t ns) {
        if (ns > 0) mark();
        for (int j = 0; j < 8; ++j) {
            if ((left >> j) & 1) lit[static_cast<std::size_t>(row * 16 + j)] += ns;
            if ((right >> j) & 1) lit[static_cast<std::size_t>(row * 16 + 8 + j)] += ns;
        }
    }
    void mark() {
        for (int j = 0; j < 8; ++j) {
            if ((left >> j) & 1) scan.set(static_cast<std::size_t>(row * 16 + j));
            if ((right >> j) & 1) scan.set(static_cast<std::size_t>(row * 16 + 8 + j));
        }
    }
    void write(std::uint32_t address, std::uint8_t value) {
        if (address == 888) {
            data = value;
        } else if (address == 890) {
            const int now = value & 15;
            const bool start = (now & 4) && !(control & 4);
            const bool step = (now & 8) && !(control & 8);
            control = static_cast<std::uint8_t>(now);
            if (start) row = 15;
            if (step) {
                if (row == 0) {
                    last = scan;
                    scan.reset();
                    ++scans;
                }
                row = row == 0 ? 15 : row - 1;
            }
        } else {
            return;
        }
        if (!(control & 1)) left = data;
        if (!(control & 2)) right = data;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static lampgrid::BoardModel* model = nullptr;
    delete model;  // one model a run, on the heap: it is large
    model = new lampgrid::BoardModel;
    Plain plain;
    std::int64_t now = 0;
    std::size_t writes = 0;
    for (std::size_t i = 0; i + 3 <= size; i += 3, ++writes) {
        const std::uint32_t address = data[i] % 3 == 0 ? 888 : data[i] % 3 == 1 ? 890 : 889;
        const std::int64_t dt = data[i + 2] * 1000;
        plain.light(dt);
        now += dt;
        model->write(address, data[i + 1], now);
        plain.write(address, data[i + 1]);
        if (model->selectedRow() != plain.row) std::abort();
    }
    if (model->scanCount() != plain.scans || model->lastScan() != plain.last) std::abort();
    // Each write adds at most one change, so all of them are remembered.
    if (writes + 1 < lampgrid::BoardModel::kHistory) {
        std::array<std::int64_t, lampgrid::kCells> lit{};
        model->litNs(now + 1, now, lit);
        if (lit != plain.lit) std::abort();
    }
    std::array<float, lampgrid::kCells> light{};
    model->brightness(1 + (size > 0 ? data[0] : 0) * 1000, now, light);
    for (float b : light)
        if (!(b >= 0.0f && b <= 1.0f)) std::abort();
    return 0;
}
