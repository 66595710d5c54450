// Scratch folders and whole-file reads and writes for tests that work on
// the real file system.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace lampgrid::test {

// The whole file, byte for byte; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes `path` hold exactly `bytes`.
inline void spit(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// An empty folder named after the running test and its process, so that
// tests run in parallel (by other builds too) never share one; whatever a
// crashed run left there is removed first. The test removes it when done.
inline std::filesystem::path freshScratchFolder(const std::string& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (prefix + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A Unix socket bound at `path` and closed again: the name stays, as a
// file that is no regular file and that nothing answers on.
inline void makeSocket(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// Runs `write` with the files this process writes limited to `bytes`: a
// write beyond the limit fails ("File too large", SIGXFSZ ignored) instead
// of ending the process. The limit is lifted again before the checks that
// follow; call it under ASSERT_NO_FATAL_FAILURE.
inline void underFileSizeLimit(rlim_t bytes, const std::function<void()>& write) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    write();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
}

}  // namespace lampgrid::test
