// Modules the programs load while they run: parts whose libraries only some
// runs need, or that may load beside other start-up work. Each lies in the
// program's private library folder as installed.
#pragma once

#include <string>

namespace lampgrid {

// The file of the module `file`: the one named by the environment variable
// `variable`, when set (never for a program run with raised privileges);
// else the one installed beside the program; else, for a program of the
// build tree (its tests), the one built there. An installed program never
// looks into a build tree, which another user may own.
std::string modulePath(const char* file, const char* variable);

// The module at `path`, its symbols kept to itself; nothing, and why in
// `failure`, when it or a library it needs cannot be loaded.
void* openModule(const std::string& path, std::string& failure);

}  // namespace lampgrid
