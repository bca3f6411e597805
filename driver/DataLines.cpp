#include "driver/DataLines.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "driver/Gbk.h"
#include "office/JobError.h"
#include "office/Sha256.h"
#include "office/WholeFile.h"

namespace zedi {

namespace {

[[noreturn]] void throwCapacity() {
    throw JobError(Message(MessageId::TextExceedsMemoCapacity));
}

// Why a data file cannot be read, in the words of ls and cat: a folder is said as such.
MessagePart unreadable(const WholeFile& file) {
    if (file.notRegular) {
        return messagePart(Message(MessageId::NotARegularFile));
    }
    if (file.error == EISDIR) {
        return messagePart(Message(MessageId::IsAFolder));
    }
    return systemErrorPart(file.error);
}

[[noreturn]] void throwCannotOpen(const std::string& path, const WholeFile& file) {
    if (path.empty()) {
        // An empty argument, or none at all: the classic run's own words, "Cannot open file "
        // and the empty path.
        throw JobError(Message(MessageId::NoDataFileGiven));
    }
    // The path goes into the message as the bytes it was given.
    throw JobError(Message(MessageId::CannotOpenFileBecause, {textPart(path), unreadable(file)}));
}

std::string readAll(const std::string& path, FileIdentity* identity, FileStamp* stamp) {
    WholeFile file = readWholeFile(path, DataLines::kCapacityBytes);
    if (file.tooLarge) {
        throwCapacity();
    }
    if (!file.ok()) {
        throwCannotOpen(path, file);
    }
    if (identity != nullptr) {
        *identity = file.identity;
    }
    if (stamp != nullptr) {
        *stamp = file.stamp;
    }
    return std::move(file.bytes);
}

}  // namespace

// Lines are kept as 32-bit offsets into the file's bytes.
static_assert(DataLines::kCapacityBytes <= UINT32_MAX);

DataLines DataLines::fromBytes(std::string_view bytes) {
    if (bytes.size() > kCapacityBytes) {
        throwCapacity();
    }
    return fromOwnedBytes(std::string(bytes));
}

DataLines DataLines::fromOwnedBytes(std::string bytes) {
    if (bytes.size() > kCapacityBytes) {
        throwCapacity();
    }
    DataLines result;
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        breaks += bytes[i] == '\n' ||
                  (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
    }
    result.starts_.reserve(breaks + 1);
    result.ends_.reserve(breaks + 1);

    // CR and LF never occur inside a GBK double-byte character (trail bytes are 0x40 and up),
    // nor does NUL, so the file is split on bytes and each line decoded on its own.
    std::size_t start = 0;
    const std::size_t size = bytes.size();
    while (start < size) {
        std::size_t end = start;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\0') {
            ++end;
        }
        if (end < size && bytes[end] == '\0') {
            throw JobError(Message(MessageId::NulByteInLine,
                                   {textPart(std::to_string(result.ends_.size() + 1))}));
        }
        result.starts_.push_back(static_cast<std::uint32_t>(start));
        result.ends_.push_back(static_cast<std::uint32_t>(end));
        if (end == size) {
            break;
        }
        start = end + 1;
        if (bytes[end] == '\r' && start < size && bytes[start] == '\n') {
            ++start;
        }
    }
    result.bytes_ = std::move(bytes);
    return result;
}

DataLines DataLines::load(const std::string& path, FileIdentity* identity, std::string* sha256,
                          FileStamp* stamp) {
    std::string bytes = readAll(path, identity, stamp);
    if (sha256 != nullptr) {
        *sha256 = sha256Hex(bytes);
    }
    return fromOwnedBytes(std::move(bytes));
}

Text DataLines::line(std::ptrdiff_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= ends_.size()) {
        return {};
    }
    const auto at = static_cast<std::size_t>(index);
    return decodeGbk(std::string_view(bytes_).substr(starts_[at], ends_[at] - starts_[at]));
}

void DataLines::clear() {
    // Swapped out, so that the memory goes back, not only the content.
    std::string().swap(bytes_);
    std::vector<std::uint32_t>().swap(starts_);
    std::vector<std::uint32_t>().swap(ends_);
}

}  // namespace zedi
