#pragma once
// The account certificate ("开放式基金  基金账户凭证"): one page, the customer record's values
// at fixed positions on the pre-printed form.
#include <cstddef>
#include <optional>

#include "driver/DataLines.h"
#include "driver/Text.h"
#include "driver/WrapBox.h"
#include "reportkit/core/Report.h"

namespace zedi {

class TfrmZediRararJJZHQRS : public rk::Report {
public:
    // The wrap boxes belong to the driver form and outlive the report.
    explicit TfrmZediRararJJZHQRS(WrapBoxes& wrapBoxes);

    // Handed over by the driver before output.
    char16_t FDelimiter = u',';
    char16_t FQuoteChar = u'"';
    const DataLines* FLines = nullptr;
    std::ptrdiff_t FFirstLine = 4;
    std::ptrdiff_t FLastLine = -1;

    rk::Band& QRBand1();

    // Fills the labels from every customer record, in file order.
    void QuickRepBeforePrint(bool& printReport);
    void beforePrint(bool& printReport) override { QuickRepBeforePrint(printReport); }
    // The certificate is one page, whatever its records.
    std::optional<int> countedPages() const override { return 1; }

private:
    WrapBoxes& wrapBoxes_;
};

}  // namespace zedi
