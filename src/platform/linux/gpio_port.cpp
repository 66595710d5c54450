/*
 * Drives a parallel port's data and control outputs over twelve GPIO lines, answering the ppdev
 * requests it is given through libgpiod. A port string is parsed into a chip and line numbers,
 * open() requests those lines as outputs, and each register write is remembered and turned into
 * twelve line levels. The line order is the same in the parsed pins, the request and the levels:
 * eight data bits, then four control bits. portDeviceFor() picks between this device and the ppdev
 * one by the path's prefix.
 */
#include "platform/linux/gpio_port.h"

#include <gpiod.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace lampgrid {

namespace {

// The token open() gives: one port on GPIO lines at a time.
constexpr int kGpioFd = 1;

std::optional<unsigned> offset(std::string_view s) {
    unsigned v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number: "12x" stops short of the end and is refused, as are "",
    // "-1" and "1024".
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v > 1023) return std::nullopt;
    return v;
}

}  // namespace

struct GpioPortDevice::Lines {
    gpiod_line_bulk bulk;
};

ParsedGpioPort parseGpioPort(const std::string& port) {
    const std::string prefix = kGpioPortPrefix;
    if (port.rfind(prefix, 0) != 0) return {std::nullopt, "not a GPIO port: " + port};
    std::string rest = port.substr(prefix.size());
    GpioPins pins;
    const std::size_t mark = rest.find('?');
    // Without a '?' mark is npos, so the whole rest is the chip's name and the default lines stay.
    pins.chip = rest.substr(0, mark);
    if (pins.chip.empty()) return {std::nullopt, "no GPIO chip named: write gpio:gpiochip0"};
    if (mark == std::string::npos) return {pins, {}};
    const std::string query = rest.substr(mark + 1);
    if (query.rfind("pins=", 0) != 0)
        return {std::nullopt, "unknown option \"" + query.substr(0, query.find('=')) + "\" (the option is pins=…)"};
    // The pieces are views into query, which must outlive them.
    std::vector<std::string_view> named;
    std::string_view list = std::string_view(query).substr(5);
    for (std::size_t comma; (comma = list.find(',')) != std::string_view::npos; list = list.substr(comma + 1))
        named.push_back(list.substr(0, comma));
    // What follows the last comma, or the whole list if it has none; a trailing comma therefore
    // adds an empty piece.
    named.push_back(list);
    if (named.size() != pins.lines.size())
        return {std::nullopt, "pins= takes twelve lines: data 0 to 7, strobe, auto-feed, init, select-in"};
    for (std::size_t n = 0; n < named.size(); ++n) {
        const auto v = offset(named[n]);
        if (!v) return {std::nullopt, "bad pin \"" + std::string(named[n]) + "\": a line's number on the chip"};
        for (std::size_t i = 0; i < n; ++i)
            if (pins.lines[i] == *v) return {std::nullopt, "pin " + std::to_string(*v) + " named twice"};
        pins.lines[n] = *v;
    }
    return {pins, {}};
}

std::array<int, 12> gpioLevels(std::uint8_t data, std::uint8_t control) {
    std::array<int, 12> levels{};
    for (int i = 0; i < 8; ++i) levels[static_cast<std::size_t>(i)] = (data >> i) & 1;
    // Bits 0, 1 and 3 are inverted and bit 2 goes through as it is. For control 0x0C the result is
    // 0x07: levels 8, 9 and 10 are 1 and level 11 is 0.
    const std::uint8_t lines = static_cast<std::uint8_t>((control & 0x0F) ^ 0x0B);
    for (int i = 0; i < 4; ++i) levels[static_cast<std::size_t>(8 + i)] = (lines >> i) & 1;
    return levels;
}

int GpioPortDevice::open(const char* path) {
    parseError_.clear();
    if (chip_) {
        errno = EBUSY;  // one port on one device
        return -1;
    }
    const ParsedGpioPort parsed = parseGpioPort(path);
    if (!parsed.pins) {
        parseError_ = parsed.error;
        errno = EINVAL;
        return -1;
    }
    chip_ = gpiod_chip_open_lookup(parsed.pins->chip.c_str());
    if (!chip_) return -1;
    lines_ = new Lines{};
    std::array<unsigned, 12> offsets = parsed.pins->lines;
    data_ = 0;
    control_ = kControlIdle;
    // The request carries the starting levels, so the lines become outputs already showing data 0
    // and the idle control value.
    const std::array<int, 12> levels = gpioLevels(data_, control_);
    if (gpiod_chip_get_lines(chip_, offsets.data(), static_cast<unsigned>(offsets.size()), &lines_->bulk) < 0 ||
        gpiod_line_request_bulk_output(&lines_->bulk, "lampgrid", levels.data()) < 0) {
        // Kept aside because the cleanup may change errno, which the caller reads for the reason.
        const int error = errno;
        delete lines_;
        lines_ = nullptr;
        gpiod_chip_close(chip_);
        chip_ = nullptr;
        errno = error;
        return -1;
    }
    return kGpioFd;
}

// Sends all twelve levels whichever register changed; the one not written keeps its remembered
// value.
int GpioPortDevice::set() {
    const std::array<int, 12> levels = gpioLevels(data_, control_);
    return gpiod_line_set_value_bulk(&lines_->bulk, levels.data());
}

int GpioPortDevice::ioctl(int fd, unsigned long request, void* arg) {
    if (fd != kGpioFd || !lines_) {
        errno = EBADF;
        return -1;
    }
    switch (request) {
    case PPWDATA:
        data_ = *static_cast<unsigned char*>(arg);
        return set();
    case PPWCONTROL:
        // The upper four bits have no line here and are dropped.
        control_ = static_cast<std::uint8_t>(*static_cast<unsigned char*>(arg) & 0x0F);
        return set();
    case PPEXCL:      // a line request is exclusive already
    case PPCLAIM:     // the lines were requested when opened
    case PPDATADIR:   // they are outputs
        return 0;
    case PPRELEASE:
        // The chip stays open until close(), so open() still answers EBUSY after a release, while
        // further requests get EBADF.
        gpiod_line_release_bulk(&lines_->bulk);
        delete lines_;
        lines_ = nullptr;
        return 0;
    default:
        errno = ENOTTY;
        return -1;
    }
}

void GpioPortDevice::close(int fd) {
    if (fd != kGpioFd) return;
    // Already null if PPRELEASE came first, so the lines are not released twice.
    if (lines_) {
        gpiod_line_release_bulk(&lines_->bulk);
        delete lines_;
        lines_ = nullptr;
    }
    if (chip_) gpiod_chip_close(chip_);
    chip_ = nullptr;
}

std::string GpioPortDevice::unavailableMessage(const std::string& path, const std::string& step, int error) const {
    const std::string head = "lampgrid: the LED board's port " + path + " cannot be " + step + " (";
    // A port string that could not be parsed has its own reason, which says more than the EINVAL
    // set beside it.
    if (!parseError_.empty()) return head + parseError_ + "); running without the board.";
    return head + std::strerror(error) +
           "); running without the board. The GPIO chip must exist (gpiodetect lists them), its lines be free "
           "(gpioinfo shows who holds them), and you a member of the group gpio (sudo adduser $USER gpio, then "
           "log in again).";
}

// One device for the whole process, created at the first call, so open() sees a chip held by
// another caller.
GpioPortDevice& systemGpioPortDevice() {
    static GpioPortDevice device;
    return device;
}

PpdevDevice& portDeviceFor(const std::string& path) {
    if (path.rfind(kGpioPortPrefix, 0) == 0) return systemGpioPortDevice();
    return systemPpdevDevice();
}

}  // namespace lampgrid
