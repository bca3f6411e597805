#include <gtest/gtest.h>

#include <optional>

#include "driver/FitTwoLines.h"
#include "driver/WrapBox.h"

namespace zedi {
namespace {

Text cjk(std::size_t n) {
    return Text(n, u'中');
}

struct WrapCase {
    const char* name;
    int width;
    Text value;
    std::vector<Text> lines;
};

class WrapBoxLines : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapBoxLines, BreakAsTheBoxShowsThem) {
    EXPECT_EQ(WrapBox(GetParam().width).displayLines(GetParam().value), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Values, WrapBoxLines,
    testing::Values(
        WrapCase{"contact_holds_22_cjk", 292, cjk(22), {cjk(22)}},
        WrapCase{"contact_wraps_the_23rd", 292, cjk(23), {cjk(22), cjk(1)}},
        WrapCase{"identity_holds_27_cjk_and_a_digit", 357, cjk(27) + u"1", {cjk(27) + u"1"}},
        WrapCase{"identity_wraps_the_second_digit", 357, cjk(27) + u"12", {cjk(27) + u"1", u"2"}},
        WrapCase{"custname_holds_15_cjk", 204, cjk(15), {cjk(15)}},
        WrapCase{"custname_wraps_the_16th", 204, cjk(16), {cjk(15), cjk(1)}},
        WrapCase{"three_lines", 204, cjk(40), {cjk(15), cjk(15), cjk(10)}},
        WrapCase{"break_after_last_blank_that_fits",
                 292,
                 cjk(20) + u" " + cjk(5),
                 {cjk(20) + u" ", cjk(5)}},
        WrapCase{"breaking_blank_hangs", 204, cjk(15) + u" 12", {cjk(15) + u" ", u"12"}},
        WrapCase{"blank_run_hangs_together", 204, cjk(15) + u"   12", {cjk(15) + u"   ", u"12"}},
        WrapCase{"trailing_blank_needs_no_line", 292, cjk(22) + u" ", {cjk(22) + u" "}},
        WrapCase{"mixed_address",
                 292,
                 u"上海市浦东新区张江高科技园区 碧波路 690 号 5 幢 1201 室",
                 {u"上海市浦东新区张江高科技园区 碧波路 690 号 5 幢 ", u"1201 室"}},
        WrapCase{"long_word_cut_at_characters",
                 141,
                 u"12345678901234567890",
                 {u"1234567890123456789", u"0"}},
        WrapCase{
            "id_number_18_digits_and_x", 141, u"123456789012345678X", {u"123456789012345678X"}},
        WrapCase{"id_number_17_digits_and_x", 141, u"11010519491231002X", {u"11010519491231002X"}},
        WrapCase{"tiny_box_one_character_a_line", 10, u"A中", {u"A", u"中"}},
        WrapCase{"empty_value_is_one_empty_line", 292, u"", {u""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WrapBox, CapacitiesFollowTheFontTable) {
    EXPECT_EQ(WrapBox(292).textAreaWidth(), 269);
    EXPECT_EQ(WrapBox::charWidth(u'中'), 12);
    EXPECT_EQ(WrapBox::charWidth(u'7'), 6);
    EXPECT_LT(WrapBox::charWidth(u'i'), WrapBox::charWidth(u'W'));
}

TEST(FitTwoLines, SetsTheWidthAndKeepsTwoLines) {
    WrapBox box(292);
    const TwoLines three = FitTwoLines(box, 204, cjk(40));
    EXPECT_EQ(box.width(), 204);
    EXPECT_EQ(three.lineCount, 3);
    EXPECT_EQ(three.line1, cjk(15));
    EXPECT_EQ(three.line2, cjk(15));

    const TwoLines one = FitTwoLines(box, std::nullopt, cjk(15));
    EXPECT_EQ(box.width(), 204);
    EXPECT_EQ(one.lineCount, 1);
    EXPECT_EQ(one.line1, cjk(15));
    EXPECT_EQ(one.line2, u"");

    const TwoLines empty = FitTwoLines(box, 141, u"");
    EXPECT_EQ(empty.lineCount, 1);
    EXPECT_EQ(empty.line1, u"");
    EXPECT_EQ(empty.line2, u"");
}

}  // namespace
}  // namespace zedi
