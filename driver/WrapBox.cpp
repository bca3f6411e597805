#include "driver/WrapBox.h"

#include <array>

namespace zedi {

namespace {

// Outer width minus what the box itself takes: two sunken edges of 2 pixels, the vertical
// scroll bar of 17 pixels and an inner margin of 1 pixel on each side.
constexpr int kFramePixels = 2 * 2 + 17 + 2 * 1;

// Advance widths in pixels of the printable ASCII characters (32 to 126) in the driver form's
// font, MS Sans Serif 8 pt as the platform shows it at 96 dpi (Microsoft Sans Serif 8.25 pt,
// an 11-pixel em): the font's design widths at that size, rounded as the hinted font draws
// them. Digits are 6 pixels wide.
constexpr std::array<int, 95> kAsciiWidths = {
    3, 3, 4, 6, 6, 10, 7,  2, 4, 4,  4, 6, 3, 4, 3, 3,  // space ! " # $ % & ' ( ) * + , - . /
    6, 6, 6, 6, 6, 6,  6,  6, 6, 6,                     // 0 - 9
    3, 3, 6, 6, 6, 6,  11,                              // : ; < = > ? @
    7, 7, 8, 8, 7, 7,  9,  8, 3, 5,  7, 6, 9,           // A - M
    8, 9, 7, 9, 8, 7,  7,  8, 7, 10, 7, 7, 7,           // N - Z
    3, 3, 3, 5, 6, 4,                                   // [ \ ] ^ _ `
    6, 6, 5, 6, 6, 3,  6,  6, 2, 2,  5, 2, 9,           // a - m
    6, 6, 6, 6, 4, 5,  3,  6, 5, 8,  5, 5, 5,           // n - z
    4, 3, 4, 6,                                         // { | } ~
};

// Every character outside ASCII is a double-byte character of the code page, drawn from the
// system's CJK font at a full 12-pixel cell.
constexpr int kDoubleByteWidth = 12;

// Control characters and DEL have no glyph of their own; they are taken as wide as a blank.
constexpr int kControlWidth = 3;

constexpr char16_t kBlank = u' ';

// Units of one character at pos: a surrogate pair is one character and never split.
std::size_t characterLength(TextView text, std::size_t pos) {
    return isHighSurrogate(text[pos]) && pos + 1 < text.size() && isLowSurrogate(text[pos + 1]) ? 2
                                                                                                : 1;
}

}  // namespace

int WrapBox::textAreaWidth() const {
    return width_ - kFramePixels;
}

int WrapBox::charWidth(char16_t c) {
    if (c >= 0x80) {
        return kDoubleByteWidth;
    }
    if (c < 32 || c == 127) {
        return kControlWidth;
    }
    return kAsciiWidths[c - 32];
}

// A line ends after the last blank that still fits, otherwise after the last character that
// fits, and always holds at least one character. The blank at which a line is broken does not
// have to fit: as in the platform's edit box it hangs past the right edge at the end of the
// line (together with any blanks that follow it), so it is never carried to the next line.
std::vector<Text> WrapBox::displayLines(TextView value) const {
    const int area = textAreaWidth();
    std::vector<Text> lines;
    std::size_t pos = 0;
    const std::size_t size = value.size();
    if (size == 0) {
        lines.emplace_back();
        return lines;
    }
    while (pos < size) {
        int used = 0;
        std::size_t end = pos;
        while (end < size) {
            const int w = charWidth(value[end]);
            if (used + w > area) {
                break;
            }
            used += w;
            end += characterLength(value, end);
        }
        if (end >= size) {
            lines.emplace_back(value.substr(pos));
            break;
        }
        std::size_t cut;
        if (value[end] == kBlank) {
            cut = end;
            while (cut < size && value[cut] == kBlank) {
                ++cut;
            }
        } else {
            const std::size_t lastBlank = value.substr(pos, end - pos).rfind(kBlank);
            if (lastBlank != TextView::npos) {
                cut = pos + lastBlank + 1;
            } else if (end > pos) {
                cut = end;
            } else {
                cut = pos + characterLength(value, pos);
            }
        }
        lines.emplace_back(value.substr(pos, cut - pos));
        pos = cut;
    }
    return lines;
}

}  // namespace zedi
