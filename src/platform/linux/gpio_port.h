// The LED board on twelve GPIO lines (a Raspberry Pi's header) instead of a
// parallel port: LAMPGRID_PORT=gpio:CHIP[?pins=…]. The lines take the levels
// a PC port's connector would give for the program's register values, so
// the same PpdevPort (its watchdog, its ways out, its reopening at "LPT on")
// drives them through this stand-in for the ppdev driver.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/linux/ppdev_port.h"

struct gpiod_chip;

namespace lampgrid {

// The port names a GPIO chip when it starts with this.
inline constexpr const char* kGpioPortPrefix = "gpio:";

// The lines, by their offset on the chip (a Raspberry Pi's BCM numbers): the
// data register's bits 0 to 7, then strobe, auto-feed, init and select-in.
// By default GPIO 16 to 27, in that order.
struct GpioPins {
    std::string chip;  // a name (gpiochip0), a path (/dev/gpiochip0) or a number
    std::array<unsigned, 12> lines{16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
};

struct ParsedGpioPort {
    std::optional<GpioPins> pins;
    std::string error;  // why there are none
};

// "gpio:gpiochip0" or "gpio:gpiochip0?pins=2,3,…" (twelve distinct offsets).
ParsedGpioPort parseGpioPort(const std::string& port);

// The twelve levels for what the two registers hold, in the lines' order:
// data bits as they are; strobe, auto-feed and select-in (control bits 0, 1
// and 3) inverted, init (bit 2) not, as on a PC port's connector.
std::array<int, 12> gpioLevels(std::uint8_t data, std::uint8_t control);

// The ppdev calls a PpdevPort makes, carried out on GPIO lines with libgpiod:
// opening requests the twelve lines as outputs (data 0, control 3: both
// column latches holding, so the board keeps what it shows until the
// program's own writes follow); each data or control write sets all twelve
// lines in one call, the data lines first; releasing hands them back.
class GpioPortDevice final : public PpdevDevice {
public:
    int open(const char* path) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    void close(int fd) override;
    std::string unavailableMessage(const std::string& path, const std::string& step, int error) const override;
    // libgpiod frees memory as it lets lines go: on the way out the lines
    // stay requested, dark, until the process ends and the kernel takes them.
    bool closesFromASignal() const override { return false; }

private:
    int set();

    gpiod_chip* chip_ = nullptr;
    struct Lines;
    Lines* lines_ = nullptr;
    std::string parseError_;
    std::uint8_t data_ = 0;
    std::uint8_t control_ = kControlIdle;
};

GpioPortDevice& systemGpioPortDevice();

// The device for a port path: GPIO lines for gpio:…, else the kernel's ppdev.
PpdevDevice& portDeviceFor(const std::string& path);

}  // namespace lampgrid
