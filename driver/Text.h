#pragma once
// Text as the program handles it after decoding the system code page (GBK).
// Every GBK character is one UTF-16 unit, so positions and lengths count characters.
#include <string>
#include <string_view>

namespace zedi {

using Text = std::u16string;
using TextView = std::u16string_view;

// Removes leading and trailing characters whose code is 32 or less.
TextView trimmed(TextView text);

// Builds a Text from an ASCII/UTF-8 literal-free source: a UTF-8 string converted exactly.
Text fromUtf8(std::string_view utf8);
std::string toUtf8(TextView text);

}  // namespace zedi
