// A pseudo-terminal for the serial outputs' tests and benchmarks: the
// program's serial writer opens the slave side by its name, the test works
// the master side.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lampgrid::test {

struct PseudoTerminal {
    int master = -1;
    int slave = -1;
    std::string name;
    PseudoTerminal() {
        char path[128] = {};
        if (::openpty(&master, &slave, path, nullptr, nullptr) != 0) return;
        name = path;
        // Raw, so that the line discipline passes every byte as it is.
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
    }
    ~PseudoTerminal() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // What the master side has now, waiting at most `ms` for the first byte.
    std::vector<std::uint8_t> readSome(int ms) {
        std::vector<std::uint8_t> got;
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, got.empty() ? ms : 0) > 0) {
            std::uint8_t buf[4096];
            const ssize_t k = ::read(master, buf, sizeof buf);
            if (k <= 0) break;
            got.insert(got.end(), buf, buf + k);
        }
        return got;
    }
    // Reads `n` bytes from the master side (a generous guard against a hang).
    std::vector<std::uint8_t> readExactly(std::size_t n) {
        std::vector<std::uint8_t> got;
        while (got.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) break;
            std::uint8_t buf[4096];
            const ssize_t k = ::read(master, buf, std::min(sizeof buf, n - got.size()));
            if (k <= 0) break;
            got.insert(got.end(), buf, buf + k);
        }
        return got;
    }
    // Whether the master side has nothing waiting.
    bool quiet() {
        pollfd p{master, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }
    void write(const std::vector<std::uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t k = ::write(master, bytes.data() + done, bytes.size() - done);
            if (k <= 0) return;
            done += static_cast<std::size_t>(k);
        }
    }
};

// Whether `needle` occurs in `haystack`.
inline bool contains(const std::vector<std::uint8_t>& haystack, const std::vector<std::uint8_t>& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

}  // namespace lampgrid::test
