#pragma once
// Which file a path named when it was read. Another process may delete the data file while the
// job runs and put a new one, another document's data, under the same name: only the file that
// was read is the job's to delete.
#include <cstdint>
#include <optional>
#include <string>

namespace zedi {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Deletes the file at path when it is a file (not a directory) and still the one identified,
// telling why the file identified is still there: 0 when it is gone (deleted now, or
// already gone, or no longer under path because another file took its name), else the errno of
// the look or the deletion that failed.
int removeSameFile(const std::string& path, const FileIdentity& identity);

// The file path names now (following links), nullopt when it names none.
std::optional<FileIdentity> identityOf(const std::string& path);

}  // namespace zedi
