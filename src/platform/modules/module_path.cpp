#include "platform/modules/module_path.h"

#include <dlfcn.h>
#include <sys/auxv.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#if !defined(LAMPGRID_MODULES_FROM_PROGRAM) || !defined(LAMPGRID_BUILD_TREE) || !defined(LAMPGRID_MODULES_BUILT)
#error "the build gives the modules' folder relative to the program's as installed, the build tree, and the folder the modules are built in"
#endif

namespace lampgrid {

namespace {

bool isFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string modulePath(const char* file, const char* variable) {
    if (getauxval(AT_SECURE) == 0) {
        if (const char* named = std::getenv(variable); named && *named) return named;
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path installed =
        (program.parent_path() / LAMPGRID_MODULES_FROM_PROGRAM / file).lexically_normal();
    if (isFile(installed)) return installed.string();
    const std::filesystem::path tree = LAMPGRID_BUILD_TREE;
    const auto [end, rest] = std::mismatch(tree.begin(), tree.end(), program.begin(), program.end());
    if (!error && end == tree.end()) return (std::filesystem::path(LAMPGRID_MODULES_BUILT) / file).string();
    return installed.string();
}

void* openModule(const std::string& path, std::string& failure) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        failure = why ? why : "unknown error";
    }
    return handle;
}

}  // namespace lampgrid
