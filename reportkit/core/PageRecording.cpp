#include "reportkit/core/PageRecording.h"

namespace rk {

PageRecording::PageRecording(std::function<bool(int page)> cancelled)
    : cancelled_(std::move(cancelled)) {}

void PageRecording::beginPage(int pageNumber) {
    pages_.push_back({pageNumber, {}});
}

void PageRecording::drawText(const TextItem& item) {
    pages_.back().items.emplace_back(item);
}

void PageRecording::drawLine(const LineItem& line) {
    pages_.back().items.emplace_back(line);
}

void PageRecording::endPage() {}

bool PageRecording::cancelled() const {
    return cancelled_ && cancelled_(pageCount() + 1);
}

void PageRecording::replay(PageSink& sink) const {
    for (const Page& page : pages_) {
        sink.beginPage(page.number);
        for (const auto& item : page.items) {
            if (const auto* text = std::get_if<TextItem>(&item)) {
                sink.drawText(*text);
            } else {
                sink.drawLine(std::get<LineItem>(item));
            }
        }
        sink.endPage();
    }
}

}  // namespace rk
