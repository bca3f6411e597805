#include "reportkit/pdf/PdfSyntax.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "reportkit/core/Utf.h"

namespace rk::pdf {

void appendNumber(std::string& out, double value) {
    double rounded = std::round(value * 10000.0) / 10000.0;
    if (rounded == 0) {
        rounded = 0;  // no "-0"
    }
    char buffer[32];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 4);
    std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    if (text.find('.') != std::string_view::npos) {
        while (text.back() == '0') {
            text.remove_suffix(1);
        }
        if (text.back() == '.') {
            text.remove_suffix(1);
        }
    }
    out.append(text);
}

std::string number(double value) {
    std::string out;
    appendNumber(out, value);
    return out;
}

void appendHex4(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out.push_back(kDigits[(value >> shift) & 0xfU]);
    }
}

std::string textString(std::u16string_view text) {
    std::string out("<FEFF");
    for (const char16_t c : text) {
        appendHex4(out, c);
    }
    out.push_back('>');
    return out;
}

std::string literalString(std::string_view bytes) {
    std::string out("(");
    for (const char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back(')');
    return out;
}

std::string textStringOfUtf8(std::string_view utf8) {
    const bool printableAscii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
    return printableAscii ? literalString(utf8) : textString(utf16Of(utf8));
}

}  // namespace rk::pdf
