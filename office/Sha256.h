#pragma once
// The SHA-256 digest of a data file's bytes: a PDF records the data it was made from, so that a
// later run knows its own document from another's under the same name.
#include <string>
#include <string_view>

namespace zedi {

// 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace zedi
