#include "office/DataFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zedi {

namespace {

// O_NONBLOCK: a FIFO under the name is not waited for (it is refused when it is read).
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int openForLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | kOpenFlags);
    if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM && errno != ETXTBSY &&
                    errno != EISDIR)) {
        return fd;
    }
    return ::open(path.c_str(), O_RDONLY | kOpenFlags);
}

}  // namespace

DataFileLock::DataFileLock(const std::string& path) {
    fd_ = openForLock(path);
    if (fd_ < 0) {
        error_ = errno;
        state_ = errno == ENOENT ? State::Gone : State::NotLocked;
        return;
    }
    struct stat held {};
    if (::fstat(fd_, &held) != 0 || !S_ISREG(held.st_mode)) {
        state_ = State::NotLocked;
        return;
    }
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        error_ = errno;
        state_ = errno == EWOULDBLOCK ? State::Busy : State::NotLocked;
        return;
    }
    // The run that had the lock before may have finished with the file and deleted it between
    // the open and the lock: what is held then is a file nobody will print again.
    struct stat named {};
    if (::fstat(fd_, &held) != 0 || held.st_nlink == 0 || ::stat(path.c_str(), &named) != 0 ||
        named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        error_ = ENOENT;
        state_ = State::Gone;
        return;
    }
    state_ = State::Held;
}

DataFileLock::DataFileLock(DataFileLock&& other) noexcept
    : fd_(other.fd_), state_(other.state_), error_(other.error_) {
    other.fd_ = -1;
}

DataFileLock::~DataFileLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace zedi
