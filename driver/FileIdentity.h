#pragma once
// Which file a path named when it was read. Another process may delete the data file while the
// job runs and put a new one, another document's data, under the same name: only the file that
// was read is the job's to delete.
#include <cstdint>
#include <string>

namespace zedi {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Deletes the file at path when it is a file (not a directory) and still the one identified.
// Returns whether it was deleted; a file that is gone, replaced or cannot be deleted is left as
// it is.
bool removeIfSameFile(const std::string& path, const FileIdentity& identity);

}  // namespace zedi
