#include "office/ProgramModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace zedi {

namespace {

// The folder of the running program, from the kernel's own record of it.
std::string programFolder() {
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    std::string folder(path.data(), static_cast<std::size_t>(length));
    return folder.substr(0, folder.rfind('/'));
}

}  // namespace

ProgramModuleEntry loadProgramModule(const std::string& fileName,
                                     const std::string& installedFolder, const char* entryName) {
    const std::string folder = programFolder();
    if (folder.empty()) {
        return {nullptr, "the program's own path is unknown"};
    }
    const std::string installed = folder + "/" + installedFolder + "/" + fileName;
    const std::string beside = folder + "/" + fileName;
    struct stat status {};
    const std::string& path = ::stat(installed.c_str(), &status) == 0 ? installed
                              : ::stat(beside.c_str(), &status) == 0  ? beside
                                                                      : installed;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = ::dlerror();
        return {nullptr, why ? std::string(why) : path};
    }
    void* entry = ::dlsym(module, entryName);
    if (entry == nullptr) {
        return {nullptr, path + " has no " + entryName};
    }
    return {entry, {}};
}

}  // namespace zedi
