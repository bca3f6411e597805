#include "office/DataFileRemoval.h"

namespace zedi {

std::optional<Message> removeDataFile(const std::string& path, const FileIdentity& identity) {
    const int error = removeSameFile(path, identity);
    if (error == 0) {
        return std::nullopt;
    }
    return Message(MessageId::DataFileNotDeleted, {systemErrorPart(error)});
}

std::optional<std::string> deleteDataFile(const std::string& path, const FileIdentity& identity) {
    const std::optional<Message> kept = removeDataFile(path, identity);
    return kept ? std::optional<std::string>(englishText(*kept)) : std::nullopt;
}

}  // namespace zedi
