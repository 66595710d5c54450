// The real platform under the board's tap: writes reach the port unchanged,
// and every report goes both where the options say and to the listener the
// board's window sets.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
// after sys/ioctl.h, which it needs
#include <linux/ppdev.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/board/board_tap.h"
#include "platform/linux/linux_platform.h"

namespace lampgrid {
namespace {

// The kernel's side, keeping the bytes written; fails to open when told.
struct KernelStandIn final : PpdevDevice {
    int openError = 0;
    std::vector<int> bytes;  // data bytes as they are, control bytes + 1000
    int open(const char*) override {
        if (openError) {
            errno = openError;
            return -1;
        }
        return 5;
    }
    int ioctl(int, unsigned long request, void* arg) override {
        if (request == PPWDATA) bytes.push_back(*static_cast<unsigned char*>(arg));
        if (request == PPWCONTROL) bytes.push_back(1000 + *static_cast<unsigned char*>(arg));
        return 0;
    }
    void close(int) override {}
};

LinuxPlatform::Options optionsFor(KernelStandIn& kernel, std::vector<std::string>& reported) {
    LinuxPlatform::Options options;
    options.device = &kernel;
    options.portPath = "/dev/test-port";
    options.lockPath = "/nonexistent-folder/lampgrid.lock";
    options.report = [&reported](const std::string& line) { reported.push_back(line); };
    return options;
}

TEST(BoardTapOnTheRealPlatform, PassesEveryWriteOnAndModelsIt) {
    KernelStandIn kernel;
    std::vector<std::string> reported;
    LinuxPlatform platform(optionsFor(kernel, reported));
    BoardTap tap(platform, platform);
    Platform bundle = tap.wrap(platform.platform());
    EXPECT_EQ(&bundle.port, static_cast<PortIo*>(&tap));
    EXPECT_EQ(&bundle.clock, static_cast<Clock*>(&platform));
    bundle.port.write(890, 251);  // a row step, as ppdev gets it: the four lines
    bundle.port.write(890, 2);
    bundle.port.write(888, 0x81);
    bundle.port.write(890, 3);
    bundle.port.write(889, 1);    // nowhere on the board
    EXPECT_EQ(kernel.bytes, (std::vector<int>{1011, 1002, 0x81, 1003}));
    EXPECT_EQ(tap.model().selectedRow(), 14);
    EXPECT_EQ(tap.model().leftLatch(), 0x81);
    EXPECT_TRUE(platform.port().isOpen());
    EXPECT_TRUE(reported.empty());
}

TEST(BoardTapOnTheRealPlatform, ReportsReachTheListenerToo) {
    KernelStandIn kernel;
    kernel.openError = ENOENT;
    std::vector<std::string> reported, heard;
    LinuxPlatform platform(optionsFor(kernel, reported));
    platform.setReportListener([&heard](const std::string& line) { heard.push_back(line); });
    BoardTap tap(platform, platform);
    tap.write(888, 1);  // the port is tried, and said to be missing, once
    tap.write(888, 2);
    platform.report("lampgrid: something to say");
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_NE(reported[0].find("/dev/test-port"), std::string::npos) << reported[0];
    EXPECT_EQ(heard, reported);
    EXPECT_FALSE(platform.port().isOpen());
    // The board is modelled all the same.
    EXPECT_EQ(tap.model().leftLatch(), 2);
    platform.setReportListener(nullptr);
    platform.report("after");
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(reported.size(), 3u);
}

}  // namespace
}  // namespace lampgrid
