#include "bridge_sim.h"

#include <avr_ioport.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_irq.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace lampgrid::bridge_test {

namespace {

// The firmware's wiring (its README): the data register's bits 0-5 on PD2-PD7
// and 6-7 on PB0-PB1, strobe, auto-feed, init and select-in on PC0-PC3.
struct Pin {
    char port;
    int bit;
};
constexpr Pin kLines[12] = {{'D', 2}, {'D', 3}, {'D', 4}, {'D', 5}, {'D', 6}, {'D', 7}, {'B', 0}, {'B', 1},
                            {'C', 0}, {'C', 1}, {'C', 2}, {'C', 3}};
// Strobe, auto-feed and select-in carry the inverse of their control bit.
constexpr std::uint8_t kInvertedControlBits = 0x0B;
// Line changes this close belong to one write (a byte split over two ports).
constexpr std::uint64_t kSameWriteCycles = 4;
// Two writes closer than this could run into each other at the board.
constexpr std::uint64_t kMinWriteGapCycles = 8;

struct LineHook {
    BridgeSim* sim;
    int line;
};

void onLine(avr_irq_t*, uint32_t value, void* param) {
    auto* hook = static_cast<LineHook*>(param);
    hook->sim->lineChanged(hook->line, value != 0);
}

void onUart(avr_irq_t*, uint32_t value, void* param) {
    auto* sim = static_cast<BridgeSim*>(param);
    if (sim->onOutput) sim->onOutput(static_cast<std::uint8_t>(value));
}

// simavr sleeps the host's thread while the chip sleeps; the tests want
// simulated time only.
void noSleep(avr_t*, avr_cycle_count_t) {}

// simavr's own messages (the sections it loaded) would only clutter the
// tests' output; its errors still come through.
void quietLogger(avr_t*, const int level, const char* format, va_list ap) {
    if (level <= LOG_ERROR) std::vfprintf(stderr, format, ap);
}

LineHook hooks[12];

}  // namespace

BridgeSim::BridgeSim(const std::string& elf) {
    avr_global_logger_set(quietLogger);
    elf_firmware_t firmware;
    std::memset(&firmware, 0, sizeof firmware);
    if (elf_read_firmware(elf.c_str(), &firmware) != 0) {
        error_ = "cannot read " + elf;
        return;
    }
    avr_t* avr = avr_make_mcu_by_name("atmega328p");
    if (!avr) {
        error_ = "simavr has no atmega328p";
        return;
    }
    avr_init(avr);
    avr->frequency = kHz;
    avr->sleep = noSleep;
    avr->log = 0;
    avr_load_firmware(avr, &firmware);
    avr->frequency = kHz;

    // The board's lines start as a port holding 0 in both registers drives
    // them, which is what the firmware sets before anything else.
    for (int i = 0; i < 12; ++i) levels_[i] = i >= 8 && ((kInvertedControlBits >> (i - 8)) & 1);
    for (int i = 0; i < 12; ++i) {
        hooks[i] = LineHook{this, i};
        avr_irq_t* irq = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(kLines[i].port), kLines[i].bit);
        avr_irq_register_notify(irq, onLine, &hooks[i]);
    }
    uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~static_cast<uint32_t>(AVR_UART_FLAG_POLL_SLEEP | AVR_UART_FLAG_STDIO);
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT), onUart, this);
    onOutput = [this](std::uint8_t b) { output_.push_back(b); };
    avr_ = avr;
}

BridgeSim::~BridgeSim() {
    if (avr_) avr_terminate(avr_);
}

std::uint64_t BridgeSim::now() const { return avr_ ? avr_->cycle : 0; }

void BridgeSim::send(const std::vector<std::uint8_t>& bytes) {
    if (queued_ == queue_.size()) {
        queue_.clear();
        queued_ = 0;
        if (nextByteAt_ < now()) nextByteAt_ = now();
    }
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
}

void BridgeSim::runUntil(std::uint64_t cycle) {
    if (!avr_) return;
    avr_irq_t* input = avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    while (avr_->cycle < cycle) {
        // A byte is handed over once it has crossed the line completely.
        if (queued_ < queue_.size() && avr_->cycle >= nextByteAt_ + kByteCycles) {
            avr_raise_irq(input, queue_[queued_++]);
            nextByteAt_ += kByteCycles;
            lastByteCycle_ = avr_->cycle;
        }
        if (onStep) onStep(avr_->pc, static_cast<std::uint16_t>(avr_->data[R_SPL] | (avr_->data[R_SPH] << 8)), avr_->cycle);
        const int state = avr_run(avr_);
        if (state == cpu_Done || state == cpu_Crashed) {
            error_ = "the firmware stopped";
            break;
        }
    }
    if (groupOpen_ && now() > groupLast_ + kSameWriteCycles) flushGroup();
}

void BridgeSim::drain() {
    while (queued_ < queue_.size() && error_.empty()) runFor(kByteCycles);
}

void BridgeSim::lineChanged(int line, bool level) {
    const std::uint64_t at = now();
    if (levels_[line] == level) return;
    if (groupOpen_ && at > groupLast_ + kSameWriteCycles) flushGroup();
    if (!groupOpen_) {
        groupOpen_ = true;
        groupStart_ = at;
        groupData_ = groupControl_ = false;
    }
    groupLast_ = at;
    levels_[line] = level;
    (line < 8 ? groupData_ : groupControl_) = true;
}

void BridgeSim::flushGroup() {
    groupOpen_ = false;
    if (groupData_ && groupControl_)
        faults_.push_back("data and control lines changed together at cycle " + std::to_string(groupStart_));
    if (!writes_.empty() && groupStart_ < lastWriteCycle_ + kMinWriteGapCycles)
        faults_.push_back("two writes " + std::to_string(groupStart_ - lastWriteCycle_) + " cycles apart at cycle " +
                          std::to_string(groupStart_));
    lastWriteCycle_ = groupStart_;
    std::uint8_t data = 0, lines = 0;
    for (int i = 0; i < 8; ++i) data = static_cast<std::uint8_t>(data | (levels_[i] << i));
    for (int i = 0; i < 4; ++i) lines = static_cast<std::uint8_t>(lines | (levels_[8 + i] << i));
    if (groupData_) writes_.push_back({groupStart_, 888, data});
    if (groupControl_) writes_.push_back({groupStart_, 890, static_cast<std::uint8_t>(lines ^ kInvertedControlBits)});
}

}  // namespace lampgrid::bridge_test
