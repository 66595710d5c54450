// The bridge's firmware run as an ATmega328P at 16 MHz in simavr: bytes fed
// to its UART at the line's pace, every change of its twelve board lines
// recorded with its cycle, and those levels read back as the writes to the
// data and control registers that a PC's port would have made.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct avr_t;

namespace lampgrid::bridge_test {

inline constexpr std::uint64_t kHz = 16'000'000;
inline constexpr std::uint64_t kMs = kHz / 1000;
// How often a byte goes in. On the line at 115200 baud a byte takes 1389
// cycles, but simavr's UART (1.6) offers its next byte only 100 µs after the
// firmware has read one, and drops what overflows its queue: so the bytes
// go in a little slower than the line's pace, each as soon as it can be read.
inline constexpr std::uint64_t kByteCycles = 1700;

// One write as the board saw it: the register whose lines changed, and the
// value the register held from then on.
struct LineWrite {
    std::uint64_t cycle = 0;
    std::uint32_t address = 0;  // 888 or 890
    std::uint8_t value = 0;
};

class BridgeSim {
public:
    // Loads the firmware; ok() says whether that worked, error() why not.
    explicit BridgeSim(const std::string& elf);
    ~BridgeSim();
    BridgeSim(const BridgeSim&) = delete;
    BridgeSim& operator=(const BridgeSim&) = delete;

    bool ok() const { return avr_ != nullptr; }
    const std::string& error() const { return error_; }

    // Queues bytes for the UART, sent back to back after what is queued.
    void send(const std::vector<std::uint8_t>& bytes);
    // Runs until `cycle`, feeding the queued bytes one every kByteCycles.
    void runUntil(std::uint64_t cycle);
    void runFor(std::uint64_t cycles) { runUntil(now() + cycles); }
    // Runs until every queued byte has gone in.
    void drain();
    std::uint64_t now() const;
    // The cycle at which the last queued byte went in completely.
    std::uint64_t lastByteCycle() const { return lastByteCycle_; }

    // Called with each byte the firmware sends.
    std::function<void(std::uint8_t)> onOutput;
    // Called before each instruction with the program counter (bytes) and the
    // stack pointer, for measurements; slows the run.
    std::function<void(std::uint32_t pc, std::uint16_t sp, std::uint64_t cycle)> onStep;

    // Every write the lines show, in order.
    const std::vector<LineWrite>& writes() const { return writes_; }
    // Changes of the lines that do not make one write: a change of data and
    // control lines at once, or two registers' lines too close together.
    const std::vector<std::string>& lineFaults() const { return faults_; }
    // The bytes the firmware has sent.
    const std::vector<std::uint8_t>& output() const { return output_; }

    // Called from simavr for each line change.
    void lineChanged(int line, bool level);

private:
    void flushGroup();

    avr_t* avr_ = nullptr;
    std::string error_;
    std::vector<std::uint8_t> queue_;
    std::size_t queued_ = 0;        // the next byte of queue_ to feed
    std::uint64_t nextByteAt_ = 0;  // when the line can take it
    std::uint64_t lastByteCycle_ = 0;

    // Line levels: data bits 0-7, then strobe, auto-feed, init, select-in.
    bool levels_[12] = {};
    // The changes that have come close together and are not a write yet.
    bool groupOpen_ = false;
    std::uint64_t groupStart_ = 0, groupLast_ = 0;
    bool groupData_ = false, groupControl_ = false;
    std::uint64_t lastWriteCycle_ = 0;

    std::vector<LineWrite> writes_;
    std::vector<std::string> faults_;
    std::vector<std::uint8_t> output_;
};

}  // namespace lampgrid::bridge_test
