// The one UTF-8 and UTF-16 codec: well-formed text both ways, and what is malformed made U+FFFD.
#include "reportkit/core/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UtfCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class WellFormedUtfTest : public testing::TestWithParam<UtfCase> {};

TEST_P(WellFormedUtfTest, GoesBothWaysUnchanged) {
    EXPECT_EQ(rk::utf16Of(GetParam().utf8), GetParam().utf16);
    EXPECT_EQ(rk::utf8Of(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WellFormedUtfTest,
    testing::Values(UtfCase{"Empty", "", u""},
                    UtfCase{"Ascii", "Cannot open file", u"Cannot open file"},
                    UtfCase{"TwoBytes", "\xC2\xA9", u"\u00A9"},
                    UtfCase{"ThreeBytes", "账户", u"账户"},
                    UtfCase{"FourBytesAreASurrogatePair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                    UtfCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                    UtfCase{"Geta", "\xE3\x80\x93", u"\u3013"}),
    [](const testing::TestParamInfo<UtfCase>& info) { return std::string(info.param.name); });

class MalformedUtf8Test : public testing::TestWithParam<UtfCase> {};

TEST_P(MalformedUtf8Test, EveryOffendingByteIsOneReplacementCharacter) {
    EXPECT_EQ(rk::utf16Of(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, MalformedUtf8Test,
    testing::Values(UtfCase{"StrayContinuation",
                            "a\x80"
                            "b",
                            u"a\uFFFDb"},
                    UtfCase{"OverlongSlash", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    UtfCase{"TruncatedAtTheEnd", "\xE8\xB4", u"\uFFFD\uFFFD"},
                    UtfCase{"TruncatedBeforeAscii", "\xE8\xB4z", u"\uFFFD\uFFFDz"},
                    UtfCase{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
                    UtfCase{"BeyondTheLastCodePoint", "\xF4\x90\x80\x80",
                            u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    UtfCase{"NoLeadAtAll", "\xFF\xFE", u"\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<UtfCase>& info) { return std::string(info.param.name); });

TEST(Utf16, ALoneSurrogateBecomesTheReplacementCharacter) {
    EXPECT_EQ(rk::utf8Of(u"a\xD800"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(rk::utf8Of(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
    EXPECT_EQ(rk::utf8Of(u"\xDE00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf16, SurrogateHalvesAreKnownApart) {
    EXPECT_TRUE(rk::isHighSurrogate(u'\xD83D'));
    EXPECT_FALSE(rk::isHighSurrogate(u'\xDE00'));
    EXPECT_TRUE(rk::isLowSurrogate(u'\xDE00'));
    EXPECT_FALSE(rk::isLowSurrogate(u'\xD7FF'));
}

}  // namespace
