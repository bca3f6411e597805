#pragma once
// The statement ("开放式基金 对账单"): a mailing block on page 1, the customer's name, account and
// period on every page, and two grids of transaction rows, as many pages as the rows need.
#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "driver/DataLines.h"
#include "driver/Text.h"
#include "driver/WrapBox.h"
#include "reportkit/core/LayoutTable.h"
#include "reportkit/core/Report.h"

namespace zedi {

class TfrmZediRararJJJYDZD : public rk::Report {
public:
    static constexpr int kUpperRows = 6;
    static constexpr int kUpperColumns = 6;
    static constexpr int kLowerRows = 12;
    static constexpr int kLowerColumns = 8;

    explicit TfrmZediRararJJJYDZD(WrapBoxes& wrapBoxes);

    // Handed over by the driver before output.
    char16_t FDelimiter = u',';
    char16_t FQuoteChar = u'"';
    Text FBeginDate;  // control line 2, as read
    Text FEndDate;    // control line 3, as read
    const DataLines* FLines = nullptr;
    std::ptrdiff_t FFirstLine = 4;
    std::ptrdiff_t FLastLine = -1;

    // The grid cells live on the detail band between these calls (the driver makes them
    // around output).
    void CreateUpperCells();
    void CreateLowerCells();
    void FreeUpperCells();
    void FreeLowerCells();

    static Text FormatPeriodDate(TextView text);

    void QuickRepBeforePrint(bool& printReport);
    void QuickRepNeedData(bool& moreData);
    void QRBand2BeforePrint(const rk::PageInfo& page, bool& printBand);

    void beforePrint(bool& printReport) override { QuickRepBeforePrint(printReport); }
    bool hasNeedData() const override { return true; }
    void needData(bool& moreData) override { QuickRepNeedData(moreData); }
    void bandBeforePrint(rk::Band& band, const rk::PageInfo& page, bool& printBand) override;
    // One page, and as many more as the longer grid's records need: each grid shows its own
    // kind of record, its rows' worth a page. None before the data lines are handed over.
    std::optional<int> countedPages() const override;

    // The cells, [row][column] from 0; null while not created.
    std::array<std::array<rk::Label*, kUpperColumns>, kUpperRows> FUpperCells{};
    std::array<std::array<rk::Label*, kLowerColumns>, kLowerRows> FLowerCells{};

private:
    void restoreDesignedLabels();
    void applyCustomerRecord(TextView line);

    WrapBoxes& wrapBoxes_;
    // Paging state, reset by QuickRepBeforePrint.
    bool FMorePages = false;  // whether another page follows; answered by need-data
    std::ptrdiff_t FHeaderLine = -1;
    std::ptrdiff_t FUpperCursor = -1;  // next line the upper grid looks at; only moves on
    std::ptrdiff_t FLowerCursor = -1;  // next line the lower grid looks at; only moves on
    bool FHeaderSearched = false;      // the customer record is looked for once per rendering

    rk::Band* band1_ = nullptr;
    rk::Band* band2_ = nullptr;
    // Every designed label with the row it was made from, to put it back before each page.
    std::vector<std::pair<rk::Label*, const rk::LabelSpec*>> designed_;
    rk::Label* qrlblPostCode_ = nullptr;
    rk::Label* qrlblAddress_ = nullptr;
    rk::Label* qrlblAddressEx_ = nullptr;
    rk::Label* qrlblReceiver_ = nullptr;
    rk::Label* qrlblReceiverEx_ = nullptr;
    rk::Label* QRSysData1_ = nullptr;
    rk::Label* qrlblCustName_ = nullptr;
    rk::Label* qrlblCustNameEx_ = nullptr;
    rk::Label* qrlblEndDate_ = nullptr;
    rk::Label* qrlblBeginEndDate_ = nullptr;
    // The fields copied as they stand, with the label each goes to.
    std::vector<std::pair<int, rk::Label*>> plainCopies_;
};

}  // namespace zedi
