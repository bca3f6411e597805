#pragma once
// Every printed job carries the key of the request it prints, so that a later run can find
// the job at the spooler and not print the request a second time. A request is the data file
// as its caller wrote it: its bytes and the file that holds them. A rerun over the untouched
// file is the same request; the same bytes in a new file, or a file written again, are a new
// one and print again.
#include <cstdint>
#include <optional>
#include <string>

#include "office/FileIdentity.h"

namespace zedi {

// "sha256=<the data's SHA-256, 64 lower-case hexadecimal digits>,inode=<n>,size=<n>,
// mtime=<ns>,ctime=<ns>", followed by ",line=<n>" for a batch's document (its list line): the
// same file listed on two lines of two lists is two documents. ASCII, at most 204 bytes.
std::string documentKey(const std::string& dataSha256, const FileStamp& file,
                        std::optional<std::uint64_t> listLine);

}  // namespace zedi
