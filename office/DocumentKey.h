#pragma once
// Every printed job carries the key of the document it prints, so that a later run can find
// the job at the spooler and not print the document a second time.
#include <cstdint>
#include <optional>
#include <string>

namespace zedi {

// "sha256=<the data's SHA-256, 64 lower-case hexadecimal digits>", followed by ",line=<n>" for
// a batch's document (its list line): the same data listed twice are two documents. ASCII, at
// most 97 bytes.
std::string documentKey(const std::string& dataSha256, std::optional<std::uint64_t> listLine);

}  // namespace zedi
