#pragma once
// A face without a bold cut is made bold as Qt's writer makes it: each glyph drawn twice, the
// second time a little to the left. Here each such glyph becomes one composite glyph of the font
// program that draws it both times, so that the page shows (and a reader copies) the text once
// while it looks as Qt's two passes do.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rk::pdf {

// A glyph drawn twice: where it stands and once more shiftUnits font units to the left.
struct Overprint {
    std::uint16_t glyph = 0;
    int shiftUnits = 0;
};

// program: a whole TrueType font file. For each of overprints (glyph ids in the program) a
// composite glyph is added that draws both passes, with the glyph's advance; a glyph without an
// outline gets an empty one. Returns the new font file and, in doubled, the added glyph's id for
// each of overprints, in their order. Throws FontError when the program cannot be read or would
// hold more glyphs than a font can.
std::string addOverprintGlyphs(std::string_view program, const std::vector<Overprint>& overprints,
                               std::vector<std::uint16_t>& doubled);

}  // namespace rk::pdf
