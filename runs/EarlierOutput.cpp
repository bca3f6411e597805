#include "runs/EarlierOutput.h"

#include "reportkit/pdf/PdfFiles.h"

namespace zedi {

bool madeFromSameData(const std::string& pdfPath, const std::string& dataSha256) {
    const rk::pdf::PropertiesRead read = rk::pdf::pdfFiles().readPropertiesAt(pdfPath);
    if (!read.readable || dataSha256.empty()) {
        return false;
    }
    const auto found = read.properties.find(kDataSha256Property);
    return found != read.properties.end() && found->second == dataSha256;
}

std::optional<std::string> recordedDataSha256(const std::string& pdfPath) {
    const rk::pdf::PropertiesRead read = rk::pdf::pdfFiles().readPropertiesAt(pdfPath);
    if (!read.readable) {
        return std::nullopt;
    }
    const auto found = read.properties.find(kDataSha256Property);
    if (found == read.properties.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace zedi
