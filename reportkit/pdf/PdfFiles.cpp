#include "reportkit/pdf/PdfFiles.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace rk::pdf {

namespace {

std::atomic<const PdfFiles*> given{nullptr};

// The folder of the running program, from the kernel's own record of it: never from the
// environment or the working folder, which whoever starts the program decides.
std::string programFolder() {
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return {};
    }
    std::string folder(path.data(), static_cast<std::size_t>(length));
    return folder.substr(0, folder.rfind('/'));
}

struct Loaded {
    const PdfFiles* files = nullptr;
    std::string reason;  // the loader's, naming the file
};

Loaded load() {
    const std::string folder = programFolder();
    if (folder.empty()) {
        return {nullptr, "the program's own path is unknown"};
    }
    const std::string name = ZEDI_PDF_FILES_MODULE;
    // Installed, the module is in the program's library folder; in a build tree it is beside
    // the program.
    const std::string installed = folder + "/" + ZEDI_PDF_FILES_DIR + "/" + name;
    const std::string beside = folder + "/" + name;
    struct stat status {};
    const std::string& path = ::stat(installed.c_str(), &status) == 0 ? installed
                              : ::stat(beside.c_str(), &status) == 0  ? beside
                                                                      : installed;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = ::dlerror();
        return {nullptr, why ? std::string(why) : path};
    }
    using Entry = const PdfFiles* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, kPdfFilesEntry));
    if (entry == nullptr) {
        return {nullptr, path + " has no " + kPdfFilesEntry};
    }
    // Never unloaded: its functions are used until the program ends.
    return {entry(), {}};
}

}  // namespace

const PdfFiles& pdfFiles() {
    if (const PdfFiles* files = given.load()) {
        return *files;
    }
    static const Loaded loaded = load();
    if (loaded.files == nullptr) {
        throw PdfFilesUnavailable(loaded.reason);
    }
    return *loaded.files;
}

void usePdfFiles(const PdfFiles& files) {
    given.store(&files);
}

}  // namespace rk::pdf
