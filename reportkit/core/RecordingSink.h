#pragma once
// A page sink that keeps every text item, for tests and checks without pixels.
#include <vector>

#include "reportkit/core/PageSink.h"

namespace rk {

class RecordingSink : public PageSink {
public:
    void beginPage(int pageNumber) override;
    void drawText(const TextItem& item) override;
    void drawLine(const LineItem& line) override;
    void endPage() override;

    int pageCount() const { return pages_; }
    // Pages closed again; equals pageCount() after every rendering.
    int endedPageCount() const { return endedPages_; }
    const std::vector<TextItem>& items() const { return items_; }
    const std::vector<LineItem>& lines() const { return lines_; }

private:
    int pages_ = 0;
    int endedPages_ = 0;
    std::vector<TextItem> items_;
    std::vector<LineItem> lines_;
};

}  // namespace rk
