#include "runs/EarlierOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "reportkit/pdf/PdfFiles.h"

namespace zedi {

namespace {

// Whatever stands at the name may be another user's: a link is not followed, a FIFO or a
// device is not waited on, and only a plain file is read.
rk::pdf::PropertiesRead readPlainFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        return {};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
        return {};
    }
    rk::pdf::PropertiesRead read = rk::pdf::pdfFiles().readPropertiesIn(path, file);
    std::fclose(file);
    return read;
}

// The recorded data digest of a readable PDF whose seal verifies it.
std::optional<std::string> sealedDigest(const std::string& pdfPath, const OutputSeal* seal) {
    if (seal == nullptr) {
        return std::nullopt;
    }
    const rk::pdf::PropertiesRead read = readPlainFile(pdfPath);
    if (!read.readable) {
        return std::nullopt;
    }
    const auto digest = read.properties.find(kDataSha256Property);
    const auto sealed = read.properties.find(kDataSealProperty);
    if (digest == read.properties.end() || digest->second.empty() ||
        sealed == read.properties.end() || !seal->verifies(digest->second, sealed->second)) {
        return std::nullopt;
    }
    return digest->second;
}

}  // namespace

bool madeFromSameData(const std::string& pdfPath, const std::string& dataSha256,
                      const OutputSeal* seal) {
    if (dataSha256.empty()) {
        return false;
    }
    const std::optional<std::string> recorded = sealedDigest(pdfPath, seal);
    return recorded && *recorded == dataSha256;
}

std::optional<std::string> recordedDataSha256(const std::string& pdfPath, const OutputSeal* seal) {
    return sealedDigest(pdfPath, seal);
}

}  // namespace zedi
