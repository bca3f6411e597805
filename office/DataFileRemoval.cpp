#include "office/DataFileRemoval.h"

#include <cstring>

namespace zedi {

std::optional<std::string> deleteDataFile(const std::string& path, const FileIdentity& identity) {
    const int error = removeSameFile(path, identity);
    if (error == 0) {
        return std::nullopt;
    }
    return std::string("the document is out, but its data file could not be deleted: ") +
           std::strerror(error) + "; do not print it again";
}

}  // namespace zedi
