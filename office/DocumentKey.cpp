#include "office/DocumentKey.h"

namespace zedi {

std::string documentKey(const std::string& dataSha256, const FileStamp& file,
                        std::optional<std::uint64_t> listLine) {
    std::string key = "sha256=" + dataSha256 + ",inode=" + std::to_string(file.inode) +
                      ",size=" + std::to_string(file.size) +
                      ",mtime=" + std::to_string(file.modifiedNs) +
                      ",ctime=" + std::to_string(file.changedNs);
    if (listLine) {
        key += ",line=" + std::to_string(*listLine);
    }
    return key;
}

}  // namespace zedi
