#include "office/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace zedi {

namespace {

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

bool plainOrFolder(mode_t mode) {
    return S_ISREG(mode) || S_ISDIR(mode);
}

// Reads fd to its end into result.bytes, expecting about expected bytes. What comes beyond a
// piece's worth is gathered in pieces and joined once: an endless source refused at the limit
// never holds more than the limit, where one growing string would hold half as much again
// each time it moves.
void readToEnd(int fd, std::size_t limit, std::size_t expected, WholeFile& result) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<std::string> pieces;
    std::string current;
    current.reserve(expected);
    std::size_t total = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.error = errno;
            return;
        }
        if (got == 0) {
            break;
        }
        const auto size = static_cast<std::size_t>(got);
        total += size;
        if (total > limit) {
            result.tooLarge = true;
            return;
        }
        if (current.size() + size > current.capacity() && current.size() >= kPiece) {
            pieces.push_back(std::move(current));
            current = std::string();
            current.reserve(kPiece);
        }
        current.append(buffer, size);
    }
    if (pieces.empty()) {
        result.bytes = std::move(current);
        return;
    }
    result.bytes.reserve(total);
    for (const std::string& piece : pieces) {
        result.bytes += piece;
    }
    result.bytes += current;
}

}  // namespace

WholeFile readWholeFile(const std::string& path, std::size_t limit, FileKinds kinds) {
    WholeFile result;
    const bool regularOnly = kinds == FileKinds::RegularOnly;
    struct stat info {};
    // Looked at before it is opened: opening a FIFO for reading waits for a writer, and a
    // device may act on being opened.
    if (regularOnly && ::stat(path.c_str(), &info) == 0 && !plainOrFolder(info.st_mode)) {
        result.notRegular = true;
        return result;
    }
    // Without waiting even when a FIFO took the file's place since the look.
    const FileHandle file(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0)));
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
        result.error = errno;
        return result;
    }
    // Said here rather than left to read(), which not every file system fails on a folder.
    if (S_ISDIR(info.st_mode)) {
        result.error = EISDIR;
        return result;
    }
    if (regularOnly && !S_ISREG(info.st_mode)) {
        result.notRegular = true;
        return result;
    }
    if (regularOnly) {
        // A plain file's reads never wait; a blocking descriptor keeps read() simple.
        ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    }
    result.identity = {static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
    result.stamp = stampOf(info);
    if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > limit) {
        result.tooLarge = true;
        return result;
    }
    readToEnd(file.get(), limit, S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0,
              result);
    if (!result.ok()) {
        result.bytes.clear();
    }
    return result;
}

WholeFile readWholeStream(int fd, std::size_t limit) {
    WholeFile result;
    readToEnd(fd, limit, 0, result);
    if (!result.ok()) {
        result.bytes.clear();
    }
    return result;
}

}  // namespace zedi
