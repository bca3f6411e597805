#include "office/ArchiveFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "office/ArchiveName.h"
#include "office/JobError.h"

namespace zedi {

namespace {

// Far more copies of one document in one second than any office prints.
constexpr int kMostAttempts = 10000;

// The longest name the folder takes, in bytes; the common limit where it sets none.
std::size_t nameLimitOf(int folder) {
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : kCommonNameLimit;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Links the unnamed file under name; false with errno set when that fails.
bool linkUnnamed(int file, int folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    if (errno != ENOENT) {
        return false;
    }
    // Without /proc: the file itself (a privilege that root has).
    return ::linkat(file, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Moves the hidden file to name unless name is taken; false with errno set when that fails.
bool renameWithoutReplacing(int folder, const std::string& from, const std::string& name) {
    if (::renameat2(folder, from.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the flag: a second link never replaces, then the first goes.
    if (::linkat(folder, from.c_str(), folder, name.c_str(), 0) != 0) {
        return false;
    }
    ::unlinkat(folder, from.c_str(), 0);
    return true;
}

// The process's umask, read without changing it (umask() would, for every thread at once); where
// the kernel does not tell it, the strictest.
mode_t processUmask() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    unsigned mask = 077;
    if (status != nullptr) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                break;
            }
        }
        std::fclose(status);
    }
    return static_cast<mode_t>(mask);
}

}  // namespace

ArchiveFolder::ArchiveFolder(std::string path, std::string setting, int folder)
    : path_(std::move(path)), setting_(std::move(setting)), folder_(folder) {}

ArchiveFolder::ArchiveFolder(ArchiveFolder&& other) noexcept
    : path_(std::move(other.path_)),
      setting_(std::move(other.setting_)),
      folder_(std::exchange(other.folder_, -1)),
      nameLimit_(other.nameLimit_),
      fileMode_(other.fileMode_) {}

ArchiveFolder& ArchiveFolder::operator=(ArchiveFolder&& other) noexcept {
    if (this != &other) {
        if (folder_ >= 0) {
            ::close(folder_);
        }
        path_ = std::move(other.path_);
        setting_ = std::move(other.setting_);
        folder_ = std::exchange(other.folder_, -1);
        nameLimit_ = other.nameLimit_;
        fileMode_ = other.fileMode_;
    }
    return *this;
}

ArchiveFolder::~ArchiveFolder() {
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

void ArchiveFolder::fail(MessagePart why) const {
    throw JobError(Message(MessageId::ArchiveFolderUnusable,
                           {textPart(path_), textPart(setting_), std::move(why)}));
}

ArchiveFolder ArchiveFolder::open(const std::string& path, const std::string& setting,
                                  std::string_view longestKind, unsigned fileMode) {
    ArchiveFolder folder(path, setting, -1);
    folder.fileMode_ = fileMode;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error && error != std::errc::file_exists && error != std::errc::not_a_directory) {
        folder.fail(systemErrorPart(error.value()));
    }
    folder.folder_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.folder_ < 0) {
        folder.fail(errno == ENOTDIR ? messagePart(Message(MessageId::NotAFolder))
                                     : systemErrorPart(errno));
    }
    // The copy's name is known to fit before anything is printed.
    folder.nameLimit_ = nameLimitOf(folder.folder_);
    if (folder.nameLimit_ < shortestArchiveNameLimit(longestKind, kMostAttempts)) {
        folder.fail(systemErrorPart(ENAMETOOLONG));
    }
    // A folder that takes no file fails now, before anything of the document is printed.
    folder.stage({}, longestKind, {});
    return folder;
}

StagedArchiveCopy ArchiveFolder::stage(std::string_view bytes, std::string_view kind,
                                       TextView fundAccount) const {
    std::string hiddenName;
    // Customers' personal data: for the owner alone unless the office chose otherwise.
    int file = ::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, fileMode_);
    if (file < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // This file system makes no unnamed files: a hidden name stands in until the copy is
        // named.
        std::string pattern = path_ + "/.archive-XXXXXX";
        file = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (file >= 0) {
            hiddenName = pattern.substr(pattern.rfind('/') + 1);
        }
        // mkostemp makes 0600; a wider choice is given as a new file would have it.
        if (file >= 0 && fileMode_ != 0600) {
            ::fchmod(file, fileMode_ & ~processUmask());
        }
    }
    if (file < 0) {
        fail(systemErrorPart(errno));
    }
    // Owned from here: a failure below leaves nothing behind.
    StagedArchiveCopy copy(*this, folder_, file, std::move(hiddenName), std::string(kind),
                           Text(fundAccount));
    if (!writeAll(file, bytes) || ::fsync(file) != 0) {
        fail(systemErrorPart(errno));
    }
    return copy;
}

StagedArchiveCopy::StagedArchiveCopy(const ArchiveFolder& folder, int folderFd, int file,
                                     std::string hiddenName, std::string kind, Text fundAccount)
    : folderPath_(folder.path()),
      setting_(folder.setting_),
      folder_(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0)),
      file_(file),
      hiddenName_(std::move(hiddenName)),
      kind_(std::move(kind)),
      fundAccount_(std::move(fundAccount)),
      nameLimit_(folder.nameLimit_) {}

StagedArchiveCopy::StagedArchiveCopy(StagedArchiveCopy&& other) noexcept
    : folderPath_(std::move(other.folderPath_)),
      setting_(std::move(other.setting_)),
      folder_(std::exchange(other.folder_, -1)),
      file_(std::exchange(other.file_, -1)),
      hiddenName_(std::move(other.hiddenName_)),
      kind_(std::move(other.kind_)),
      fundAccount_(std::move(other.fundAccount_)),
      nameLimit_(other.nameLimit_),
      named_(other.named_) {
    other.hiddenName_.clear();
}

StagedArchiveCopy::~StagedArchiveCopy() {
    if (!named_ && !hiddenName_.empty() && folder_ >= 0) {
        ::unlinkat(folder_, hiddenName_.c_str(), 0);
    }
    if (file_ >= 0) {
        ::close(file_);
    }
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

void StagedArchiveCopy::fail(MessagePart why) const {
    throw JobError(Message(MessageId::ArchiveFolderUnusable,
                           {textPart(folderPath_), textPart(setting_), std::move(why)}));
}

std::string StagedArchiveCopy::name(const std::tm& localTime) {
    if (named_) {
        fail(messagePart(Message(MessageId::ArchiveCopyNamedAlready)));
    }
    if (file_ < 0 || folder_ < 0) {
        fail(messagePart(Message(MessageId::ArchiveCopyNotOpen)));
    }
    for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
        const std::string name =
            archiveFileName(kind_, fundAccount_, localTime, attempt, nameLimit_);
        const bool linked = hiddenName_.empty()
                                ? linkUnnamed(file_, folder_, name)
                                : renameWithoutReplacing(folder_, hiddenName_, name);
        if (!linked) {
            if (errno == EEXIST) {
                continue;
            }
            fail(systemErrorPart(errno));
        }
        // The name is on disk too before the document counts as done; a copy whose name may
        // not last is no copy.
        if (::fsync(folder_) != 0) {
            const int error = errno;
            ::unlinkat(folder_, name.c_str(), 0);
            fail(systemErrorPart(error));
        }
        named_ = true;
        return (folderPath_.ends_with('/') ? folderPath_ : folderPath_ + '/') + name;
    }
    fail(messagePart(Message(MessageId::EveryArchiveNameTaken)));
}

std::string StagedArchiveCopy::nameNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return name(local);
}

}  // namespace zedi
