#pragma once
// Which file a path named when it was read. Another process may delete the data file while the
// job runs and put a new one, another document's data, under the same name: only the file that
// was read is the job's to delete.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zedi {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What the file system tells of a data file besides its bytes: together with their digest it
// is the request, the file as its caller wrote it. A new file, or the same file written again,
// gets a new inode or new times; a file only read (by a run that was stopped) keeps them. The
// device is left out: on NFS it is the client's own number, while the inode, the size and the
// times are the server's, so a share run again on another host still matches.
struct FileStamp {
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // st_mtim, in nanoseconds since the epoch
    std::int64_t changedNs = 0;   // st_ctim, in nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a file looked at (stat, fstat).
FileStamp stampOf(const struct stat& info);

// Deletes the file at path when it is a file (not a directory) and still the one identified,
// telling why the file identified is still there: 0 when it is gone (deleted now, or
// already gone, or no longer under path because another file took its name), else the errno of
// the look or the deletion that failed.
int removeSameFile(const std::string& path, const FileIdentity& identity);

// The file path names now (following links), nullopt when it names none.
std::optional<FileIdentity> identityOf(const std::string& path);

}  // namespace zedi
