#include <gtest/gtest.h>
#include <sys/ioctl.h>
// after sys/ioctl.h, which it needs
#include <linux/ppdev.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/linux/linux_platform.h"
#include "platform/linux/ppdev_port.h"

namespace lampgrid {
namespace {

// Stands in for the kernel: records every call, fails where told to.
class FakePpdev final : public PpdevDevice {
public:
    struct Call {
        std::string what;  // "open", "close" or the ioctl's name
        int value = -1;    // the byte or int passed, where there is one
        bool operator==(const Call&) const = default;
    };

    int openError = 0;
    unsigned long failingRequest = 0;
    int failingError = 0;
    std::vector<Call> calls;

    int open(const char* path) override {
        calls.push_back({std::string("open ") + path});
        if (openError) {
            errno = openError;
            return -1;
        }
        return 7;
    }
    int ioctl(int fd, unsigned long request, void* arg) override {
        EXPECT_EQ(fd, 7);
        Call c{name(request)};
        if (request == PPWDATA || request == PPWCONTROL) c.value = *static_cast<unsigned char*>(arg);
        if (request == PPDATADIR) c.value = *static_cast<int*>(arg);
        calls.push_back(c);
        if (request == failingRequest) {
            errno = failingError;
            return -1;
        }
        return 0;
    }
    void close(int fd) override {
        EXPECT_EQ(fd, 7);
        calls.push_back({"close"});
    }

    static std::string name(unsigned long request) {
        switch (request) {
        case PPEXCL: return "PPEXCL";
        case PPCLAIM: return "PPCLAIM";
        case PPRELEASE: return "PPRELEASE";
        case PPDATADIR: return "PPDATADIR";
        case PPWDATA: return "PPWDATA";
        case PPWCONTROL: return "PPWCONTROL";
        default: return "ioctl " + std::to_string(request);
        }
    }
};

using Calls = std::vector<FakePpdev::Call>;
const Calls kOpening = {{"open /dev/test-port"}, {"PPEXCL"}, {"PPCLAIM"}, {"PPDATADIR", 0}};

Calls withOpening(const Calls& rest) {
    Calls all = kOpening;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

struct PortUnderTest {
    FakePpdev device;
    std::vector<std::string> reports;
    PpdevPort port{device, "/dev/test-port", [this](const std::string& line) { reports.push_back(line); }};
};

TEST(PpdevPort, ClaimsThePortExclusivelyAtTheFirstWriteNotBefore) {
    PortUnderTest t;
    EXPECT_TRUE(t.device.calls.empty());
    t.port.write(kDataRegister, 0x5A);
    EXPECT_EQ(t.device.calls, withOpening({{"PPWDATA", 0x5A}}));
    EXPECT_TRUE(t.port.isOpen());
    EXPECT_TRUE(t.reports.empty());
}

TEST(PpdevPort, WritesDataBytesAsTheyAreAndControlBytesAsTheirFourOutputLines) {
    struct Case {
        std::uint32_t address;
        std::uint8_t value;
        const char* request;
        int lines;
    };
    // Every control value the board protocol uses, and data bytes of every bit.
    const Case cases[] = {
        {890, 0, "PPWCONTROL", 0},   {890, 1, "PPWCONTROL", 1},   {890, 2, "PPWCONTROL", 2},
        {890, 3, "PPWCONTROL", 3},   {890, 247, "PPWCONTROL", 7}, {890, 251, "PPWCONTROL", 11},
        {890, 0x20, "PPWCONTROL", 0}, {888, 0, "PPWDATA", 0},     {888, 1, "PPWDATA", 1},
        {888, 128, "PPWDATA", 128},  {888, 255, "PPWDATA", 255}, {888, 0xA5, "PPWDATA", 0xA5},
    };
    PortUnderTest t;
    Calls expected;
    for (const Case& c : cases) {
        t.port.write(c.address, c.value);
        expected.push_back({c.request, c.lines});
    }
    EXPECT_EQ(t.device.calls, withOpening(expected));
}

TEST(PpdevPort, IgnoresOtherAddressesWithoutEvenOpening) {
    PortUnderTest t;
    for (std::uint32_t address : {0u, 887u, 889u, 891u, 0x278u, 0x3BCu}) t.port.write(address, 3);
    EXPECT_TRUE(t.device.calls.empty());
    t.port.write(890, 3);
    t.port.write(889, 3);
    EXPECT_EQ(t.device.calls, withOpening({{"PPWCONTROL", 3}}));
}

TEST(PpdevPort, WithoutTheDeviceSaysSoOnceAndWritesGoNowhere) {
    struct Case {
        int error;
        const char* reason;
    };
    for (const Case c : {Case{ENOENT, "No such file or directory"}, Case{EACCES, "Permission denied"}}) {
        PortUnderTest t;
        t.device.openError = c.error;
        for (int i = 0; i < 50; ++i) t.port.write(890, 3);
        EXPECT_EQ(t.device.calls, (Calls{{"open /dev/test-port"}}));
        EXPECT_FALSE(t.port.isOpen());
        ASSERT_EQ(t.reports.size(), 1u);
        const std::string& line = t.reports[0];
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_NE(line.find("/dev/test-port"), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_NE(line.find("modprobe ppdev"), std::string::npos) << line;
        EXPECT_NE(line.find("group lp"), std::string::npos) << line;
    }
}

TEST(PpdevPort, APortHeldElsewhereIsClosedAgainAndNamed) {
    PortUnderTest t;
    t.device.failingRequest = PPCLAIM;
    t.device.failingError = EBUSY;
    t.port.write(888, 1);
    t.port.write(888, 2);
    EXPECT_EQ(t.device.calls, (Calls{{"open /dev/test-port"}, {"PPEXCL"}, {"PPCLAIM"}, {"close"}}));
    ASSERT_EQ(t.reports.size(), 1u);
    EXPECT_NE(t.reports[0].find("Device or resource busy"), std::string::npos) << t.reports[0];
    EXPECT_NE(t.reports[0].find("modprobe -r lp"), std::string::npos) << t.reports[0];
}

TEST(PpdevPort, AFailedWriteGivesThePortUpWithOneLine) {
    PortUnderTest t;
    t.device.failingRequest = PPWCONTROL;
    t.device.failingError = ENODEV;
    t.port.write(888, 9);
    t.port.write(890, 3);
    t.port.write(888, 9);
    t.port.write(890, 3);
    EXPECT_EQ(t.device.calls, withOpening({{"PPWDATA", 9}, {"PPWCONTROL", 3}, {"PPRELEASE"}, {"close"}}));
    EXPECT_EQ(t.reports.size(), 1u);
}

TEST(PpdevPort, ReleasesAndClosesWhenDestroyed) {
    FakePpdev device;
    {
        PpdevPort port(device, "/dev/test-port", nullptr);
        port.write(888, 0);
    }
    EXPECT_EQ(device.calls, withOpening({{"PPWDATA", 0}, {"PPRELEASE"}, {"close"}}));
}

TEST(PpdevPath, IsParport0UnlessNamed) {
    unsetenv("LAMPGRID_PORT");
    EXPECT_EQ(ppdevPath(), "/dev/parport0");
    setenv("LAMPGRID_PORT", "/dev/parport1", 1);
    EXPECT_EQ(ppdevPath(), "/dev/parport1");
    unsetenv("LAMPGRID_PORT");
}

TEST(LinuxPlatform, ClearColumnsWritesTheSixBytesThatEmptyBothColumnRegisters) {
    FakePpdev device;
    LinuxPlatform::Options options;
    options.device = &device;
    options.portPath = "/dev/test-port";
    options.lockPath = "/nonexistent-folder/lampgrid.lock";
    LinuxPlatform platform(options);
    platform.clearColumns();
    EXPECT_EQ(device.calls, withOpening({{"PPWCONTROL", 2},
                                         {"PPWDATA", 0},
                                         {"PPWCONTROL", 3},
                                         {"PPWCONTROL", 1},
                                         {"PPWDATA", 0},
                                         {"PPWCONTROL", 3}}));
    // The window's own writes go the same way.
    device.calls.clear();
    Platform p = platform.platform();
    p.port.write(890, 251);
    p.port.write(888, 0x81);
    EXPECT_EQ(device.calls, (Calls{{"PPWCONTROL", 11}, {"PPWDATA", 0x81}}));
}

}  // namespace
}  // namespace lampgrid
