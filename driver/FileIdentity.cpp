#include "driver/FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zedi {

bool removeIfSameFile(const std::string& path, const FileIdentity& identity) {
    // A link to the data file is followed as it was when the file was read; the link is what
    // goes, as the path named it.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)} != identity) {
        return false;
    }
    return ::unlink(path.c_str()) == 0;
}

}  // namespace zedi
