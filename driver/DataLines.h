#pragma once
// The data file as a list of text lines (the driver's line store).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Text.h"
#include "office/FileIdentity.h"

namespace zedi {

class DataLines {
public:
    // The largest file the line store takes; a larger one raises "Text exceeds memo capacity".
    static constexpr std::size_t kCapacityBytes = std::size_t{64} * 1024 * 1024;

    DataLines() = default;

    // Splits bytes at CR LF, lone CR or lone LF; a final empty line is not counted. Lines are
    // kept exactly as read (no trimming, no length cut). Throws JobError for a NUL byte (the
    // message names the 1-based line number) and for more than kCapacityBytes.
    static DataLines fromBytes(std::string_view bytes);

    // Reads the file at path read-only. Throws JobError "Cannot open file <path>" when it cannot
    // be opened or read (missing, a directory, no access; ": not a regular file" for a FIFO, a
    // device or a socket, which is never opened for reading), and as fromBytes does. identity,
    // when given, is set to the file that was read; sha256, when given, to the SHA-256 of its
    // bytes (lower-case hexadecimal), stamp to what the file system told of it.
    static DataLines load(const std::string& path, FileIdentity* identity = nullptr,
                          std::string* sha256 = nullptr, FileStamp* stamp = nullptr);

    std::size_t count() const { return ends_.size(); }

    // Line at index, decoded from GBK; an index below 0 or at or past the end reads as an
    // empty text.
    Text line(std::ptrdiff_t index) const;

    // Frees the lines (the line store is destroyed after output).
    void clear();

private:
    static DataLines fromOwnedBytes(std::string bytes);

    // The file's bytes as read, and where each line starts and ends in them: a line is decoded
    // when it is asked for, so a large file costs its size once rather than twice over as
    // UTF-16 text, and a file of empty lines costs eight bytes a line, not a string each.
    std::string bytes_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> ends_;
};

}  // namespace zedi
