#include "reportkit/core/RecordingSink.h"

namespace rk {

void RecordingSink::beginPage(int /*pageNumber*/) {
    ++pages_;
}

void RecordingSink::drawText(const TextItem& item) {
    items_.push_back(item);
}

void RecordingSink::drawLine(const LineItem& line) {
    lines_.push_back(line);
}

void RecordingSink::endPage() {
    ++endedPages_;
}

std::vector<TextItem> RecordingSink::itemsOnPage(int page) const {
    std::vector<TextItem> found;
    for (const TextItem& item : items_) {
        if (item.page == page) {
            found.push_back(item);
        }
    }
    return found;
}

std::vector<TextItem> RecordingSink::itemsOf(const std::string& labelName) const {
    std::vector<TextItem> found;
    for (const TextItem& item : items_) {
        if (item.labelName == labelName) {
            found.push_back(item);
        }
    }
    return found;
}

}  // namespace rk
