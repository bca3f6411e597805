#include "office/DocumentKey.h"

namespace zedi {

std::string documentKey(const std::string& dataSha256, std::optional<std::uint64_t> listLine) {
    std::string key = "sha256=" + dataSha256;
    if (listLine) {
        key += ",line=" + std::to_string(*listLine);
    }
    return key;
}

}  // namespace zedi
