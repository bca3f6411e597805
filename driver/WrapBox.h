#pragma once
// A hidden multi-line text box used as a line breaker: a deterministic model of how the
// platform's word-wrapping box in "MS Sans Serif" 8 pt breaks a value, independent of fonts.
#include <vector>

#include "driver/Text.h"

namespace zedi {

class WrapBox {
public:
    explicit WrapBox(int widthPixels) : width_(widthPixels) {}

    int width() const { return width_; }
    void setWidth(int widthPixels) { width_ = widthPixels; }

    // The pixels of the box that text may use (edges, scroll bar and inner margins taken off).
    int textAreaWidth() const;

    // The display lines of one value, as the box would show it (at least one line; an empty
    // value is one empty line). A line broken at a blank keeps the blank at its end.
    std::vector<Text> displayLines(TextView value) const;

    // Advance of one character in the box's font, in pixels.
    static int charWidth(char16_t c);

private:
    int width_;
};

// The driver's three wrap boxes, alive for the whole run.
struct WrapBoxes {
    WrapBox mmoCustName{204};
    WrapBox mmoContact{292};
    WrapBox mmoIdentityNo{357};
};

}  // namespace zedi
