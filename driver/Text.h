#pragma once
// Text as the program handles it after decoding the system code page (GBK).
// Every GBK character is one UTF-16 unit, so positions and lengths count characters.
#include <string>
#include <string_view>

#include "reportkit/core/Utf.h"

namespace zedi {

using Text = std::u16string;
using TextView = std::u16string_view;

// A code of 32 or less: a blank or a control character, what trimming removes.
constexpr bool isBlankOrControl(char32_t code) {
    return code <= 32;
}

// The two halves of a character outside the Basic Multilingual Plane.
using rk::isHighSurrogate;
using rk::isLowSurrogate;

// Removes leading and trailing characters whose code is 32 or less.
TextView trimmed(TextView text);
// The same on bytes as they arrived (a command-line argument); bytes of 0x80 and up are kept.
std::string_view trimmed(std::string_view bytes);

// UTF-8 to Text and back, through the program's one codec: malformed UTF-8 becomes U+FFFD, one
// per offending byte; a lone surrogate becomes U+FFFD.
inline Text fromUtf8(std::string_view utf8) {
    return rk::utf16Of(utf8);
}
inline std::string toUtf8(TextView text) {
    return rk::utf8Of(text);
}

}  // namespace zedi
