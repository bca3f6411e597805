#include <gtest/gtest.h>

#include "GbkEncoding.h"
#include "driver/Gbk.h"
#include "driver/Text.h"

namespace zedi {
namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    Text text;
};

class DecodeGbk : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeGbk, GivesCharactersAndMarksEveryBadByte) {
    EXPECT_EQ(decodeGbk(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, DecodeGbk,
    testing::Values(DecodeCase{"ascii_kept", "\"1\",\"A\" \t", u"\"1\",\"A\" \t"},
                    DecodeCase{"double_byte", "\xd6\xd0\xce\xc4", u"中文"},
                    DecodeCase{"euro_single_byte", "\x80", u"€"},
                    DecodeCase{"ff_is_not_gbk",
                               "A\xff"
                               "B",
                               u"A\uFFFDB"},
                    DecodeCase{"bad_trail_keeps_next_byte", "\x81 B", u"\uFFFD B"},
                    DecodeCase{"trail_below_range", "\xd6\x7f", u"\uFFFD\x7f"},
                    DecodeCase{"lead_cut_off_at_end", "\xd6\xd0\xd6", u"中\uFFFD"},
                    DecodeCase{"all_bad", "\xff\xff\xff", u"\uFFFD\uFFFD\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodeCase {
    const char* name;
    Text text;
    std::string bytes;
};

class EncodeGbk : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeGbk, GivesBytesAndQuestionMarkForTheRest) {
    EXPECT_EQ(encodeGbk(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, EncodeGbk,
                         testing::Values(EncodeCase{"mixed", u"中文 A1", "\xd6\xd0\xce\xc4 A1"},
                                         EncodeCase{"euro", u"€", "\x80"},
                                         EncodeCase{"thai_not_in_gbk", u"A\u0e01B", "A?B"},
                                         EncodeCase{"pair_is_one_character", u"A\U0001F600B",
                                                    "A?B"},
                                         EncodeCase{"lone_surrogate", u"A\xD800", "A?"},
                                         EncodeCase{"replacement_char", u"\uFFFD中", "?\xd6\xd0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, ConvertsBothWaysAndMarksMalformedBytes) {
    EXPECT_EQ(fromUtf8("Cannot open file 中\xF0\x9F\x98\x80"), u"Cannot open file 中\U0001F600");
    EXPECT_EQ(toUtf8(u"中\U0001F600"), "中\xF0\x9F\x98\x80");
    EXPECT_EQ(fromUtf8("A\xd6\xd0"
                       "B"),
              u"A\uFFFD\uFFFDB");
    EXPECT_EQ(fromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong '/'
    EXPECT_EQ(toUtf8(u"\xDC00"), "\xEF\xBF\xBD");
}

TEST(Trimmed, RemovesCodesUpTo32OnBothEndsOnly) {
    EXPECT_EQ(trimmed(u"\t\x01 A B \r\n"), u"A B");
    EXPECT_EQ(trimmed(u" \x1f "), u"");
    EXPECT_EQ(trimmed(u"\u3000A"), u"\u3000A");  // the ideographic space is not a control
}

}  // namespace
}  // namespace zedi
