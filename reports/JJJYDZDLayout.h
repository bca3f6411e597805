#pragma once
// The statement's designed layout as data: page, bands, the labels of the page header and of
// the detail band, and the geometry of the two grids whose cells are made at run time.
#include <span>
#include <string>

#include "reportkit/core/LayoutTable.h"
#include "reports/FieldCaption.h"
#include "reports/FieldLabel.h"

namespace zedi::jjjydzd {

inline constexpr char16_t kTitle[] = u"开放式基金 对账单";

// Report font: "宋体", 9 pt (12 pixels).
inline constexpr char16_t kReportFontFamily[] = u"宋体";
inline constexpr double kReportFontPoints = 9.0;

// A4 portrait, margins in millimetres.
inline constexpr double kTopMarginMm = 10;
inline constexpr double kBottomMarginMm = 10;
inline constexpr double kLeftMarginMm = 7;
inline constexpr double kRightMarginMm = 5;

// Bands in report pixels.
inline constexpr int kBandWidthPx = 749;
inline constexpr int kPageHeaderHeightPx = 216;
inline constexpr int kDetailHeightPx = 832;
inline constexpr char16_t kDetailFontFamily[] = u"新宋体";
inline constexpr double kDetailFontPoints = 7.5;  // 10 pixels

// The page header (QRBand2): mailing block and the first-page marker.
std::span<const rk::LabelSpec> pageHeaderLabels();
// The detail band (QRBand1): customer name, fund account, period.
std::span<const rk::LabelSpec> detailLabels();

// The customer record's fields that print as they stand, beside the mailing block and the
// customer name that are fitted.
std::span<const FieldLabel> plainFields();

// Every value label of both bands by the words the paper form prints beside its box (the
// calibration sheet's names). The page-number field never shows and has none.
std::span<const FieldCaption> fieldCaptions();

// One column of a grid: where its cells stand and which record field they show.
struct GridColumn {
    int leftPx;
    int widthPx;
    rk::Alignment alignment;
    int field;
};

struct GridLayout {
    const char* cellNamePrefix;
    int rows;
    int topBasePx;  // row r (from 1) has top topBasePx + rowPitchPx * r
    int rowPitchPx;
    std::span<const GridColumn> columns;
    // The grid's name on the paper form; a column is named by it and its number (上栏1).
    const char16_t* caption;

    int rowTopPx(int row) const { return topBasePx + rowPitchPx * row; }
};

// Every cell: the detail band's face at 8 pt, one line high, fixed size, caption empty.
inline constexpr double kCellFontPoints = 8.0;

// 6 x 6, filled from kind-"2" records.
const GridLayout& upperGrid();
// 12 x 8, filled from kind-"3" records.
const GridLayout& lowerGrid();

// The name a cell carries on its band, row and column from 1 (e.g. "qrlblUpper3_2").
std::string cellName(const GridLayout& grid, int row, int column);

}  // namespace zedi::jjjydzd
