// Label text rules: line breaking, the lines that fit a label's height, alignment, auto-size.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "reportkit/core/FixedPitchMeasurer.h"
#include "reportkit/core/LabelText.h"
#include "reportkit/core/LayoutTable.h"

namespace rk {
namespace {

// A face in which an ASCII character is 1 mm wide, a CJK character 2 mm and a line 2 mm high.
constexpr double kTwoMmEm = 2 * 72.0 / 25.4;
constexpr double kMm = 1e-9;

struct LinesCase {
    const char* what;
    std::u16string caption;
    double width;   // tenths of a mm
    double height;  // tenths of a mm, 0: one line
    bool autoSize;
    std::vector<std::u16string> lines;
};

class LabelLines : public testing::TestWithParam<LinesCase> {};

TEST_P(LabelLines, PrintsTheLinesThatFit) {
    const LinesCase& c = GetParam();
    Label label;
    label.caption = c.caption;
    label.left = 100;
    label.top = 200;
    label.width = c.width;
    label.height = c.height;
    label.autoSize = c.autoSize;
    const FontSpec font{u"宋体", kTwoMmEm, false};

    const std::vector<TextItem> items = layoutLabel(label, 10, 30, font, FixedPitchMeasurer());

    ASSERT_EQ(items.size(), c.lines.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].text, c.lines[i]);
        EXPECT_NEAR(items[i].lineTopMm, 30 + 20 + 2.0 * static_cast<double>(i), kMm);
        EXPECT_NEAR(items[i].textLeftMm, 10 + 10, kMm);
        EXPECT_NEAR(items[i].boxTopMm, 50, kMm);
        EXPECT_NEAR(items[i].textWidthMm, FixedPitchMeasurer().advanceMm(font, c.lines[i]), kMm);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LabelLines,
    testing::Values(
        LinesCase{"AutoSizeNeverCut", u"abcdefgh ijk", 30, 20, true, {u"abcdefgh ijk"}},
        LinesCase{"AutoSizeEmptyPrintsNothing", u"", 30, 0, true, {}},
        LinesCase{"FixedFitsWhole", u"abcde", 50, 0, false, {u"abcde"}},
        LinesCase{"WordWiderThanLabelIsCut", u"abcdefgh", 50, 0, false, {u"abcde"}},
        LinesCase{"CutWordGoesOnNextLine", u"abcdefgh", 50, 40, false, {u"abcde", u"fgh"}},
        LinesCase{"CjkCutToWholeCharacters", u"中文字符", 50, 0, false, {u"中文"}},
        LinesCase{"BreakAfterHyphen", u"ab-cdef", 50, 40, false, {u"ab-", u"cdef"}},
        LinesCase{"BreakAtLastBlankThatFits", u"ab cd efgh", 60, 40, false, {u"ab cd", u"efgh"}},
        LinesCase{"BreakAtBlankJustPastTheWidth", u"abcde fg", 50, 40, false, {u"abcde", u"fg"}},
        LinesCase{"BlanksAtBreakBelongToNoLine", u"ab   cdefg", 50, 40, false, {u"ab", u"cdefg"}},
        LinesCase{"LinesBelowTheHeightDropped", u"ab cd ef gh", 20, 50, false, {u"ab", u"cd"}},
        LinesCase{"OneLineHighPrintsFirstLine", u"ab cd", 20, 20, false, {u"ab"}},
        LinesCase{"HeightZeroIsOneLine", u"ab cd", 20, 0, false, {u"ab"}},
        LinesCase{"LowerThanALineStillPrintsFirst", u"ab cd", 20, 10, false, {u"ab"}},
        LinesCase{"NotOneCharacterFits", u"中文", 15, 40, false, {}},
        LinesCase{"WidthZeroShowsNothing", u"(Page#)", 0, 0, false, {}},
        LinesCase{"EmptyFixedPrintsNothing", u"", 50, 0, false, {}}),
    [](const testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.what); });

// Measurers whose widths do not simply grow with the text, as a real font's fallback may give
// them: the layout still ends within the text and hands out pieces of it.
class UnsteadyMeasurer : public TextMeasurer {
public:
    enum class Kind { FirstMeasureWider, VerticalTabShrinks };
    explicit UnsteadyMeasurer(Kind kind) : kind_(kind) {}
    double advanceMm(const FontSpec& font, std::u16string_view text) const override {
        double width = FixedPitchMeasurer().advanceMm(font, text);
        if (kind_ == Kind::FirstMeasureWider && !measuredOnce_) {
            measuredOnce_ = true;
            width += 2;
        }
        if (kind_ == Kind::VerticalTabShrinks && text.find(u'\v') != std::u16string_view::npos) {
            width -= 3;
        }
        return width;
    }
    double lineHeightMm(const FontSpec& font) const override {
        return FixedPitchMeasurer().lineHeightMm(font);
    }

private:
    Kind kind_;
    mutable bool measuredOnce_ = false;
};

struct UnsteadyCase {
    const char* what;
    UnsteadyMeasurer::Kind kind;
    std::u16string text;
};
void PrintTo(const UnsteadyCase& c, std::ostream* os) {
    *os << c.what;
}

class UnsteadyWidths : public testing::TestWithParam<UnsteadyCase> {};

TEST_P(UnsteadyWidths, LinesAreThePiecesOfTheText) {
    const UnsteadyMeasurer measurer(GetParam().kind);
    const std::u16string& text = GetParam().text;
    const std::vector<BrokenLine> lines = breakLines(text, 5, {u"宋体", kTwoMmEm, false}, measurer);
    std::u16string joined;
    for (const BrokenLine& line : lines) {
        ASSERT_FALSE(line.text.empty());
        joined += line.text;
    }
    EXPECT_EQ(joined, text.substr(0, joined.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, UnsteadyWidths,
    testing::Values(
        UnsteadyCase{"RestWiderThanItsPieces", UnsteadyMeasurer::Kind::FirstMeasureWider, u"abcde"},
        UnsteadyCase{"RestWiderWithSurrogates", UnsteadyMeasurer::Kind::FirstMeasureWider,
                     u"a\U00020000\U00020001"},
        UnsteadyCase{"TabMakesLongerRunsNarrower", UnsteadyMeasurer::Kind::VerticalTabShrinks,
                     u"abcd\vefghijkl"},
        UnsteadyCase{"TabAtTheEnd", UnsteadyMeasurer::Kind::VerticalTabShrinks, u"abcdefg\v"}),
    [](const testing::TestParamInfo<UnsteadyCase>& info) { return std::string(info.param.what); });

// Counts the characters measured: a long value is measured a few times over, not once a line.
class CountingMeasurer : public FixedPitchMeasurer {
public:
    double advanceMm(const FontSpec& font, std::u16string_view text) const override {
        measured += text.size();
        return FixedPitchMeasurer::advanceMm(font, text);
    }
    mutable std::size_t measured = 0;
};

TEST(LabelLines, ALongValueIsMeasuredInProportionToItsLength) {
    const std::u16string text(10000, u'中');
    const CountingMeasurer measurer;
    const std::vector<BrokenLine> lines =
        breakLines(text, 24, {u"宋体", kTwoMmEm, false}, measurer);
    EXPECT_EQ(lines.size(), 834U);
    EXPECT_LT(measurer.measured, 40 * text.size());
}

TEST(LabelLines, BrokenLinesStepOneLineHeightDown) {
    Label label;
    label.caption = u"ab cd ef";
    label.width = 20;
    label.height = 60;
    label.autoSize = false;
    const FontSpec font{u"宋体", kTwoMmEm, false};
    const std::vector<TextItem> items = layoutLabel(label, 0, 0, font, FixedPitchMeasurer());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_NEAR(items[2].lineTopMm, 4, kMm);
}

TEST(LabelLines, AutoSizeBoxFollowsText) {
    Label label;
    label.caption = u"中文ab";
    label.width = 500;
    label.autoSize = true;
    const std::vector<TextItem> items =
        layoutLabel(label, 0, 0, {u"宋体", kTwoMmEm, false}, FixedPitchMeasurer());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NEAR(items[0].boxWidthMm, 6, kMm);
    EXPECT_NEAR(items[0].textWidthMm, 6, kMm);
}

struct AlignCase {
    const char* what;
    Alignment alignment;
    std::u16string caption;
    std::vector<double> textLeftsMm;
};

class LabelAlignment : public testing::TestWithParam<AlignCase> {};

// A fixed label 10 mm from the origin, 5 mm wide and two lines high.
TEST_P(LabelAlignment, PlacesEachLineByItsVisibleWidth) {
    const AlignCase& c = GetParam();
    Label label;
    label.caption = c.caption;
    label.left = 100;
    label.width = 50;
    label.height = 40;
    label.autoSize = false;
    label.alignment = c.alignment;
    const std::vector<TextItem> items =
        layoutLabel(label, 0, 0, {u"宋体", kTwoMmEm, false}, FixedPitchMeasurer());
    ASSERT_EQ(items.size(), c.textLeftsMm.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_NEAR(items[i].textLeftMm, c.textLeftsMm[i], kMm) << i;
        EXPECT_NEAR(items[i].boxLeftMm, 10, kMm);
        EXPECT_NEAR(items[i].boxWidthMm, 5, kMm);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LabelAlignment,
    testing::Values(AlignCase{"Left", Alignment::Left, u"abc de", {10, 10}},
                    AlignCase{"Right", Alignment::Right, u"abc de", {12, 13}},
                    AlignCase{"Center", Alignment::Center, u"abc de", {11, 11.5}},
                    AlignCase{"RightCjk", Alignment::Right, u"中", {13}},
                    AlignCase{"CenterCjk", Alignment::Center, u"中", {11.5}}),
    [](const testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.what); });

TEST(LayoutTable, ConvertsDesignedPixelsToTenthsOfMillimetres) {
    const Label label = makeLabel(
        {"qrlblAddress", 62, 142, 53, 14, u"宋体", 10, true, true, Alignment::Right, u"通讯地址"});
    EXPECT_EQ(label.name, "qrlblAddress");
    EXPECT_NEAR(label.left, 164.04, 0.01);
    EXPECT_NEAR(label.top, 375.71, 0.01);
    EXPECT_NEAR(label.width, 140.23, 0.01);
    EXPECT_NEAR(label.height, 37.04, 0.01);
    EXPECT_EQ(label.font, (FontSpec{u"宋体", 10, true}));
    EXPECT_TRUE(label.autoSize);
    EXPECT_EQ(label.alignment, Alignment::Right);
    EXPECT_EQ(label.caption, u"通讯地址");
    EXPECT_FALSE(label.isPageNumber);

    const Label page = makeLabel(
        {"QRSysData1", 183, 120, 0, 13, u"宋体", 9, false, false, Alignment::Left, nullptr, true});
    EXPECT_TRUE(page.isPageNumber);
    EXPECT_EQ(page.caption, kPageNumberPlaceholder);
}

TEST(Label, HiddenIsEmptyCaptionAndWidthZero) {
    Label label;
    label.caption = u"x";
    label.width = 100;
    EXPECT_FALSE(label.hidden());
    label.hide();
    EXPECT_TRUE(label.hidden());
    EXPECT_TRUE(layoutLabel(label, 0, 0, {}, FixedPitchMeasurer()).empty());
    label.autoSize = false;
    EXPECT_TRUE(layoutLabel(label, 0, 0, {}, FixedPitchMeasurer()).empty());
}

TEST(FixedPitchMeasurer, WideCharactersTakeOneEm) {
    const FixedPitchMeasurer m;
    const FontSpec nine{u"宋体", 9, false};
    const double em = 9 * 25.4 / 72;
    EXPECT_NEAR(m.advanceMm(nine, u"中"), em, kMm);
    EXPECT_NEAR(m.advanceMm(nine, u"a1 "), 1.5 * em, kMm);
    EXPECT_NEAR(m.advanceMm(nine, u"\U00020000"), em, kMm);  // outside the BMP: one character
    EXPECT_NEAR(m.lineHeightMm(nine), em, kMm);
}

}  // namespace
}  // namespace rk
