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

}  // namespace rk
