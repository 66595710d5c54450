#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/linux/instance_lock.h"

namespace lampgrid {
namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path = dir.filePath("lampgrid.lock").toStdString();
};

// Runs `body` in a child process that then waits, holding what it took,
// until it is killed. Returns the child's id once the body has run.
template <class Body>
pid_t holdInChild(Body body) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        body();
        const char ok = 1;
        [[maybe_unused]] const ssize_t n = write(ready[1], &ok, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    [[maybe_unused]] const ssize_t n = read(ready[0], &ok, 1);
    close(ready[0]);
    return child;
}

void killAndReap(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

TEST_F(InstanceLockTest, TheFirstCopyRunsAndASecondOneSeesIt) {
    InstanceLock first(path);
    EXPECT_FALSE(first.anotherHolds());
    EXPECT_FALSE(first.anotherHolds()) << "asking again does not find itself";
    InstanceLock second(path);
    EXPECT_TRUE(second.anotherHolds());
}

TEST_F(InstanceLockTest, ACopyInAnotherProcessIsSeenWhileItRuns) {
    const pid_t child = holdInChild([this] {
        static InstanceLock held(path);
        if (held.anotherHolds()) _exit(3);
    });
    ASSERT_GT(child, 0);
    InstanceLock mine(path);
    EXPECT_TRUE(mine.anotherHolds());
    killAndReap(child);
}

TEST_F(InstanceLockTest, ALockLeftByACrashedCopyDoesNotBlockTheNextStart) {
    const pid_t child = holdInChild([this] {
        static InstanceLock held(path);
        if (held.anotherHolds()) _exit(3);
    });
    ASSERT_GT(child, 0);
    killAndReap(child);  // no clean-up of any kind runs
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << "the crashed copy's file is still there";
    InstanceLock next(path);
    EXPECT_FALSE(next.anotherHolds());
}

TEST_F(InstanceLockTest, AnOldFileWithContentsDoesNotBlock) {
    std::ofstream(path) << "12345\n";
    InstanceLock next(path);
    EXPECT_FALSE(next.anotherHolds());
}

TEST_F(InstanceLockTest, WhenTheLockCannotBeMadeTheProgramStillRuns) {
    InstanceLock nowhere(dir.filePath("missing-folder/lampgrid.lock").toStdString());
    EXPECT_FALSE(nowhere.anotherHolds());
    InstanceLock none("");
    EXPECT_FALSE(none.anotherHolds());
}

TEST_F(InstanceLockTest, TheLockGoesWithItsHolder) {
    {
        InstanceLock first(path);
        EXPECT_FALSE(first.anotherHolds());
    }
    InstanceLock later(path);
    EXPECT_FALSE(later.anotherHolds());
}

TEST(DefaultLockFolder, IsTheRuntimeFolderOrAPrivateOneInTmp) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(defaultLockFolder(), "/run/user/4242");

    unsetenv("XDG_RUNTIME_DIR");
    const std::string folder = defaultLockFolder();
    EXPECT_EQ(folder, "/tmp/lampgrid-" + std::to_string(getuid()));
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << "no one else may put a lock there";

    if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

}  // namespace
}  // namespace lampgrid
