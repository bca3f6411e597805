#pragma once
// A file written without a name in its target's folder that takes the name only once it is
// complete: a failure, or even a kill, on the way leaves nothing behind, and a reader never sees
// half a file under the name.
#include <cstddef>
#include <string>

namespace rk::qt {

// A customer's document is personal data: for its owner alone unless the office says otherwise.
inline constexpr unsigned kCustomerFileMode = 0600;

// What publishing does with a file that already has the name.
enum class ExistingFile {
    Replace,  // the new file takes the name of a plain file or of a link (never its target)
    Refuse,   // the name stays the other file's: publish() fails with EEXIST
};

class PublishedFile {
public:
    // path is used as the bytes it is (no locale's reading of them). The file is always a new
    // one of this process's with newFileMode (less the umask), whatever had the name before. Throws
    // std::system_error (the errno) when no file can be made in its folder.
    explicit PublishedFile(std::string path, unsigned newFileMode = kCustomerFileMode);
    ~PublishedFile();
    PublishedFile(const PublishedFile&) = delete;
    PublishedFile& operator=(const PublishedFile&) = delete;

    // The file, open for writing, for a writer of its own; it stays this object's.
    int descriptor() const { return fd_; }
    // On the disk, then under the name. Throws std::system_error: EEXIST when existing is Refuse
    // and the name is taken, which another process may do at the same moment: of two, one wins.
    void publish(ExistingFile existing);

private:
    std::string path_;
    std::string temporaryName_;  // where O_TMPFILE is not had: a hidden name beside the target
    int fd_ = -1;
};

}  // namespace rk::qt
