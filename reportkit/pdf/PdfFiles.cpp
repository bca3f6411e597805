#include "reportkit/pdf/PdfFiles.h"

#include <atomic>
#include <string>

#include "office/ProgramModule.h"

namespace rk::pdf {

namespace {

std::atomic<const PdfFiles*> given{nullptr};

struct Loaded {
    const PdfFiles* files = nullptr;
    std::string reason;  // the loader's, naming the file
};

Loaded load() {
    const zedi::ProgramModuleEntry module =
        zedi::loadProgramModule(ZEDI_PDF_FILES_MODULE, ZEDI_PDF_FILES_DIR, kPdfFilesEntry);
    if (module.entry == nullptr) {
        return {nullptr, module.reason};
    }
    using Entry = const PdfFiles* (*)();
    return {reinterpret_cast<Entry>(module.entry)(), {}};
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
