#pragma once
// A module of the program's own (a shared object with one entry function), found only from the
// program's own path: in the program's library folder once installed, beside the program in a
// build tree. Never from the environment or the working folder, which whoever starts the
// program decides, and never from a place anyone but root and the program's owner can write: a
// module runs in the process of whoever starts the program.
#include <string>

namespace zedi {

// The module's entry function, or nullptr with the reason (naming the file) it cannot be had.
struct ProgramModuleEntry {
    void* entry = nullptr;
    std::string reason;
};

// Loads the module called fileName from installedFolder (relative to the program's folder) or
// from beside the program, the first of them that exists and that only root or the program
// file's owner can have put there (the file and each folder above it theirs, and writable by
// nobody else, a sticky folder aside), and looks up its entry function entryName. One that fails
// this is not loaded: when no other is left, the reason names it and why. A module loaded is never
// unloaded: what it hands out is used until the program ends.
ProgramModuleEntry loadProgramModule(const std::string& fileName,
                                     const std::string& installedFolder, const char* entryName);

}  // namespace zedi
