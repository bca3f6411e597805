#pragma once
// Finished pages kept in the order they were drawn, to be painted afterwards on any sink: a
// document is laid out once, then written by whichever writer can take it.
#include <functional>
#include <variant>
#include <vector>

#include "reportkit/core/PageSink.h"

namespace rk {

class PageRecording : public PageSink {
public:
    // cancelled, when given, is asked between bands with the number of the page then being laid
    // out (the pages kept so far plus one).
    explicit PageRecording(std::function<bool(int page)> cancelled = {});

    void beginPage(int pageNumber) override;
    void drawText(const TextItem& item) override;
    void drawLine(const LineItem& line) override;
    void endPage() override;
    bool cancelled() const override;

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // Hands every kept page to sink, as the renderer handed them over.
    void replay(PageSink& sink) const;

private:
    struct Page {
        int number = 0;
        std::vector<std::variant<TextItem, LineItem>> items;
    };
    std::function<bool(int page)> cancelled_;
    std::vector<Page> pages_;
};

}  // namespace rk
