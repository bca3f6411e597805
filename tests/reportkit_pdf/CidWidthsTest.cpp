// A CID font's widths as the file states them: every glyph the subset holds reads back its own
// width, in arrays PDF/A-1 accepts (at most 8,191 elements each).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "reportkit/pdf/CidWidths.h"

namespace {

using Widths = std::map<std::uint16_t, double>;

// The widths a reader takes from /DW and /W, and the sizes of the arrays it had to read.
struct ReadBack {
    std::map<unsigned, double> widths;
    std::size_t outerElements = 0;
    std::size_t largestInner = 0;
};

ReadBack readBack(const rk::pdf::CidWidths& stated) {
    ReadBack out;
    std::istringstream in(stated.array);
    std::vector<std::string> tokens;
    std::string token;
    while (in >> token) {
        // Brackets stand apart from the numbers they touch.
        std::size_t start = 0;
        while (start < token.size()) {
            if (token[start] == '[' || token[start] == ']') {
                tokens.emplace_back(1, token[start]);
                ++start;
                continue;
            }
            const std::size_t end = token.find_first_of("[]", start);
            tokens.push_back(token.substr(start, end - start));
            start = end == std::string::npos ? token.size() : end;
        }
    }
    std::size_t i = 0;
    while (i < tokens.size()) {
        const unsigned first = std::stoul(tokens[i]);
        if (tokens.at(i + 1) == "[") {
            std::size_t inner = 0;
            i += 2;
            for (; tokens.at(i) != "]"; ++i, ++inner) {
                out.widths[first + inner] = std::stod(tokens[i]);
            }
            out.largestInner = std::max(out.largestInner, inner);
            ++i;
            out.outerElements += 2;
        } else {
            const unsigned last = std::stoul(tokens.at(i + 1));
            const double width = std::stod(tokens.at(i + 2));
            EXPECT_LE(first, last) << stated.array;
            for (unsigned id = first; id <= last; ++id) {
                out.widths[id] = width;
            }
            i += 3;
            out.outerElements += 3;
        }
    }
    return out;
}

// Every glyph of the subset has its width, given or by default, and the arrays fit PDF/A-1.
void expectEveryWidth(const Widths& widths, const rk::pdf::CidWidths& stated) {
    const ReadBack back = readBack(stated);
    EXPECT_LE(back.outerElements, 8191U);
    EXPECT_LE(back.largestInner, 8191U);
    std::size_t wrong = 0;
    for (const auto& [glyph, width] : widths) {
        const auto found = back.widths.find(glyph);
        const double read = found == back.widths.end() ? stated.defaultWidth : found->second;
        if (read != width && ++wrong < 5) {
            ADD_FAILURE() << "glyph " << glyph << ": " << read << " instead of " << width;
        }
    }
    EXPECT_EQ(wrong, 0U);
}

struct Case {
    std::string name;
    Widths widths;
    double defaultWidth;
    std::string array;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

Widths cjkSubset() {
    // Half-em digits at 16 to 25, one-em characters scattered above them.
    Widths widths{{0, 1000}, {3, 250}};
    for (std::uint16_t digit = 16; digit <= 25; ++digit) {
        widths[digit] = 500;
    }
    for (std::uint16_t glyph = 600; glyph < 30000; glyph += 37) {
        widths[glyph] = 1000;
    }
    return widths;
}

std::vector<Case> cases() {
    return {
        {"NoGlyphs", {}, 1000, ""},
        // The one-em characters are the default and need no entry; the digits are one range.
        {"CjkSubset", cjkSubset(), 1000, "3 [250] 16 25 500"},
        {"DifferentWidthsInARow",
         {{4, 1000}, {5, 250}, {6, 300}, {7, 350}, {9, 1000}},
         1000,
         "5 [250 300 350]"},
        // Two ids the subset lacks are padded rather than starting a second array.
        {"ShortGapsPadded",
         {{1, 600}, {5, 250}, {8, 300}, {9, 600}, {10, 600}},
         600,
         "5 [250 250 250 300]"},
        // A range may span ids the subset lacks, never a glyph of another width.
        {"RangeOverMissingIds",
         {{2, 500},
          {40, 500},
          {900, 500},
          {901, 1000},
          {902, 1000},
          {903, 1000},
          {904, 1000},
          {905, 500},
          {906, 400},
          {907, 1000},
          {908, 1000}},
         1000,
         "2 900 500 905 [500 400]"},
        {"FarApartGlyphsApart",
         {{1, 1000}, {2, 1000}, {5, 250}, {500, 300}},
         1000,
         "5 [250] 500 [300]"},
    };
}

class CidWidthsCase : public testing::TestWithParam<Case> {};

TEST_P(CidWidthsCase, StatesEveryWidthCompactly) {
    const rk::pdf::CidWidths stated = rk::pdf::cidWidths(GetParam().widths);
    EXPECT_EQ(stated.defaultWidth, GetParam().defaultWidth);
    EXPECT_EQ(stated.array, GetParam().array);
    expectEveryWidth(GetParam().widths, stated);
}

INSTANTIATE_TEST_SUITE_P(Subsets, CidWidthsCase, testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// A statement of many distinct characters: thousands of one-em glyphs and proportional Latin
// ones among them, once one entry a glyph (13,554 elements for 6,776 characters).
TEST(CidWidths, ManyDistinctGlyphsFitOneArray) {
    Widths widths;
    for (std::uint16_t glyph = 1; glyph <= 20000; ++glyph) {
        widths[glyph] = glyph % 97 == 0 ? 250.0 + glyph % 7 : 1000.0;
    }
    expectEveryWidth(widths, rk::pdf::cidWidths(widths));
}

// Widths that change at every glyph, spread over the whole id space with gaps of every size:
// no compact form helps, and still no array grows beyond the limit.
TEST(CidWidths, WidthsChangingAtEveryGlyphStillFit) {
    for (const std::uint16_t step : {1, 2, 3, 5, 6, 33, 34}) {
        SCOPED_TRACE(step);
        Widths widths;
        for (unsigned glyph = 0; glyph < 65536; glyph += step) {
            widths[static_cast<std::uint16_t>(glyph)] =
                100.0 + (glyph / step) % 2 * 900.0 + (glyph / step) % 3;
        }
        expectEveryWidth(widths, rk::pdf::cidWidths(widths));
    }
}

}  // namespace
