// The real files of both platforms, on the real file system: what is no
// regular file, files that change under the reader, and replacements that
// must survive anything, a SIGKILL at any point included.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "animation/led_file.h"
#include "animation/led_format.h"
#include "platform/files/posix_files.h"
#include "scratch_files.h"

namespace lampgrid {
namespace {

namespace fs = std::filesystem;

using test::makeSocket;
using test::slurp;
using test::spit;

struct StringSink {
    static std::function<bool(FileSink&)> of(const std::string& bytes) {
        return [&bytes](FileSink& sink) {
            // In pieces, as the writers do.
            for (std::size_t at = 0; at < bytes.size(); at += 65536) {
                if (!sink.write(bytes.data() + at, std::min<std::size_t>(65536, bytes.size() - at))) return false;
            }
            return true;
        };
    }
};

// A fresh folder per test, removed afterwards. A test that hangs on a file
// ends by the alarm instead of never.
struct FilesTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = test::freshScratchFolder("lampgrid-");
        ::alarm(60);
    }
    void TearDown() override {
        ::alarm(0);
        fs::remove_all(dir);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
};

TEST_F(FilesTest, ReadingRefusesWhatIsNoRegularFileAtOnce) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    makeSocket(dir / "socket");
    fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
    fs::create_directories(dir / "folder");
    const struct {
        std::string path;
        const char* refusal;
    } cases[] = {
        {(dir / "fifo").string(), "it is a FIFO, not a regular file"},
        {(dir / "link-to-fifo").string(), "it is a FIFO, not a regular file"},
        {"/dev/null", "it is a character device, not a regular file"},
        {"/dev/zero", "it is a character device, not a regular file"},
        {(dir / "socket").string(), "it is a socket, not a regular file"},
        {(dir / "folder").string(), "it is a folder, not a regular file"},
        {(dir / "missing").string(), "it cannot be opened: No such file or directory"},
        {"", "it cannot be opened: No such file or directory"},
    };
    PosixFiles files;
    for (const auto& c : cases) {
        std::string refusal;
        EXPECT_FALSE(files.openForReading(c.path, refusal)) << c.path;
        EXPECT_EQ(refusal, c.refusal) << c.path;
    }
}

TEST_F(FilesTest, AFileIsReadAsLongAsItWasWhenOpened) {
    const std::string text = formatLed(std::vector<std::uint8_t>(256u * 3000, 1));  // several pieces of the reader
    const fs::path path = dir / "a.led";
    PosixFiles files;
    std::string refusal;

    spit(path, text);
    std::unique_ptr<FileSource> file = files.openForReading(path.string(), refusal);
    ASSERT_TRUE(file) << refusal;
    EXPECT_EQ(file->size(), text.size());
    EXPECT_TRUE(readLedFile(*file, refusal)) << refusal;

    // Cut to half once it is open: the lost half must not read as dark cells.
    file = files.openForReading(path.string(), refusal);
    ASSERT_TRUE(file);
    fs::resize_file(path, text.size() / 2);
    EXPECT_FALSE(readLedFile(*file, refusal));
    EXPECT_NE(refusal.find("shrank"), std::string::npos) << refusal;

    spit(path, text);
    file = files.openForReading(path.string(), refusal);
    ASSERT_TRUE(file);
    std::ofstream(path, std::ios::binary | std::ios::app) << formatLed(std::vector<std::uint8_t>(256, 0));
    EXPECT_FALSE(readLedFile(*file, refusal));
    EXPECT_NE(refusal.find("grew"), std::string::npos) << refusal;
}

// Both ways of replacing a file: through an unnamed file, and under a
// temporary name where the file system has no unnamed files.
struct ReplaceTest : FilesTest, ::testing::WithParamInterface<bool> {
    PosixFiles files{GetParam()};
    bool replace(const fs::path& path, const std::string& bytes, std::string* why = nullptr) {
        std::string refusal;
        const bool done = files.replaceFile(path.string(), StringSink::of(bytes), refusal);
        if (why) *why = refusal;
        return done;
    }
};

INSTANTIATE_TEST_SUITE_P(Files, ReplaceTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(ReplaceTest, ANewFileTakesTheModeACreatedFileWould) {
    for (const mode_t mask : {022, 077, 002}) {
        const mode_t saved = ::umask(mask);
        const bool done = replace(dir / "a.led", "new");
        ::umask(saved);
        ASSERT_TRUE(done);
        EXPECT_EQ(slurp(dir / "a.led"), "new");
        struct stat st {};
        ASSERT_EQ(::stat((dir / "a.led").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << std::oct << mask;
        fs::remove(dir / "a.led");
    }
    EXPECT_TRUE(names().empty());
}

TEST_P(ReplaceTest, AReplacedFileKeepsItsOwnerGroupAndMode) {
    const fs::path path = dir / "a.led";
    spit(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_TRUE(replace(path, "new"));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(slurp(path), "new");
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file, not the old one emptied
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(names(), std::vector<std::string>{"a.led"});
}

TEST_P(ReplaceTest, WhatIsNoRegularFileIsNotReplaced) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    fs::create_directories(dir / "folder" / "inside");
    makeSocket(dir / "socket");
    std::vector<std::string> targets = {"fifo", "folder", "socket"};
    // A device node of our own, the twin of /dev/null: never the real one.
    if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) targets.push_back("null");
    for (const std::string& name : targets) {
        std::string why;
        EXPECT_FALSE(replace(dir / name, "new", &why)) << name;
        EXPECT_NE(why.find("not a regular file"), std::string::npos) << name << ": " << why;
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_TRUE(fs::is_directory(dir / "folder" / "inside"));
    EXPECT_TRUE(fs::is_socket(dir / "socket"));
    if (targets.size() == 4) {
        EXPECT_TRUE(fs::is_character_file(dir / "null"));
    }
    EXPECT_EQ(names().size(), targets.size() == 4 ? 4u : 3u);
}

TEST_P(ReplaceTest, ATargetTheUserMayNotWriteIsNotReplaced) {
    // The folder anyone may write: only the file's own protection stands in
    // the way, as it does for a program that opens the file to empty it.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    for (const char* name : {"mine-read-only.led", "theirs-read-only.led", "theirs-writable.led"}) spit(dir / name, "old");
    ASSERT_EQ(::chmod((dir / "mine-read-only.led").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((dir / "theirs-read-only.led").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((dir / "theirs-writable.led").c_str(), 0666), 0);
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    // Root may write any file, so the test runs as somebody else, in a child
    // that gives up root for good; without root, as the user it runs as.
    const uid_t user = root ? kNobody : ::geteuid();
    if (root) {
        ASSERT_EQ(::chown((dir / "mine-read-only.led").c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown((dir / "theirs-read-only.led").c_str(), 0, 0), 0);
        ASSERT_EQ(::chown((dir / "theirs-writable.led").c_str(), 0, 0), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(100);
        int result = 0;
        std::string why;
        if (!replace(dir / "mine-read-only.led", "new", &why) && why.find("may not be written") != std::string::npos)
            result |= 1;
        if (!root || (!replace(dir / "theirs-read-only.led", "new", &why) &&
                      why.find("may not be written: Permission denied") != std::string::npos))
            result |= 2;
        if (!root || replace(dir / "theirs-writable.led", "new", &why)) result |= 4;
        ::_exit(result);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "could not give up root";
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(slurp(dir / "mine-read-only.led"), "old");
    EXPECT_EQ(slurp(dir / "theirs-read-only.led"), "old");
    if (root) {
        // Replaced by one it could not give root's name: its own, with the mode kept.
        EXPECT_EQ(slurp(dir / "theirs-writable.led"), "new");
        struct stat st {};
        ASSERT_EQ(::stat((dir / "theirs-writable.led").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, user);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        // Root itself opens a read-only file to empty it, and so replaces it.
        EXPECT_TRUE(replace(dir / "theirs-read-only.led", "root's"));
        EXPECT_EQ(slurp(dir / "theirs-read-only.led"), "root's");
    }
    EXPECT_EQ(names().size(), 3u);
}

TEST_P(ReplaceTest, OldTemporariesNeverGetInTheWay) {
    // What a thousand killed saves of the numbered kind left behind.
    for (int n = 0; n < 1000; ++n) spit(dir / (".lampgrid-save-" + std::to_string(n) + ".tmp"), "stale");
    ASSERT_TRUE(replace(dir / "a.led", "new"));
    EXPECT_EQ(slurp(dir / "a.led"), "new");
    EXPECT_EQ(slurp(dir / ".lampgrid-save-999.tmp"), "stale");  // not ours to remove
    EXPECT_EQ(names().size(), 1001u);
}

TEST_P(ReplaceTest, ASaveRemovesWhatSavesOfEndedProcessesLeft) {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string left = ".lampgrid-" + std::to_string(ended) + "-0123456789abcdef.tmp";
    const std::string running = ".lampgrid-" + std::to_string(::getppid()) + "-0123456789abcdef.tmp";
    const std::string other = ".lampgrid-" + std::to_string(ended) + "-notours.tmp";
    for (const std::string& name : {left, running, other}) spit(dir / name, "left");
    ASSERT_TRUE(replace(dir / "a.led", "new"));
    std::vector<std::string> kept = {other, running, "a.led"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names(), kept);
}

TEST_P(ReplaceTest, AFailedWriteLeavesTheOldFileAndNothingElse) {
    spit(dir / "a.led", "old");
    std::string why;
    bool done = true;
    ASSERT_NO_FATAL_FAILURE(
        test::underFileSizeLimit(100000, [&] { done = replace(dir / "a.led", std::string(200000, 'x'), &why); }));
    EXPECT_FALSE(done);
    EXPECT_NE(why.find("writing it failed: File too large"), std::string::npos) << why;
    EXPECT_EQ(slurp(dir / "a.led"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"a.led"});
}

// Saves over and over in a child, killed at random points: the target is
// always the old or the new file whole, and what a kill leaves is at most
// the rare new file caught between its link and its rename, which the next
// save removes.
TEST_F(FilesTest, ASaveKilledAtAnyPointLeavesTheOldFileOrTheNew) {
    const fs::path target = dir / "a.led";
    const std::string a(3 << 20, 'a');
    const std::string b(3 << 20, 'b');
    spit(target, a);
    std::mt19937 random(12345);
    int leftovers = 0;
    bool sawOld = false, sawNew = false;
    constexpr int kKills = 20;
    for (int k = 0; k < kKills; ++k) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PosixFiles files;
            std::string refusal;
            for (int n = 0;; ++n) {
                if (!files.replaceFile(target.string(), StringSink::of(n % 2 ? a : b), refusal)) ::_exit(3);
            }
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(1000, 40000)(random));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saves failed: " << status;
        const std::string now = slurp(target);
        ASSERT_TRUE(now == a || now == b) << "after kill " << k << ": " << now.size() << " bytes";
        sawOld |= now == a;
        sawNew |= now == b;
        if (names().size() > 1) ++leftovers;
    }
    // Under a temporary name for the whole write, most kills would leave one.
    EXPECT_LE(leftovers, 2);
    PosixFiles files;
    std::string refusal;
    ASSERT_TRUE(files.replaceFile(target.string(), StringSink::of(a), refusal)) << refusal;
    EXPECT_EQ(names(), std::vector<std::string>{"a.led"});
    EXPECT_EQ(slurp(target), a);
    // The kills came both before the first save was done and after.
    EXPECT_TRUE(sawOld && sawNew);
}

}  // namespace
}  // namespace lampgrid
