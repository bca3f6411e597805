#pragma once
// Reads a whole file at once, for the data file and the settings file alike.
#include <cstddef>
#include <string>

#include "driver/FileIdentity.h"

namespace zedi {

struct WholeFile {
    std::string bytes;
    FileIdentity identity;  // the file that was read
    int error = 0;          // errno of the open or read that failed (EISDIR for a folder)
    bool tooLarge = false;  // it turned out larger than the limit; nothing more was read

    bool ok() const { return error == 0 && !tooLarge; }
};

// Reads the file at path read-only, refusing it as soon as it turns out larger than limit
// bytes. Never throws for a fault of the file: the result tells it.
WholeFile readWholeFile(const std::string& path, std::size_t limit);

}  // namespace zedi
