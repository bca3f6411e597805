#pragma once
// UTF-8 and UTF-16, the one codec the program converts between them with. Nothing malformed is
// dropped in silence: it becomes U+FFFD, one for each byte that starts no well-formed sequence.
// Written here rather than taken from utfcpp or ICU: utfcpp makes one U+FFFD of a truncated
// sequence and throws on a lone surrogate, ICU replaces per maximal subpart, and either would
// change the text a malformed settings value, batch list or message comes out as.
#include <string>
#include <string_view>

namespace rk {

// The two halves of a character outside the Basic Multilingual Plane.
constexpr bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Malformed UTF-8 (stray continuation bytes, overlong forms, surrogates, truncated sequences)
// becomes U+FFFD, one per offending byte.
std::u16string utf16Of(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string utf8Of(std::u16string_view utf16);

}  // namespace rk
