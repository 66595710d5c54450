#include "platform/linux/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace lampgrid {

namespace {

class SystemPpdevDevice final : public PpdevDevice {
public:
    int open(const char* path) override { return ::open(path, O_RDWR | O_CLOEXEC); }
    int ioctl(int fd, unsigned long request, void* arg) override {
        int r;
        do r = ::ioctl(fd, request, arg);
        while (r < 0 && errno == EINTR);
        return r;
    }
    void close(int fd) override { ::close(fd); }
};

}  // namespace

PpdevDevice& systemPpdevDevice() {
    static SystemPpdevDevice device;
    return device;
}

std::string ppdevPath() {
    const char* named = std::getenv("LAMPGRID_PORT");
    return named && *named ? named : "/dev/parport0";
}

std::string portUnavailableMessage(const std::string& path, const std::string& step, int error) {
    std::string line = "lampgrid: the LED board's port " + path + " cannot be " + step + " (" +
                       std::strerror(error) + "); running without the board. To reach it, load the driver " +
                       "(sudo modprobe ppdev) and be a member of the group lp (sudo adduser $USER lp, then log in again)";
    if (error == EBUSY) line += "; if the printer driver holds the port, unload it (sudo modprobe -r lp)";
    return line + ".";
}

PpdevPort::PpdevPort(PpdevDevice& device, std::string path, Report report)
    : device_(device), path_(std::move(path)), report_(std::move(report)) {}

bool PpdevPort::open() {
    if (tried_) return fd_ >= 0;
    tried_ = true;
    fd_ = device_.open(path_.c_str());
    if (fd_ < 0) {
        giveUp("opened", errno);
        return false;
    }
    // Exclusive, so that no printer driver drives the lines between our writes.
    if (device_.ioctl(fd_, PPEXCL, nullptr) < 0 || device_.ioctl(fd_, PPCLAIM, nullptr) < 0) {
        giveUp("claimed", errno);
        return false;
    }
    claimed_ = true;
    int forward = 0;
    if (device_.ioctl(fd_, PPDATADIR, &forward) < 0) {
        giveUp("set to output", errno);
        return false;
    }
    return true;
}

PpdevPort::~PpdevPort() {
    if (fd_ < 0) return;
    if (claimed_) device_.ioctl(fd_, PPRELEASE, nullptr);
    device_.close(fd_);
}

void PpdevPort::write(std::uint32_t address, std::uint8_t value) {
    if (address != kDataRegister && address != kControlRegister) return;
    if (fd_ < 0 && !open()) return;
    int r = 0;
    if (address == kDataRegister) {
        unsigned char data = value;
        r = device_.ioctl(fd_, PPWDATA, &data);
    } else if (address == kControlRegister) {
        unsigned char lines = ppdevControlLines(value);
        r = device_.ioctl(fd_, PPWCONTROL, &lines);
    }
    if (r < 0) giveUp("written to", errno);
}

void PpdevPort::giveUp(const char* step, int error) {
    if (fd_ >= 0) {
        if (claimed_) device_.ioctl(fd_, PPRELEASE, nullptr);
        device_.close(fd_);
        fd_ = -1;
        claimed_ = false;
    }
    if (report_) report_(portUnavailableMessage(path_, step, error));
}

}  // namespace lampgrid
