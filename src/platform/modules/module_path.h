// Modules the programs load while they run: parts whose libraries only some
// runs need, or that may load beside other start-up work. Each lies in the
// program's private library folder as installed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace lampgrid {

// The file of the module `file`: the one named by the environment variable
// `variable`, when set (never for a program run with raised privileges);
// else the one installed beside the program; else, for a program of the
// build tree (its tests), the one built there. An installed program never
// looks into a build tree, which another user may own. Empty when the
// program's own file cannot be found.
std::string modulePath(const char* file, const char* variable);

// The choice modulePath() makes, for a program at `program` (absolute; else
// nothing): the module `file` in `installedFolder` relative to the
// program's folder when `exists` finds it there, else in `builtFolder`
// when the program lies inside `buildTree`, else the installed one.
std::string chooseModulePath(const std::filesystem::path& program, const std::filesystem::path& installedFolder,
                             const std::filesystem::path& buildTree, const std::filesystem::path& builtFolder,
                             const char* file, const std::function<bool(const std::filesystem::path&)>& exists);

// The module at `path`, its symbols kept to itself; nothing, and why in
// `failure`, when there is no path or it or a library it needs cannot be
// loaded.
void* openModule(const std::string& path, std::string& failure);

}  // namespace lampgrid
