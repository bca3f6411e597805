#pragma once
// A statement set up as the print job hands it over: data lines, job values, cells made.
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/DataLines.h"
#include "driver/WrapBox.h"
#include "reportkit/core/FixedPitchMeasurer.h"
#include "reportkit/core/RecordingSink.h"
#include "reportkit/core/Renderer.h"
#include "reportkit/core/Units.h"
#include "reports/JJJYDZDLayout.h"
#include "reports/untZediRararJJJYDZD.h"
#include "tests/support/RecordedItems.h"

namespace statement_test {

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline std::string fixture(const std::string& name) {
    return std::string(TEST_DATA_DIR) + "/statement/" + name;
}

inline std::string sampleFile() {
    return std::string(EXAMPLES_DIR) + "/statement.dat";
}

struct StatementJob {
    zedi::DataLines lines;
    zedi::WrapBoxes boxes;
    zedi::TfrmZediRararJJJYDZD report{boxes};

    explicit StatementJob(const std::string& bytes) : lines(zedi::DataLines::fromBytes(bytes)) {
        report.FBeginDate = lines.line(2);
        report.FEndDate = lines.line(3);
        report.FLines = &lines;
        report.FFirstLine = 4;
        report.FLastLine = static_cast<std::ptrdiff_t>(lines.count()) - 1;
        report.CreateUpperCells();
        report.CreateLowerCells();
    }
    ~StatementJob() {
        report.FreeUpperCells();
        report.FreeLowerCells();
    }

    rk::RecordingSink render() {
        rk::RecordingSink sink;
        rk::Renderer::render(report, sink, rk::FixedPitchMeasurer{});
        return sink;
    }
};

// Millimetres from the paper edge of a position given in report pixels.
inline double leftMm(double px) {
    return 7.0 + rk::tenthsMmToMm(rk::pixelsToTenthsMm(px));
}
inline double topMm(double px) {
    return 10.0 + rk::tenthsMmToMm(rk::pixelsToTenthsMm(px));
}
inline constexpr int kDetailOffsetPx = zedi::jjjydzd::kPageHeaderHeightPx;

// What one page shows in a grid: [row][column] from 0, empty where nothing printed.
using GridTexts = std::vector<std::vector<std::u16string>>;

inline GridTexts gridOnPage(const rk::RecordingSink& sink, int page,
                            const zedi::jjjydzd::GridLayout& grid) {
    GridTexts texts(grid.rows, std::vector<std::u16string>(grid.columns.size()));
    std::map<std::string, std::pair<int, int>> cells;
    for (int row = 1; row <= grid.rows; ++row) {
        for (int column = 1; column <= static_cast<int>(grid.columns.size()); ++column) {
            cells[zedi::jjjydzd::cellName(grid, row, column)] = {row - 1, column - 1};
        }
    }
    for (const rk::TextItem& item : rktest::itemsOnPage(sink, page)) {
        if (auto found = cells.find(item.labelName); found != cells.end()) {
            texts[found->second.first][found->second.second] += item.text;
        }
    }
    return texts;
}

}  // namespace statement_test
