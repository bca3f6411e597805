#pragma once
// What a PDF of this program records of its document beside the title, so that the program can
// later tell what a file holds (its kind, whose it is, which data it was made from). Each
// property is a name of ASCII letters, digits and '_' with a UTF-8 value; the file's Info
// dictionary carries it under the name with the prefix below.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rk::pdf {

using DocumentProperties = std::vector<std::pair<std::string, std::string>>;

// "/ZediRararCY.kind": the prefix keeps the program's entries apart from anyone else's.
inline constexpr std::string_view kPropertyPrefix = "ZediRararCY.";

}  // namespace rk::pdf
