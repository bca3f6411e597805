/*
 * Prints the statement: customer data, the period, and two grids whose records run over as many
 * pages as the longer grid needs. The constructor builds the bands and labels from the layout
 * tables; the grid cells are made separately and must exist before output, since a missing cell is
 * passed over silently. QuickRepBeforePrint sets the cursors back, then QuickRepNeedData fills one
 * page at a time and moves them on. QRBand2BeforePrint hides the mailing block after page 1.
 * countedPages works out the number of pages without touching the cursors.
 */
#include "reports/untZediRararJJJYDZD.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "driver/FieldSplitter.h"
#include "driver/FitTwoLines.h"
#include "reports/JJJYDZDLayout.h"
#include "reports/LabelPair.h"
#include "reports/MailingBlock.h"

namespace zedi {

namespace {

namespace layout = jjjydzd;

// The kinds of line that are read; a line of any other kind is passed over by the customer search
// and by both grids.
constexpr char16_t kCustomerRecord = u'1';
constexpr char16_t kUpperRecord = u'2';
constexpr char16_t kLowerRecord = u'3';

// The labels belong to the band and these are only their addresses; null marks a cell that is not
// there. The sizes are part of the type, so the loops need no separate counts.
template <std::size_t Rows, std::size_t Columns>
using CellGrid = std::array<std::array<rk::Label*, Columns>, Rows>;

// Keeps each label together with the row it came from, which restoreDesignedLabels needs later.
// The row's address is stored, not a copy, so the row must outlive the report.
void addDesigned(rk::Band& band, const rk::LabelSpec& layoutRow,
                 std::vector<std::pair<rk::Label*, const rk::LabelSpec*>>& designed) {
    designed.emplace_back(&band.addLabel(rk::makeLabel(layoutRow)), &layoutRow);
}

// Free the old cells before making new ones: a second run overwrites the addresses, and the first
// labels would stay on the band out of freeCells' reach. The grid needs at least Columns columns,
// as the index is not checked.
template <std::size_t Rows, std::size_t Columns>
void createCells(rk::Band& band, const layout::GridLayout& grid, CellGrid<Rows, Columns>& cells) {
    for (int row = 1; row <= static_cast<int>(Rows); ++row) {
        for (int column = 1; column <= static_cast<int>(Columns); ++column) {
            // Names and positions count from 1, the arrays from 0. Cell 3_2 of the upper grid is
            // cells[2][1], takes columns[1] with left 94, and stands at 204 + 25 * 3 = 279.
            const layout::GridColumn& layoutRow = grid.columns[column - 1];
            rk::Label cell;
            cell.name = layout::cellName(grid, row, column);
            cell.setTopPixels(grid.rowTopPx(row));
            cell.font = {layout::kDetailFontFamily, layout::kCellFontPoints, false};
            cell.setLeftPixels(layoutRow.leftPx);
            // A fixed width keeps right-aligned values of different lengths ending at the same
            // column edge.
            cell.autoSize = false;
            cell.alignment = layoutRow.alignment;
            cell.setWidthPixels(layoutRow.widthPx);
            // Height 0: exactly one line of the cell's font.
            cells[row - 1][column - 1] = &band.addLabel(std::move(cell));
        }
    }
}

// Going through references sets the array's own entries to null, so a second call finds nothing to
// remove and fillGrid skips the cells.
template <std::size_t Rows, std::size_t Columns>
void freeCells(rk::Band& band, CellGrid<Rows, Columns>& cells) {
    for (auto& row : cells) {
        for (rk::Label*& cell : row) {
            if (cell) {
                band.removeLabel(*cell);
                cell = nullptr;
            }
        }
    }
}

template <std::size_t Columns>
void clearRow(std::array<rk::Label*, Columns>& row) {
    for (rk::Label* cell : row) {
        if (cell) {
            cell->caption.clear();
        }
    }
}

// Where one grid takes its records from, and how it splits them.
struct GridSource {
    const DataLines& lines;
    // The last line that may be read, itself included.
    std::ptrdiff_t lastLine;
    // Kind, delimiter and quote share one type and are filled by position in QuickRepNeedData, so
    // the compiler would not notice two of them swapped.
    char16_t kind;
    char16_t delimiter;
    char16_t quote;

    bool holds(std::ptrdiff_t index) const { return recordKind(lines.line(index)) == kind; }
    // The first line at or after index that is one of this grid's records, or lastLine + 1.
    std::ptrdiff_t nextRecord(std::ptrdiff_t index) const {
        // The bound is tested first, so no line past lastLine is ever asked for.
        while (index <= lastLine && !holds(index)) {
            ++index;
        }
        return index;
    }
};

// Fills the grid's rows with the records from cursor on, in file order, and empties the rows
// left over. A row is emptied before it is filled, so a field its record lacks prints empty.
// The cursor ends on the next record not yet printed (lastLine + 1 when there is none), so
// every page goes on where the previous one stopped. Answers whether a record is left.
template <std::size_t Rows, std::size_t Columns>
bool fillGrid(const GridSource& source, const layout::GridLayout& grid,
              CellGrid<Rows, Columns>& cells, std::ptrdiff_t& cursor) {
    std::size_t row = 0;
    std::ptrdiff_t index = source.nextRecord(cursor);
    for (; row < Rows && index <= source.lastLine; index = source.nextRecord(index + 1)) {
        auto& cellRow = cells[row++];
        clearRow(cellRow);
        // Grid rows are split with the quotes kept: no column shows field 1.
        splitFields(source.lines.line(index), source.delimiter, source.quote, false,
                    [&](int number, const Text& value) {
                        // Columns are matched by field number, not by order: in the upper grid
                        // field 5 goes to column 6 and field 6 to column 3. The loop runs on after
                        // a match, so two columns could show the same field.
                        for (std::size_t column = 0; column < Columns; ++column) {
                            if (grid.columns[column].field == number && cellRow[column]) {
                                cellRow[column]->caption = value;
                            }
                        }
                    });
    }
    for (; row < Rows; ++row) {
        clearRow(cells[row]);
    }
    cursor = index;
    return index <= source.lastLine;
}

}  // namespace

TfrmZediRararJJJYDZD::TfrmZediRararJJJYDZD(WrapBoxes& wrapBoxes) : wrapBoxes_(wrapBoxes) {
    title = layout::kTitle;
    page.paperWidthMm = rk::kA4WidthMm;
    page.paperHeightMm = rk::kA4HeightMm;
    page.topMarginMm = layout::kTopMarginMm;
    page.bottomMarginMm = layout::kBottomMarginMm;
    page.leftMarginMm = layout::kLeftMarginMm;
    page.rightMarginMm = layout::kRightMarginMm;
    font = {layout::kReportFontFamily, layout::kReportFontPoints, false};

    band2_ = &addBand("QRBand2", rk::BandKind::PageHeader);
    // The layout is in pixels of 96 per inch, the band in tenths of a millimetre: 749 * 254 / 96
    // is about 1982, the 198 mm that A4's 210 leave between margins of 7 and 5.
    band2_->width = rk::pixelsToTenthsMm(layout::kBandWidthPx);
    band2_->height = rk::pixelsToTenthsMm(layout::kPageHeaderHeightPx);
    band2_->font = font;

    band1_ = &addBand("QRBand1", rk::BandKind::Detail);
    band1_->width = rk::pixelsToTenthsMm(layout::kBandWidthPx);
    band1_->height = rk::pixelsToTenthsMm(layout::kDetailHeightPx);
    band1_->font = {layout::kDetailFontFamily, layout::kDetailFontPoints, false};
    // One QuickRepNeedData call fills a whole page, so two printings of this band must not share
    // one; countedPages reckons with that.
    band1_->forceNewPage = true;

    for (const rk::LabelSpec& layoutRow : layout::pageHeaderLabels()) {
        addDesigned(*band2_, layoutRow, designed_);
    }
    for (const rk::LabelSpec& layoutRow : layout::detailLabels()) {
        addDesigned(*band1_, layoutRow, designed_);
    }
    // Compares the text of the names. A name missing from the layout fails here, while the form is
    // being made, rather than as a null label during printing.
    auto designed = [this](std::string_view name) {
        for (const auto& [label, layoutRow] : designed_) {
            if (name == layoutRow->name) {
                return label;
            }
        }
        throw std::logic_error("the statement layout has no label " + std::string(name));
    };
    qrlblPostCode_ = designed("qrlblPostCode");
    qrlblAddress_ = designed("qrlblAddress");
    qrlblAddressEx_ = designed("qrlblAddressEx");
    qrlblReceiver_ = designed("qrlblReceiver");
    qrlblReceiverEx_ = designed("qrlblReceiverEx");
    QRSysData1_ = designed("QRSysData1");
    qrlblCustName_ = designed("qrlblCustName");
    qrlblCustNameEx_ = designed("qrlblCustNameEx");
    qrlblEndDate_ = designed("qrlblEndDate");
    qrlblBeginEndDate_ = designed("qrlblBeginEndDate");
    for (const FieldLabel& copy : layout::plainFields()) {
        plainCopies_.emplace_back(copy.field, designed(copy.label));
    }
}

void TfrmZediRararJJJYDZD::CreateUpperCells() {
    createCells(*band1_, layout::upperGrid(), FUpperCells);
}

void TfrmZediRararJJJYDZD::CreateLowerCells() {
    createCells(*band1_, layout::lowerGrid(), FLowerCells);
}

void TfrmZediRararJJJYDZD::FreeUpperCells() {
    freeCells(*band1_, FUpperCells);
}

void TfrmZediRararJJJYDZD::FreeLowerCells() {
    freeCells(*band1_, FLowerCells);
}

// Cuts by position without checking for digits: 12345678 becomes 1234-56-78, 123456 becomes
// 1234-56- and an empty text becomes two hyphens. Characters after the eighth are dropped.
Text TfrmZediRararJJJYDZD::FormatPeriodDate(TextView text) {
    auto part = [&](std::size_t from, std::size_t count) {
        // substr throws when it starts beyond the end, so a short text gets an empty part instead.
        return from < text.size() ? text.substr(from, count) : TextView{};
    };
    Text formatted(part(0, 4));
    formatted += u'-';
    formatted += part(4, 2);
    formatted += u'-';
    formatted += part(6, 2);
    return formatted;
}

// Puts all reading state back to the start, so that a second rendering of the same form prints
// every record again.
void TfrmZediRararJJJYDZD::QuickRepBeforePrint(bool& printReport) {
    FHeaderLine = -1;
    FHeaderSearched = false;
    // Each grid has its own cursor and takes every record of its kind once, wherever it
    // stands after the control lines.
    FUpperCursor = FFirstLine;
    FLowerCursor = FFirstLine;
    // True before anything is read, so a statement without grid records still gets its one page.
    FMorePages = true;
    printReport = true;
}

// Assigns into the existing labels, so the pointers held elsewhere stay valid. Grid cells are not
// in the list and are left to fillGrid.
void TfrmZediRararJJJYDZD::restoreDesignedLabels() {
    for (auto& [label, layoutRow] : designed_) {
        *label = rk::makeLabel(*layoutRow);
    }
}

void TfrmZediRararJJJYDZD::applyCustomerRecord(TextView line) {
    // MailingBlock takes the receiver's present tops, 182 and 202, as the designed ones, so it
    // must be made after the labels are restored. Made while they were raised to 162 and 182, it
    // would put the receiver over the second address line.
    MailingBlock mailing(
        {*qrlblReceiver_, *qrlblReceiverEx_, *qrlblAddress_, *qrlblAddressEx_, *qrlblPostCode_},
        wrapBoxes_.mmoContact);
    splitFields(line, FDelimiter, FQuoteChar, true, [&](int number, const Text& value) {
        // Fields 4 to 6 end here, so a plain field with one of these numbers would never be
        // copied.
        if (mailing.apply(number, value)) {
            return;
        }
        if (number == 7) {
            applyToPair(FitTwoLines(wrapBoxes_.mmoCustName, std::nullopt, value), *qrlblCustName_,
                        *qrlblCustNameEx_);
        }
        for (const auto& [field, label] : plainCopies_) {
            if (field == number) {
                label->caption = value;
            }
        }
    });
}

// The answer for this page was settled by the previous call, or by QuickRepBeforePrint for the
// first. Labels are restored before any value is written, because restoring would wipe it out.
void TfrmZediRararJJJYDZD::QuickRepNeedData(bool& moreData) {
    moreData = FMorePages;
    if (!moreData) {
        return;
    }
    // Every page starts from the designed labels: what an earlier page (or an earlier
    // rendering, as when printing from the preview) blanked or moved is whole again.
    restoreDesignedLabels();

    const Text endDate = FormatPeriodDate(FEndDate);
    qrlblEndDate_->caption = endDate;
    qrlblBeginEndDate_->caption = FormatPeriodDate(FBeginDate) + u" 至 " + endDate;

    const DataLines& lines = *FLines;
    // A flag of its own, because -1 in FHeaderLine also means that the search found nothing;
    // without it such a file would be searched again for every page.
    if (!FHeaderSearched) {
        FHeaderSearched = true;
        for (std::ptrdiff_t index = FFirstLine; index <= FLastLine; ++index) {
            if (recordKind(lines.line(index)) == kCustomerRecord) {
                FHeaderLine = index;
                break;
            }
        }
    }
    // Without a customer record the customer labels keep their initial captions.
    if (FHeaderLine >= 0) {
        // Repeated for every page, since restoring has just brought the initial captions back.
        applyCustomerRecord(lines.line(FHeaderLine));
    }

    // Both grids are filled before the answers are joined: called inside the || below, the lower
    // fillGrid would be skipped whenever upper records were left.
    const bool upperLeft = fillGrid({lines, FLastLine, kUpperRecord, FDelimiter, FQuoteChar},
                                    layout::upperGrid(), FUpperCells, FUpperCursor);
    const bool lowerLeft = fillGrid({lines, FLastLine, kLowerRecord, FDelimiter, FQuoteChar},
                                    layout::lowerGrid(), FLowerCells, FLowerCursor);
    FMorePages = upperLeft || lowerLeft;
}

// Counts the records by the same line range and kinds that fillGrid uses, so the two must change
// together. Without data there is no count.
std::optional<int> TfrmZediRararJJJYDZD::countedPages() const {
    if (!FLines) {
        return std::nullopt;
    }
    std::ptrdiff_t upper = 0;
    std::ptrdiff_t lower = 0;
    for (std::ptrdiff_t index = FFirstLine; index <= FLastLine; ++index) {
        const char16_t kind = recordKind(FLines->line(index));
        upper += kind == kUpperRecord ? 1 : 0;
        lower += kind == kLowerRecord ? 1 : 0;
    }
    const auto pagesFor = [](std::ptrdiff_t records, int rows) {
        // Rounds up: 14 upper records give (14 + 5) / 6 = 3 pages and 20 lower ones (20 + 11) / 12
        // = 2, so the statement has 3. No records give 0, which the 1 below raises to one page.
        return (records + rows - 1) / rows;
    };
    return static_cast<int>(
        std::max<std::ptrdiff_t>({1, pagesFor(upper, kUpperRows), pagesFor(lower, kLowerRows)}));
}

void TfrmZediRararJJJYDZD::QRBand2BeforePrint(const rk::PageInfo& page, bool& printBand) {
    // The band prints even with its labels hidden, so its height stays taken above the detail
    // band.
    printBand = true;
    if (page.pageNumber == 1) {
        return;  // the mailing block prints on the first page of every rendering
    }
    for (rk::Label* label : {qrlblPostCode_, qrlblAddress_, qrlblAddressEx_, qrlblReceiver_,
                             qrlblReceiverEx_, QRSysData1_}) {
        // A hidden label stays so until restoreDesignedLabels rebuilds it.
        label->hide();
    }
}

void TfrmZediRararJJJYDZD::bandBeforePrint(rk::Band& band, const rk::PageInfo& page,
                                           bool& printBand) {
    // Bands are told apart by address; for the detail band printBand keeps the value it came with.
    if (&band == band2_) {
        QRBand2BeforePrint(page, printBand);
    }
}

}  // namespace zedi
