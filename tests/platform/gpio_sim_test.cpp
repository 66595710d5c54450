// The board on GPIO lines against the kernel's own simulated GPIO chip
// (gpio-sim), through the real libgpiod: the levels the lines take for each
// of the program's register values. Where the kernel offers no gpio-sim (or
// it cannot be set up without root), the test says that it skipped and why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/gpio_port.h"
#include "port/board_protocol.h"

namespace lampgrid {
namespace {

namespace fs = std::filesystem;

bool put(const fs::path& file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

std::string get(const fs::path& file) {
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

// A simulated chip of 32 lines, live while it exists.
struct SimulatedChip {
    fs::path device;
    std::string chip, deviceName, why;
    SimulatedChip() {
        const fs::path configfs = "/sys/kernel/config/gpio-sim";
        if (!fs::is_directory(configfs)) {
            why = "the kernel offers no gpio-sim here: " + configfs.string() +
                  " is missing (it needs configfs mounted and the module: sudo modprobe gpio-sim)";
            return;
        }
        device = configfs / ("lampgrid-" + std::to_string(::getpid()));
        std::error_code ec;
        if (!fs::create_directory(device, ec) || !fs::create_directory(device / "bank0", ec) ||
            !put(device / "bank0" / "num_lines", "32") || !put(device / "live", "1")) {
            why = "cannot set up a simulated chip in " + configfs.string() + " (" +
                  (ec ? ec.message() : std::string("refused")) + "; it takes root)";
            return;
        }
        chip = get(device / "bank0" / "chip_name");
        deviceName = get(device / "dev_name");
        if (chip.empty() || deviceName.empty()) why = "the simulated chip did not come up";
    }
    ~SimulatedChip() {
        if (device.empty()) return;
        put(device / "live", "0");
        std::error_code ec;
        fs::remove(device / "bank0", ec);
        fs::remove(device, ec);
    }
    int level(unsigned line) const {
        const std::string v =
            get(fs::path("/sys/devices/platform") / deviceName / chip / ("sim_gpio" + std::to_string(line)) / "value");
        return v == "1" ? 1 : 0;
    }
};

TEST(GpioSim, TheLinesTakeTheConnectorsLevelsForEachWrite) {
    SimulatedChip sim;
    if (!sim.why.empty()) GTEST_SKIP() << sim.why;
    std::vector<std::string> reports;
    GpioPortDevice device;
    PpdevPort port(device, "gpio:" + sim.chip, [&](const std::string& l) { reports.push_back(l); });
    const GpioPins pins;
    auto levels = [&] {
        std::array<int, 12> got{};
        for (std::size_t i = 0; i < 12; ++i) got[i] = sim.level(pins.lines[i]);
        return got;
    };
    struct Write {
        std::uint32_t address;
        std::uint8_t value;
        std::uint8_t data, control;  // what the registers hold afterwards
    } writes[] = {
        {kControlRegister, kControlStartPulse, 0, kControlStartPulse},
        {kControlRegister, kControlLow, 0, kControlLow},
        {kControlRegister, kControlRowStep, 0, kControlRowStep},
        {kControlRegister, kControlIdle, 0, kControlIdle},
        {kDataRegister, 0xA5, 0xA5, kControlIdle},
        {kControlRegister, kControlLatchLeft, 0xA5, kControlLatchLeft},
        {kControlRegister, kControlLatchRight, 0xA5, kControlLatchRight},
    };
    for (const Write& w : writes) {
        port.write(w.address, w.value);
        EXPECT_EQ(levels(), gpioLevels(w.data, w.control)) << w.address << " " << int(w.value);
    }
    // The watchdog's and the ways out's darkening: data 0, both latches holding.
    port.darken();
    EXPECT_EQ(levels(), gpioLevels(0, kControlIdle));
    EXPECT_TRUE(reports.empty()) << reports.front();
}

}  // namespace
}  // namespace lampgrid
