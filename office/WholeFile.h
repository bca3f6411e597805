#pragma once
// Reads a whole file at once, for the data file, the settings file and the batch list alike.
#include <cstddef>
#include <string>

#include "office/FileIdentity.h"

namespace zedi {

struct WholeFile {
    std::string bytes;
    FileIdentity identity;    // the file that was read
    FileStamp stamp;          // and what the file system told of it as it was opened
    int error = 0;            // errno of the open or read that failed (EISDIR for a folder)
    bool tooLarge = false;    // it turned out larger than the limit; nothing more was read
    bool notRegular = false;  // a FIFO, a device or a socket where a plain file was wanted

    bool ok() const { return error == 0 && !tooLarge && !notRegular; }
};

// What a path may name besides a plain file.
enum class FileKinds {
    RegularOnly,  // a FIFO, device or socket is refused unopened: reading one may wait forever
    AnyReadable,  // a pipe too (a list given as <(...))
};

// Reads the file at path read-only, refusing it as soon as it turns out larger than limit
// bytes. Never throws for a fault of the file: the result tells it.
WholeFile readWholeFile(const std::string& path, std::size_t limit,
                        FileKinds kinds = FileKinds::RegularOnly);

// The same for what an open descriptor (standard input) holds, up to its end.
WholeFile readWholeStream(int fd, std::size_t limit);

}  // namespace zedi
