#include "driver/DataLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "driver/Gbk.h"
#include "driver/JobError.h"

namespace zedi {

namespace {

[[noreturn]] void throwCapacity() {
    throw JobError("Text exceeds memo capacity");
}

[[noreturn]] void throwCannotOpen(const std::string& path) {
    // The path goes into the message as the bytes it was given.
    throw JobError("Cannot open file " + path);
}

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads the whole file, refusing it as soon as it turns out larger than the line store takes.
std::string readAll(const std::string& path, FileIdentity* identity) {
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) {
        throwCannotOpen(path);
    }
    if (identity != nullptr) {
        *identity = {static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)};
    }
    if (S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) > DataLines::kCapacityBytes) {
        throwCapacity();
    }
    std::string bytes;
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwCannotOpen(path);
        }
        if (got == 0) {
            break;
        }
        if (bytes.size() + static_cast<std::size_t>(got) > DataLines::kCapacityBytes) {
            throwCapacity();
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace

// Line ends are kept as 32-bit offsets into the decoded text, which is never longer in
// characters than the file is in bytes.
static_assert(DataLines::kCapacityBytes <= UINT32_MAX);

DataLines DataLines::fromBytes(std::string_view bytes) {
    if (bytes.size() > kCapacityBytes) {
        throwCapacity();
    }
    DataLines result;
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        breaks += bytes[i] == '\n' ||
                  (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'));
    }
    result.ends_.reserve(breaks + 1);
    result.text_.reserve(bytes.size());

    // CR and LF never occur inside a GBK double-byte character (trail bytes are 0x40 and up),
    // nor does NUL, so the file is split on bytes before each line is decoded.
    std::size_t start = 0;
    const std::size_t size = bytes.size();
    while (start < size) {
        std::size_t end = start;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\0') {
            ++end;
        }
        if (end < size && bytes[end] == '\0') {
            throw JobError("Data file holds a NUL byte in line " +
                           std::to_string(result.ends_.size() + 1));
        }
        if (end > start) {
            result.text_ += decodeGbk(bytes.substr(start, end - start));
        }
        result.ends_.push_back(static_cast<std::uint32_t>(result.text_.size()));
        if (end == size) {
            break;
        }
        start = end + 1;
        if (bytes[end] == '\r' && start < size && bytes[start] == '\n') {
            ++start;
        }
    }
    return result;
}

DataLines DataLines::load(const std::string& path, FileIdentity* identity) {
    return fromBytes(readAll(path, identity));
}

TextView DataLines::line(std::ptrdiff_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= ends_.size()) {
        return {};
    }
    const auto at = static_cast<std::size_t>(index);
    const std::size_t begin = at == 0 ? 0 : ends_[at - 1];
    return TextView(text_).substr(begin, ends_[at] - begin);
}

void DataLines::clear() {
    // Swapped out, so that the memory goes back, not only the content.
    Text().swap(text_);
    std::vector<std::uint32_t>().swap(ends_);
}

}  // namespace zedi
