/*
 * Holds the statement's form as constant tables and hands them out as read-only spans and
 * references. The report builds its bands from the label tables, then its grid cells from the
 * column tables and the row geometry. Record fields reach a cell through the field number in its
 * column and a plain label through plainFields. Labels are tied together by name alone, so a
 * renamed label has to change in every table that lists it.
 */
#include "reports/JJJYDZDLayout.h"

#include <array>

namespace zedi::jjjydzd {

namespace {

using rk::Alignment;
using rk::LabelSpec;

constexpr char16_t kSong[] = u"宋体";

// name, left, top, width, height, face, points, bold, auto-size, alignment, initial caption
constexpr std::array kPageHeaderLabels{
    LabelSpec{"qrlblPostCode", 74, 112, 294, 25, kSong, 18, true, false, Alignment::Left,
              u"邮政编码"},
    LabelSpec{"qrlblAddress", 74, 142, 53, 14, kSong, 10, false, true, Alignment::Left,
              u"通讯地址"},
    LabelSpec{"qrlblAddressEx", 74, 162, 53, 14, kSong, 10, false, true, Alignment::Left,
              u"通讯地址"},
    LabelSpec{"qrlblReceiver", 74, 182, 287, 14, kSong, 10, false, true, Alignment::Left,
              u"广东省深圳市福田区深南大道一号金融中心大厦"},
    LabelSpec{"qrlblReceiverEx", 74, 202, 138, 14, kSong, 10, false, true, Alignment::Left,
              u"收件人：王小明 先生"},
    // The page-number field: width 0, so it never shows.
    LabelSpec{"QRSysData1", 183, 120, 0, 13, kReportFontFamily, kReportFontPoints, false, false,
              Alignment::Left, nullptr, true},
};

constexpr std::array kDetailLabels{
    LabelSpec{"qrlblCustName", 496, 92, 57, 14, kSong, 10, true, true, Alignment::Left,
              u"客户名称"},
    LabelSpec{"qrlblCustNameEx", 496, 107, 57, 14, kSong, 10, true, true, Alignment::Left,
              u"客户名称"},
    LabelSpec{"qrlblFundAcco", 496, 124, 187, 14, kSong, 10, false, false, Alignment::Left,
              u"基金账号"},
    LabelSpec{"qrlblEndDate", 536, 173, 49, 13, kSong, 9, false, true, Alignment::Left,
              u"截止日期"},
    LabelSpec{"qrlblBeginEndDate", 578, 418, 97, 13, kSong, 9, false, true, Alignment::Left,
              u"交易确认起止日期"},
};

// left, width, alignment, record field
constexpr std::array kUpperColumns{
    GridColumn{17, 60, Alignment::Center, 2},   GridColumn{94, 130, Alignment::Center, 3},
    GridColumn{224, 110, Alignment::Right, 6},  GridColumn{334, 90, Alignment::Right, 10},
    GridColumn{473, 130, Alignment::Right, 12}, GridColumn{634, 120, Alignment::Center, 5},
};

// Each column starts where the one before it ends: 10 + 50 = 60, 60 + 127 = 187, and so on to 640
// + 80 = 720. Widening one means moving those to its right. The fields are not in ascending order:
// column 2 shows field 11, column 3 field 9.
constexpr std::array kLowerColumns{
    GridColumn{10, 50, Alignment::Center, 2},   GridColumn{60, 127, Alignment::Center, 11},
    GridColumn{187, 90, Alignment::Center, 9},  GridColumn{277, 43, Alignment::Right, 16},
    GridColumn{320, 130, Alignment::Right, 13}, GridColumn{450, 120, Alignment::Right, 14},
    GridColumn{570, 70, Alignment::Right, 30},  GridColumn{640, 80, Alignment::Center, 17},
};

// Row 1 stands one pitch below the base, at 204 + 25 = 229, and row 6 at 204 + 150 = 354, above
// the period label at 418.
constexpr GridLayout kUpperGrid{"qrlblUpper", 6, 204, 25, kUpperColumns, u"上栏"};
// Row 12 stands at 450 + 300 = 750, inside the band's 832 pixels. The report's cell arrays carry
// the row and column counts in their types, so a changed count must change there too.
constexpr GridLayout kLowerGrid{"qrlblLower", 12, 450, 25, kLowerColumns, u"下栏"};

constexpr std::array kFieldCaptions{
    FieldCaption{"qrlblPostCode", u"邮寄邮编"},
    FieldCaption{"qrlblAddress", u"邮寄地址1"},
    FieldCaption{"qrlblAddressEx", u"邮寄地址2"},
    FieldCaption{"qrlblReceiver", u"收件人1"},
    FieldCaption{"qrlblReceiverEx", u"收件人2"},
    FieldCaption{"qrlblCustName", u"客户名称1"},
    FieldCaption{"qrlblCustNameEx", u"客户名称2"},
    FieldCaption{"qrlblFundAcco", u"基金账号"},
    FieldCaption{"qrlblEndDate", u"截止日期"},
    FieldCaption{"qrlblBeginEndDate", u"交易确认起止日期"},
};

}  // namespace

std::span<const FieldCaption> fieldCaptions() {
    return kFieldCaptions;
}

// The report keeps the address of every row to rebuild its labels from, so the table has to live
// as long as the program.
std::span<const rk::LabelSpec> pageHeaderLabels() {
    return kPageHeaderLabels;
}

std::span<const rk::LabelSpec> detailLabels() {
    return kDetailLabels;
}

std::span<const FieldLabel> plainFields() {
    // Static because the returned span points into the array; an automatic one would be gone on
    // return.
    static constexpr std::array<FieldLabel, 1> kPlainFields{{{42, "qrlblFundAcco"}}};
    return kPlainFields;
}

const GridLayout& upperGrid() {
    return kUpperGrid;
}

const GridLayout& lowerGrid() {
    return kLowerGrid;
}

std::string cellName(const GridLayout& grid, int row, int column) {
    return grid.cellNamePrefix + std::to_string(row) + "_" + std::to_string(column);
}

}  // namespace zedi::jjjydzd
