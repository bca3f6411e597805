#pragma once
// Text as the program handles it after decoding the system code page (GBK).
// Every GBK character is one UTF-16 unit, so positions and lengths count characters.
#include <string>
#include <string_view>

namespace zedi {

using Text = std::u16string;
using TextView = std::u16string_view;

// A code of 32 or less: a blank or a control character, what trimming removes.
constexpr bool isBlankOrControl(char32_t code) {
    return code <= 32;
}

// The two halves of a character outside the Basic Multilingual Plane.
constexpr bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Removes leading and trailing characters whose code is 32 or less.
TextView trimmed(TextView text);
// The same on bytes as they arrived (a command-line argument); bytes of 0x80 and up are kept.
std::string_view trimmed(std::string_view bytes);

// Builds a Text from an ASCII/UTF-8 literal-free source: a UTF-8 string converted exactly.
Text fromUtf8(std::string_view utf8);
std::string toUtf8(TextView text);

}  // namespace zedi
