#pragma once
// The folder that keeps a PDF copy of every printed document. A copy is written and synced
// before its document is printed, without a name, and takes its name only once the printing is
// done: a failed or cancelled printing, or a killed process, leaves nothing in the folder, and
// no copy ever replaces another.
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "driver/Text.h"
#include "office/Message.h"

namespace zedi {

class StagedArchiveCopy;

class ArchiveFolder {
public:
    // Makes the folder (with its parents), tries a file in it and learns the longest name it
    // takes, which every copy's name keeps to: a name that begins with longestKind (the longest
    // kind's name) must fit. setting names where the folder was given ("--archive-dir", or the
    // settings key) for the message. Throws JobError
    // "cannot use the archive folder <path> (<setting>): <why>". Each copy is made with fileMode
    // (less the umask).
    static ArchiveFolder open(const std::string& path, const std::string& setting,
                              std::string_view longestKind, unsigned fileMode = 0600);

    ArchiveFolder(ArchiveFolder&& other) noexcept;
    ArchiveFolder& operator=(ArchiveFolder&& other) noexcept;
    ~ArchiveFolder();

    const std::string& path() const { return path_; }

    // The document's bytes in a file of the folder that has no name yet, on disk. kind and
    // fundAccount make its name later (see archiveFileName). Throws JobError as open does.
    StagedArchiveCopy stage(std::string_view bytes, std::string_view kind,
                            TextView fundAccount) const;

private:
    friend class StagedArchiveCopy;
    ArchiveFolder(std::string path, std::string setting, int folder);
    [[noreturn]] void fail(MessagePart why) const;

    std::string path_;
    std::string setting_;
    int folder_ = -1;            // the folder, open
    std::size_t nameLimit_ = 0;  // in bytes
    unsigned fileMode_ = 0600;
};

class StagedArchiveCopy {
public:
    StagedArchiveCopy(StagedArchiveCopy&& other) noexcept;
    StagedArchiveCopy& operator=(StagedArchiveCopy&&) = delete;
    // A copy that was never named is gone with it.
    ~StagedArchiveCopy();

    // Gives the copy the first free name for localTime (-2, -3, ... when taken; a name another
    // process takes meanwhile is never written over) and syncs the folder. Returns the path.
    // Throws JobError.
    std::string name(const std::tm& localTime);
    // The same with the local time now.
    std::string nameNow();

private:
    friend class ArchiveFolder;
    StagedArchiveCopy(const ArchiveFolder& folder, int folderFd, int file, std::string hiddenName,
                      std::string kind, Text fundAccount);
    [[noreturn]] void fail(MessagePart why) const;

    std::string folderPath_;
    std::string setting_;
    int folder_ = -1;
    int file_ = -1;
    // Empty when the file has no name at all (O_TMPFILE); else the hidden name it has meanwhile,
    // on file systems that cannot make unnamed files.
    std::string hiddenName_;
    std::string kind_;
    Text fundAccount_;
    std::size_t nameLimit_ = 0;
    bool named_ = false;
};

}  // namespace zedi
