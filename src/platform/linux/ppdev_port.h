// The LED board's port through the kernel's parallel-port driver (ppdev).
// Only the data register (888) and the control register (890) are reached;
// nothing needs root, only read-write access to the device node.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace lampgrid {

// The system calls the port is made of, so that a test can stand in for the
// kernel and watch exactly what reaches it.
class PpdevDevice {
public:
    virtual ~PpdevDevice() = default;
    // A descriptor, or -1 with errno set, like open(2).
    virtual int open(const char* path) = 0;
    // Like ioctl(2): 0 on success, -1 with errno set.
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void close(int fd) = 0;
};

// The real calls.
PpdevDevice& systemPpdevDevice();

// The device node to open: LAMPGRID_PORT when set, else /dev/parport0.
std::string ppdevPath();

// The lines a control byte drives through ppdev. The board listens to the
// four output lines (strobe, autofeed, init, select) only. ppdev would take
// bit 5 as a request to turn the data lines round to input, which the board
// never wants and which floods the kernel log, so the upper bits never go
// down: 247 becomes 7 and 251 becomes 11.
constexpr std::uint8_t ppdevControlLines(std::uint8_t value) { return static_cast<std::uint8_t>(value & 0x0F); }

// The one line said when the port cannot be used: device, reason, fix.
std::string portUnavailableMessage(const std::string& path, const std::string& step, int error);

class PpdevPort final : public PortIo {
public:
    using Report = std::function<void(const std::string& line)>;

    // The device is opened and claimed at the first write, not before:
    // claiming makes the kernel set the control lines to its own idea of a
    // resting state, which the board would take as a command, so that
    // happens only when the program's own bytes follow at once. When the
    // port cannot be had, `report` is told once and every write goes nowhere.
    PpdevPort(PpdevDevice& device, std::string path, Report report);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    // Opens and claims the port now, unless that was tried already.
    bool open();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // Addresses other than the two registers are ignored.
    void write(std::uint32_t address, std::uint8_t value) override;

private:
    void giveUp(const char* step, int error);

    PpdevDevice& device_;
    std::string path_;
    Report report_;
    int fd_ = -1;
    bool tried_ = false;
    bool claimed_ = false;
};

}  // namespace lampgrid
