#pragma once
// Big-endian numbers of a font table, read with a bound check: a table too short for what it
// says is a FontError, never a read beyond its end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reportkit/pdf/OpenTypeFont.h"

namespace rk::pdf::font_bytes {

inline std::uint16_t u16(std::string_view b, std::size_t at) {
    if (at + 2 > b.size()) {
        throw FontError("font table too short");
    }
    return static_cast<std::uint16_t>((static_cast<unsigned char>(b[at]) << 8) |
                                      static_cast<unsigned char>(b[at + 1]));
}

inline std::int16_t i16(std::string_view b, std::size_t at) {
    return static_cast<std::int16_t>(u16(b, at));
}

inline std::uint32_t u32(std::string_view b, std::size_t at) {
    return (static_cast<std::uint32_t>(u16(b, at)) << 16) | u16(b, at + 2);
}

}  // namespace rk::pdf::font_bytes
