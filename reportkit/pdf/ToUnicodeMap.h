#pragma once
// The text layer of an embedded font: the ToUnicode CMap from each CID to the characters it
// stands for, so that a reader copies and searches the text as printed.
#include <cstdint>
#include <map>
#include <string>

namespace rk::pdf {

// A CID with an empty text is left out (a second pass of bold, the hidden run); the CIDs go in
// blocks of at most 100, as the CMap format allows.
std::string toUnicodeMap(const std::map<std::uint16_t, std::u16string>& glyphs);

}  // namespace rk::pdf
