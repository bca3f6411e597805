#pragma once
// A TrueType face made in memory: four glyphs, the third a composite of the second and fourth.
// Big-endian helpers read the programs the writer makes.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "reportkit/pdf/TrueTypeFont.h"

namespace tiny_font {

inline void put16(std::string& b, unsigned v) {
    b.push_back(static_cast<char>((v >> 8) & 0xff));
    b.push_back(static_cast<char>(v & 0xff));
}
inline void put32(std::string& b, std::uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xffff);
}
inline std::uint32_t get16(std::string_view b, std::size_t at) {
    return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}
inline std::uint32_t get32(std::string_view b, std::size_t at) {
    return (get16(b, at) << 16) | get16(b, at + 2);
}

// A simple glyph: one contour, its bytes made unique by marker; size pads it out.
inline std::string simpleGlyph(char marker, std::size_t size = 16) {
    std::string g;
    put16(g, 1);  // one contour
    for (int i = 0; i < 4; ++i) {
        put16(g, 0);
    }
    g.resize(size, marker);
    return g;
}

inline std::string compositeOf(unsigned first, unsigned second) {
    std::string g;
    put16(g, 0xffff);  // -1: composite
    for (int i = 0; i < 4; ++i) {
        put16(g, 0);
    }
    put16(g, 0x0020);  // more components, byte arguments
    put16(g, first);
    put16(g, 0);
    put16(g, 0x0000);
    put16(g, second);
    put16(g, 0);
    return g;
}

// The tables; bigGlyph makes glyph 3 large enough that offsets need 32 bits.
inline std::map<std::string, std::string> tables(bool bigGlyph = false) {
    const std::string glyphs[] = {simpleGlyph('0'), simpleGlyph('1', 20), compositeOf(1, 3),
                                  simpleGlyph('3', bigGlyph ? 140000 : 24)};
    std::map<std::string, std::string> t;
    std::string& glyf = t["glyf"];
    std::string& loca = t["loca"];
    for (const std::string& g : glyphs) {
        put32(loca, static_cast<std::uint32_t>(glyf.size()));
        glyf += g;
    }
    put32(loca, static_cast<std::uint32_t>(glyf.size()));

    std::string& head = t["head"];
    head.assign(54, '\0');
    head[18] = 0x08;  // 2048 units an em
    head[51] = 1;     // long offsets
    std::string& hhea = t["hhea"];
    hhea.assign(36, '\0');
    hhea[4] = 0x06;  // ascender 1600
    hhea[5] = 0x40;
    hhea[35] = 4;  // four metrics
    std::string& maxp = t["maxp"];
    maxp.assign(6, '\0');
    maxp[5] = 4;
    std::string& hmtx = t["hmtx"];
    for (const unsigned advance : {1024U, 1024U, 2048U, 512U}) {
        put16(hmtx, advance);
        put16(hmtx, 0);
    }
    t["fpgm"] = "hinting program";
    return t;
}

// The tables as a face hands them to the writer.
inline std::function<rk::pdf::FontTable(std::string_view)> sourceOf(
    const std::map<std::string, std::string>& tables) {
    return [tables](std::string_view tag) {
        const auto found = tables.find(std::string(tag));
        if (found == tables.end()) {
            return rk::pdf::FontTable{};
        }
        auto bytes = std::make_shared<const std::string>(found->second);
        return rk::pdf::FontTable{bytes, *bytes};
    };
}

}  // namespace tiny_font
