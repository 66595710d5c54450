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

std::string chooseModulePath(const std::filesystem::path& program, const std::filesystem::path& installedFolder,
                             const std::filesystem::path& buildTree, const std::filesystem::path& builtFolder,
                             const char* file, const std::function<bool(const std::filesystem::path&)>& exists) {
    // Without the program's own place there is nothing to look beside:
    // never a folder relative to wherever the program was started.
    if (!program.is_absolute()) return {};
    const std::filesystem::path installed = (program.parent_path() / installedFolder / file).lexically_normal();
    if (exists(installed)) return installed.string();
    const std::filesystem::path inTree = program.lexically_normal();
    const auto [end, rest] = std::mismatch(buildTree.begin(), buildTree.end(), inTree.begin(), inTree.end());
    if (!buildTree.empty() && end == buildTree.end()) return (builtFolder / file).string();
    return installed.string();
}

std::string modulePath(const char* file, const char* variable) {
    if (getauxval(AT_SECURE) == 0) {
        if (const char* named = std::getenv(variable); named && *named) return named;
    }
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return chooseModulePath(program, LAMPGRID_MODULES_FROM_PROGRAM, LAMPGRID_BUILD_TREE, LAMPGRID_MODULES_BUILT, file,
                            isFile);
}

void* openModule(const std::string& path, std::string& failure) {
    if (path.empty()) {
        failure = "the program's own file cannot be found (/proc/self/exe)";
        return nullptr;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        failure = why ? why : "unknown error";
    }
    return handle;
}

}  // namespace lampgrid
