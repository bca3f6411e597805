// Font programs for a document: only its glyphs (and their components) at their own numbers,
// every table's checksum and the whole file's adjustment right.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <set>
#include <string>

#include "TinyFont.h"
#include "reportkit/pdf/TrueTypeFont.h"

namespace {

using tiny_font::get16;
using tiny_font::get32;

rk::pdf::TrueTypeFont fontOf(const std::map<std::string, std::string>& tables) {
    return rk::pdf::TrueTypeFont(tiny_font::sourceOf(tables));
}

std::string bytesOf(const rk::pdf::FontProgram& program) {
    rk::pdf::DeflateStream stream;
    for (const rk::pdf::FontPiece& piece : program.pieces) {
        if (piece.shared != nullptr) {
            stream.addShared(*piece.shared);
        } else {
            stream.add(piece.fresh);
        }
    }
    const std::string compressed = stream.finish();
    std::string out(program.length, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(compressed.data()),
                         static_cast<uLong>(compressed.size())),
              Z_OK);
    EXPECT_EQ(size, program.length);
    return out;
}

std::uint32_t checksum(std::string_view bytes) {
    std::string padded(bytes);
    padded.resize((padded.size() + 3) / 4 * 4, '\0');
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < padded.size(); i += 4) {
        sum += get32(padded, i);
    }
    return sum;
}

// The tables of a font file by tag, each checked against its directory entry.
std::map<std::string, std::string> tablesOf(const std::string& file) {
    std::map<std::string, std::string> out;
    const std::uint32_t count = get16(file, 4);
    std::string previous;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 12 + 16 * i;
        const std::string tag = file.substr(entry, 4);
        EXPECT_LT(previous, tag) << "directory not sorted by tag";
        previous = tag;
        const std::uint32_t offset = get32(file, entry + 8);
        const std::uint32_t length = get32(file, entry + 12);
        EXPECT_EQ(offset % 4, 0U) << tag;
        EXPECT_LE(offset + length, file.size()) << tag;
        out[tag] = file.substr(offset, length);
        std::string forSum = out[tag];
        if (tag == "head") {
            forSum.replace(8, 4, 4, '\0');
        }
        EXPECT_EQ(get32(file, entry + 4), checksum(forSum)) << tag;
    }
    return out;
}

TEST(TrueTypeFont, ReadsTheMetrics) {
    const rk::pdf::TrueTypeFont font = fontOf(tiny_font::tables());
    EXPECT_EQ(font.unitsPerEm(), 2048);
    EXPECT_EQ(font.glyphCount(), 4);
    EXPECT_EQ(font.ascender(), 1600);
    EXPECT_EQ(font.advanceWidth(2), 2048);
    EXPECT_EQ(font.advanceWidth(3), 512);
    EXPECT_EQ(font.postScriptName(), "Font");  // no name table
}

TEST(TrueTypeFont, ACompositeBringsItsComponents) {
    const rk::pdf::TrueTypeFont font = fontOf(tiny_font::tables());
    EXPECT_EQ(font.withComponents({2}), (std::set<std::uint16_t>{0, 1, 2, 3}));
    EXPECT_EQ(font.withComponents({1}), (std::set<std::uint16_t>{0, 1}));
    EXPECT_EQ(font.withComponents({7}), (std::set<std::uint16_t>{0}));  // no such glyph
}

class ProgramTest : public testing::TestWithParam<bool> {};

TEST_P(ProgramTest, HoldsOnlyTheDocumentsGlyphsAtTheirNumbers) {
    const bool big = GetParam();
    const auto source = tiny_font::tables(big);
    const rk::pdf::TrueTypeFont font = fontOf(source);
    const std::string file = bytesOf(font.program({0, 3}));

    EXPECT_EQ(checksum(file), 0xB1B0AFBAU) << "whole-file checksum adjustment";
    const auto tables = tablesOf(file);
    for (const char* kept : {"hhea", "maxp", "fpgm"}) {
        EXPECT_EQ(tables.at(kept), source.at(kept)) << kept;
    }
    // The used glyphs' metrics; the unused ones are zero.
    const std::string& hmtx = tables.at("hmtx");
    ASSERT_EQ(hmtx.size(), source.at("hmtx").size());
    for (std::size_t glyph = 0; glyph < 4; ++glyph) {
        const std::string expected = glyph == 0 || glyph == 3
                                         ? source.at("hmtx").substr(4 * glyph, 4)
                                         : std::string(4, '\0');
        EXPECT_EQ(hmtx.substr(4 * glyph, 4), expected) << "metrics of glyph " << glyph;
    }
    const std::string& head = tables.at("head");
    const bool longOffsets = get16(head, 50) == 1;
    EXPECT_EQ(longOffsets, big) << "short offsets while the outlines allow";

    const std::string& loca = tables.at("loca");
    const std::string& glyf = tables.at("glyf");
    auto offset = [&](std::size_t glyph) {
        return longOffsets ? get32(loca, 4 * glyph) : 2 * get16(loca, 2 * glyph);
    };
    const std::string& sourceGlyf = source.at("glyf");
    const std::string& sourceLoca = source.at("loca");
    for (std::size_t glyph = 0; glyph < 4; ++glyph) {
        const std::string own = glyf.substr(offset(glyph), offset(glyph + 1) - offset(glyph));
        if (glyph == 0 || glyph == 3) {
            const std::uint32_t from = get32(sourceLoca, 4 * glyph);
            const std::uint32_t to = get32(sourceLoca, 4 * glyph + 4);
            EXPECT_EQ(own.substr(0, to - from), sourceGlyf.substr(from, to - from)) << glyph;
        } else {
            EXPECT_TRUE(own.empty()) << "glyph " << glyph << " is not used";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OffsetSizes, ProgramTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Long" : "Short"; });

TEST(TrueTypeFont, RefusesAFaceItCannotEmbed) {
    auto noMetrics = tiny_font::tables();
    noMetrics.erase("hmtx");
    auto disordered = tiny_font::tables();
    disordered["loca"].replace(4, 4, std::string("\0\0\xff\xff", 4));
    auto noOutlines = tiny_font::tables();  // CFF outlines: no loca
    noOutlines.erase("loca");
    for (const auto& tables : {noMetrics, disordered, noOutlines}) {
        EXPECT_THROW(fontOf(tables), rk::pdf::FontError);
    }
}

}  // namespace
