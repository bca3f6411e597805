// What a terminal would act on is shown escaped; everything else, GBK and UTF-8 text too, as it
// came.
#include "office/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace zedi {
namespace {

struct EscapeCase {
    const char* name;
    std::string text;
    std::string shown;
};

class TerminalTextTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(TerminalTextTest, ControlsAreEscapedAndTheRestKept) {
    EXPECT_EQ(escapedControls(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TerminalTextTest,
    testing::Values(
        EscapeCase{"Plain", "Cannot open file /srv/data/c.dat", "Cannot open file /srv/data/c.dat"},
        EscapeCase{"Escape", "a\x1b[2Jb", "a\\x1b[2Jb"},
        EscapeCase{"TitleSequence", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
        EscapeCase{"LineEndsStayOnOneLine", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
        EscapeCase{"NulAndDel", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        // U+009B, the one-byte CSI, as UTF-8 encodes it; U+00A0 right after the range is text.
        EscapeCase{"C1InUtf8",
                   "a\xc2\x9b"
                   "2Jb\xc2\xa0",
                   "a\\xc2\\x9b2Jb\xc2\xa0"},
        EscapeCase{"ChineseUtf8", "张三丰", "张三丰"},
        EscapeCase{"GbkBytes", "\xd5\xc5\xc8\xfd", "\xd5\xc5\xc8\xfd"},
        EscapeCase{"LeadByteAtTheEnd", "a\xc2", "a\xc2"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zedi
