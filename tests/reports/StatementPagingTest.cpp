// Which records each page of the statement shows in its two grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "StatementJob.h"
#include "driver/Text.h"

namespace {

using statement_test::fixture;
using statement_test::gridOnPage;
using statement_test::GridTexts;
using statement_test::readBytes;
using statement_test::StatementJob;
namespace layout = zedi::jjjydzd;

struct PageRows {
    std::string upper;  // column 1 of each row, blank-separated; "-" for an empty row
    std::string lower;
};

struct PagingCase {
    const char* file;
    std::vector<PageRows> pages;
};

void PrintTo(const PagingCase& c, std::ostream* os) {
    *os << c.file;
}

// The rows' names from the top; empty rows at the bottom are not listed.
std::string rowNames(const GridTexts& grid) {
    std::vector<std::string> names;
    for (const auto& row : grid) {
        names.push_back(row[0].empty() ? "-" : zedi::toUtf8(row[0]));
    }
    while (!names.empty() && names.back() == "-") {
        names.pop_back();
    }
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : " ") + name;
    }
    return joined;
}

// Every cell of a printed row shows its own record's field: "<name>f<field>", except that a
// short record ("S..") has no field 30. Rows without a record are empty throughout.
void expectCellsFromTheirRow(const GridTexts& grid, const layout::GridLayout& layout, int page) {
    for (std::size_t row = 0; row < grid.size(); ++row) {
        const std::string name = zedi::toUtf8(grid[row][0]);
        for (std::size_t column = 1; column < grid[row].size(); ++column) {
            const int field = layout.columns[column].field;
            std::string expected = name.empty() ? "" : name + "f" + std::to_string(field);
            if (name.starts_with("S") && field == 30) {
                expected.clear();
            }
            EXPECT_EQ(zedi::toUtf8(grid[row][column]), expected)
                << layout.cellNamePrefix << " row " << row + 1 << " column " << column + 1
                << " on page " << page;
        }
    }
}

class StatementPaging : public testing::TestWithParam<PagingCase> {};

TEST_P(StatementPaging, EveryRecordPrintsOnceInFileOrder) {
    const PagingCase& c = GetParam();
    StatementJob job(readBytes(fixture(c.file)));
    const rk::RecordingSink sink = job.render();

    ASSERT_EQ(sink.pageCount(), static_cast<int>(c.pages.size()));
    EXPECT_EQ(job.report.countedPages(), sink.pageCount());
    for (int page = 1; page <= sink.pageCount(); ++page) {
        const GridTexts upper = gridOnPage(sink, page, layout::upperGrid());
        const GridTexts lower = gridOnPage(sink, page, layout::lowerGrid());
        EXPECT_EQ(rowNames(upper), c.pages[page - 1].upper) << "page " << page;
        EXPECT_EQ(rowNames(lower), c.pages[page - 1].lower) << "page " << page;
        expectCellsFromTheirRow(upper, layout::upperGrid(), page);
        expectCellsFromTheirRow(lower, layout::lowerGrid(), page);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, StatementPaging,
    testing::Values(
        PagingCase{"full_one_page.dat",
                   {{"U1 U2 U3 U4 U5 U6", "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L12"}}},
        PagingCase{"upper_overflow.dat", {{"U1 U2 U3 U4 U5 U6", "L1 L2 L3"}, {"U7", ""}}},
        PagingCase{"lower_three_pages.dat",
                   {{"", "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L12"},
                    {"", "L13 L14 L15 L16 L17 L18 L19 L20 L21 L22 L23 L24"},
                    {"", "L25"}}},
        PagingCase{"no_rows.dat", {{"", ""}}},
        // Records out of the usual order: each grid still takes all of its kind.
        PagingCase{"upper_after_lower.dat", {{"U1", "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L12"}}},
        PagingCase{"interleaved.dat", {{"U1 U2 U3 U4 U5 U6", "L1 L2 L3"}, {"U7", ""}}},
        // A short record prints its field 30 empty, also where the page before had a value.
        PagingCase{"short_field30.dat",
                   {{"", "L1 S2 L3 L4 L5 L6 L7 L8 L9 L10 L11 L12"}, {"", "S13"}}},
        // No customer record: the grids start at the first record line, never at the control
        // lines (whose 2nd characters here read as "2").
        PagingCase{"no_customer.dat", {{"U1 U2", "L1"}}}),
    [](const testing::TestParamInfo<PagingCase>& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

// The pages counted from the records before rendering are the pages the rendering prints,
// whichever grid runs longer and wherever a grid's last page ends.
struct CountCase {
    int upper;
    int lower;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.upper << " upper, " << c.lower << " lower";
}

std::string statementWith(const CountCase& c) {
    std::string bytes = "1\r\n0\r\n20260101\r\n20261130\r\n\"1\",\"\",\"\",\"name\"\r\n";
    // The two kinds interleaved, as a back office may write them.
    for (int i = 0; i < std::max(c.upper, c.lower); ++i) {
        if (i < c.lower) {
            bytes += "\"3\",\"L" + std::to_string(i + 1) + "\"\r\n";
        }
        if (i < c.upper) {
            bytes += "\"2\",\"U" + std::to_string(i + 1) + "\"\r\n";
        }
    }
    return bytes;
}

class StatementPageCount : public testing::TestWithParam<CountCase> {};

TEST_P(StatementPageCount, IsThePagesARenderingPrints) {
    StatementJob job(statementWith(GetParam()));
    const std::optional<int> counted = job.report.countedPages();
    ASSERT_TRUE(counted.has_value());
    EXPECT_EQ(*counted, job.render().pageCount());
}

INSTANTIATE_TEST_SUITE_P(Records, StatementPageCount,
                         testing::Values(CountCase{0, 0}, CountCase{6, 12}, CountCase{7, 0},
                                         CountCase{0, 13}, CountCase{61, 5}, CountCase{12, 145},
                                         CountCase{18, 36}, CountCase{600, 1}));

TEST(StatementPageCount, IsNotKnownBeforeTheDataLinesAreHandedOver) {
    zedi::WrapBoxes boxes;
    const zedi::TfrmZediRararJJJYDZD report(boxes);
    EXPECT_FALSE(report.countedPages().has_value());
}

}  // namespace
