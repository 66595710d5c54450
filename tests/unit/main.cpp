// The unit tests' main: each run keeps what its windows leave unsaved in a
// folder of its own, removed at the end, so that no test hears of another
// test's kept work (ctest runs them side by side) and no home is touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string folder = (base / "lampgrid-unit-state-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return 1;
    ::setenv("XDG_STATE_HOME", folder.c_str(), 1);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
