#include "office/PublishedFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace rk::qt {

namespace {

[[noreturn]] void fail(int error) {
    throw std::system_error(error, std::generic_category());
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside path that nobody uses, hidden, for a file on its way.
std::string besideName(const std::string& path) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(random() % 1000000000000ULL) + ".part";
}

// Gives the unnamed file behind fd the name path, only where no file has it.
int linkUnnamed(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) {
        return errno;
    }
    // Without /proc the descriptor itself is linked (a right root has).
    return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Renames from to to only where no file is named to.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without it: a hard link fails just as atomically on a taken name.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    ::unlink(from.c_str());
    return 0;
}

}  // namespace

PublishedFile::PublishedFile(std::string path, unsigned newFileMode) : path_(std::move(path)) {
    fd_ = ::open(folderOf(path_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, newFileMode);
    if (fd_ >= 0) {
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        fail(errno);
    }
    // A file system without unnamed files.
    for (int tries = 0; tries < 100 && fd_ < 0; ++tries) {
        temporaryName_ = besideName(path_);
        fd_ = ::open(temporaryName_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW,
                     newFileMode);
        if (fd_ < 0 && errno != EEXIST) {
            fail(errno);
        }
    }
    if (fd_ < 0) {
        fail(EEXIST);
    }
}

PublishedFile::~PublishedFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!temporaryName_.empty()) {
        ::unlink(temporaryName_.c_str());
    }
}

void PublishedFile::publish(ExistingFile existing) {
    // Whole on the disk before it has a name: a crash never leaves a name on an empty file.
    if (::fsync(fd_) != 0) {
        fail(errno);
    }
    struct stat old {};
    const bool replacing = existing == ExistingFile::Replace && ::lstat(path_.c_str(), &old) == 0;
    // Only a plain file or a link is replaced: a device, a FIFO or a folder under the name stays
    // what it is. A link is replaced itself, never written through, and the file it names stays
    // untouched. Nothing of the old file passes on, its permissions least of all: whoever made it
    // (another user, in a folder open to others) would keep a way to the new document.
    if (replacing && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        fail(S_ISDIR(old.st_mode) ? EISDIR : EEXIST);
    }
    if (temporaryName_.empty()) {
        const int error = replacing ? EEXIST : linkUnnamed(fd_, path_);
        if (error == 0) {
            return;
        }
        if (error != EEXIST || existing == ExistingFile::Refuse) {
            fail(error);
        }
        // Named beside the target first: a rename replaces in one step, a link cannot.
        std::string beside;
        int besideError = EEXIST;
        for (int tries = 0; tries < 100 && besideError == EEXIST; ++tries) {
            beside = besideName(path_);
            besideError = linkUnnamed(fd_, beside);
        }
        if (besideError != 0) {
            fail(besideError);
        }
        temporaryName_ = beside;
    }
    const int error = existing == ExistingFile::Replace
                          ? (::rename(temporaryName_.c_str(), path_.c_str()) == 0 ? 0 : errno)
                          : renameNoReplace(temporaryName_, path_);
    if (error != 0) {
        fail(error);
    }
    temporaryName_.clear();
}

}  // namespace rk::qt
