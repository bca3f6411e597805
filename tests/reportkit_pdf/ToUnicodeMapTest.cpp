// The text layer's map from CIDs to the characters they stand for.
#include "reportkit/pdf/ToUnicodeMap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++found;
    }
    return found;
}

TEST(ToUnicodeMap, EachShownCidMapsToItsTextAndSilentOnesAreLeftOut) {
    const std::string cmap =
        rk::pdf::toUnicodeMap({{3, u"A"}, {7, u""}, {0x1234, u"账"}, {0xfffe, u"\U0001F600"}});
    EXPECT_NE(cmap.find("/CMapName /Adobe-Identity-UCS def"), std::string::npos);
    EXPECT_NE(cmap.find("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"),
              std::string::npos);
    EXPECT_NE(cmap.find("3 beginbfchar\n<0003> <0041>\n<1234> <8D26>\n<FFFE> <D83DDE00>\n"
                        "endbfchar\n"),
              std::string::npos);
    EXPECT_EQ(cmap.find("<0007>"), std::string::npos);
    EXPECT_TRUE(
        cmap.ends_with("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n"));
}

TEST(ToUnicodeMap, CidsGoInBlocksOfAHundredAtMost) {
    std::map<std::uint16_t, std::u16string> glyphs;
    for (std::uint16_t cid = 1; cid <= 250; ++cid) {
        glyphs.emplace(cid, u"x");
    }
    const std::string cmap = rk::pdf::toUnicodeMap(glyphs);
    EXPECT_EQ(count(cmap, "100 beginbfchar\n"), 2u);
    EXPECT_EQ(count(cmap, "50 beginbfchar\n"), 1u);
    EXPECT_EQ(count(cmap, "endbfchar\n"), 3u);
}

TEST(ToUnicodeMap, NoTextAtAllIsAMapWithoutBlocks) {
    const std::string cmap = rk::pdf::toUnicodeMap({{1, u""}});
    EXPECT_EQ(cmap.find("beginbfchar"), std::string::npos);
}

}  // namespace
