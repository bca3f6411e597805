#include "office/ProgramModule.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace zedi {

namespace {

// The path of the running program, from the kernel's own record of it.
std::string programPath() {
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    return std::string(path.data(), static_cast<std::size_t>(length));
}

// Who may have put a module in place: root, and whoever owns the program file (a build tree's
// builder); nobody else.
bool trustedOwner(uid_t owner, uid_t programOwner) {
    return owner == 0 || owner == programOwner;
}

// Why path (a module, resolved) cannot be trusted to be what the program's owner put there, or
// nullopt when it can: the file and every folder above it up to / are owned by root or the
// program's owner, and no one else may write them. A folder others may write is let pass only
// when it is sticky and owned so (as /tmp): there nobody else can rename or remove what is ours.
std::optional<std::string> untrustedBecause(const std::string& path, uid_t programOwner) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return path + ": " + std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return "it is not a plain file";
    }
    if (!trustedOwner(info.st_uid, programOwner)) {
        return "it belongs to another user than root and the program's owner";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "it can be written by other users than its owner";
    }
    std::string folder = path;
    while (folder.size() > 1) {
        const std::size_t slash = folder.rfind('/');
        folder = slash == 0 ? "/" : folder.substr(0, slash);
        if (::lstat(folder.c_str(), &info) != 0) {
            return folder + ": " + std::strerror(errno);
        }
        if (!trustedOwner(info.st_uid, programOwner)) {
            return "its folder " + folder +
                   " belongs to another user than root and the program's owner";
        }
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) {
            return "its folder " + folder + " can be written by other users than its owner";
        }
    }
    return std::nullopt;
}

std::string resolved(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return path;
    }
    std::string result(real);
    std::free(real);
    return result;
}

}  // namespace

ProgramModuleEntry loadProgramModule(const std::string& fileName,
                                     const std::string& installedFolder, const char* entryName) {
    const std::string program = programPath();
    struct stat programStatus {};
    if (program.empty() || ::stat(program.c_str(), &programStatus) != 0) {
        return {nullptr, "the program's own path is unknown"};
    }
    const std::string folder = program.substr(0, program.rfind('/'));
    const std::string installed = folder + "/" + installedFolder + "/" + fileName;
    const std::string beside = folder + "/" + fileName;
    // The first that exists and can be trusted; one planted where others can write is passed
    // over, and named when none is left.
    std::optional<std::string> path;
    std::optional<std::string> refused;
    for (const std::string& candidate : {installed, beside}) {
        struct stat status {};
        if (::stat(candidate.c_str(), &status) != 0) {
            continue;
        }
        const std::string real = resolved(candidate);
        if (const std::optional<std::string> why = untrustedBecause(real, programStatus.st_uid)) {
            if (!refused) {
                refused = real + " is not loaded: " + *why;
            }
            continue;
        }
        path = real;
        break;
    }
    if (!path && refused) {
        return {nullptr, *refused};
    }
    void* module = ::dlopen(path.value_or(installed).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = ::dlerror();
        return {nullptr, why ? std::string(why) : path.value_or(installed)};
    }
    void* entry = ::dlsym(module, entryName);
    if (entry == nullptr) {
        return {nullptr, path.value_or(installed) + " has no " + entryName};
    }
    return {entry, {}};
}

}  // namespace zedi
