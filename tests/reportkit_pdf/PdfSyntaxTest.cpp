// Numbers and strings as the file writes them.
#include "reportkit/pdf/PdfSyntax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct NumberCase {
    const char* name;
    double value;
    const char* written;
};

class PdfNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(PdfNumberTest, IsWrittenWithAtMostFourDecimalsAndNoTrailingZeros) {
    EXPECT_EQ(rk::pdf::number(GetParam().value), GetParam().written);
    std::string appended = "x ";
    rk::pdf::appendNumber(appended, GetParam().value);
    EXPECT_EQ(appended, std::string("x ") + GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, PdfNumberTest,
    testing::Values(
        NumberCase{"Zero", 0, "0"}, NumberCase{"Integer", 595, "595"},
        NumberCase{"NegativeInteger", -12, "-12"}, NumberCase{"LargestPdfAInteger", 32767, "32767"},
        NumberCase{"Real", 0.06, "0.06"}, NumberCase{"NegativeReal", -0.06, "-0.06"},
        NumberCase{"FourDecimals", 1.2345, "1.2345"}, NumberCase{"RoundedUp", 0.00005, "0.0001"},
        NumberCase{"RoundedDown", 2.71828, "2.7183"},
        NumberCase{"RoundedToAnInteger", 841.99999, "842"}, NumberCase{"NegativeZero", -0.0, "0"},
        NumberCase{"TinyNegativeIsZero", -0.00001, "0"},
        NumberCase{"TrailingZerosGo", 10.5000, "10.5"},
        NumberCase{"PointsPerDotAt1200", 72.0 / 1200.0, "0.06"}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(PdfHex, FourUpperCaseDigits) {
    std::string out;
    rk::pdf::appendHex4(out, 0);
    rk::pdf::appendHex4(out, 0x3a);
    rk::pdf::appendHex4(out, 0xabcd);
    EXPECT_EQ(out, "0000003AABCD");
}

struct StringCase {
    const char* name;
    std::string utf8;
    const char* written;
};

class PdfTextStringTest : public testing::TestWithParam<StringCase> {};

TEST_P(PdfTextStringTest, AsciiStaysLiteralAnythingElseIsUtf16BigEndianWithItsMark) {
    EXPECT_EQ(rk::pdf::textStringOfUtf8(GetParam().utf8), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, PdfTextStringTest,
    testing::Values(StringCase{"Empty", "", "()"},
                    StringCase{"Ascii", "certificate", "(certificate)"},
                    StringCase{"ParenthesesAndBackslashEscaped", "a(b)c\\d", "(a\\(b\\)c\\\\d)"},
                    StringCase{"ControlCharacterGoesAsUtf16", "a\nb", "<FEFF0061000A0062>"},
                    StringCase{"Chinese", "账户", "<FEFF8D266237>"},
                    StringCase{"BeyondTheBasicPlaneIsAPair", "\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},
                    StringCase{"MalformedByteIsTheReplacementCharacter", "A\xFF", "<FEFF0041FFFD>"},
                    StringCase{"TruncatedSequenceIsOneReplacementAByte", "\xE8\xB4",
                               "<FEFFFFFDFFFD>"}),
    [](const testing::TestParamInfo<StringCase>& info) { return std::string(info.param.name); });

TEST(PdfStrings, ALiteralStringEscapesOnlyWhatEndsOrEscapesIt) {
    EXPECT_EQ(rk::pdf::literalString("ZediRararCY 1.0"), "(ZediRararCY 1.0)");
    EXPECT_EQ(rk::pdf::literalString("(\\)"), "(\\(\\\\\\))");
}

TEST(PdfStrings, ATextStringIsTheUnitsInHexAfterTheByteOrderMark) {
    EXPECT_EQ(rk::pdf::textString(u""), "<FEFF>");
    EXPECT_EQ(rk::pdf::textString(u"标题 (1)"), "<FEFF680798980020002800310029>");
}

}  // namespace
