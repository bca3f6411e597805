#pragma once
// The widths of a CID font as PDF states them: a default width (/DW) and the /W array, short
// enough for PDF/A-1's limit of 8,191 elements an array.
#include <cstdint>
#include <map>
#include <string>

namespace rk::pdf {

struct CidWidths {
    double defaultWidth = 1000;  // thousandths of the em
    std::string array;           // the /W array's elements, without the brackets
};

// widths: every glyph the subset holds, with its width in thousandths of the em. Glyph ids the
// subset does not hold are never shown, so the array may give them any width.
CidWidths cidWidths(const std::map<std::uint16_t, double>& widths);

}  // namespace rk::pdf
