#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <filesystem>

#include "platform/linux/linux_platform.h"

namespace lampgrid {
namespace {

TEST(WorkingFolder, IsTheProgramsFolderUnlessThatIsNotWritable) {
    const struct {
        const char* folder;
        bool writable;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/opt/lampgrid", true, "/home/anna", "/opt/lampgrid"},  // a build or unpacked copy: as ever
        {"/usr/bin", false, "/home/anna", "/home/anna"},         // installed: the user's home
        {"/usr/bin", false, "", "/usr/bin"},                     // no home to go to: stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(workingFolderFor(c.folder, c.writable, c.home), c.expected) << c.folder << " " << c.home;
}

// This test's own folder is writable, so start-up keeps it, whatever HOME is.
TEST(WorkingFolder, AWritableProgramFolderBecomesTheWorkingDirectory) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path("/");
    LinuxPlatform platform;
    const std::string folder = platform.programFolder();
    ASSERT_EQ(folder, QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    platform.setWorkingDirectory(folder);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace lampgrid
