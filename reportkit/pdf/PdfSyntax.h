#pragma once
// The PDF file's own way of writing numbers and strings.
#include <string>
#include <string_view>

namespace rk::pdf {

// A number as the file writes it: rounded to four decimals, no trailing zeros, no "-0".
void appendNumber(std::string& out, double value);
std::string number(double value);

// Four upper-case hexadecimal digits (a glyph id, a UTF-16 unit).
void appendHex4(std::string& out, unsigned value);

// A text string: UTF-16BE with its byte order mark, in hex ("<FEFF...>").
std::string textString(std::u16string_view text);

// A literal string: "(...)" with '(', ')' and '\' escaped; the bytes are the caller's.
std::string literalString(std::string_view bytes);

// A UTF-8 value as a text string: printable ASCII as a literal string, anything else as
// UTF-16 (malformed bytes become the replacement character).
std::string textStringOfUtf8(std::string_view utf8);

}  // namespace rk::pdf
