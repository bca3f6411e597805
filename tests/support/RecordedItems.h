#pragma once
// The recorded text items of one page or one label, for tests that read where a value printed.
#include <string>
#include <vector>

#include "reportkit/core/RecordingSink.h"

namespace rktest {

inline std::vector<rk::TextItem> itemsOnPage(const rk::RecordingSink& sink, int page) {
    std::vector<rk::TextItem> found;
    for (const rk::TextItem& item : sink.items()) {
        if (item.page == page) {
            found.push_back(item);
        }
    }
    return found;
}

// In print order.
inline std::vector<rk::TextItem> itemsOf(const rk::RecordingSink& sink,
                                         const std::string& labelName) {
    std::vector<rk::TextItem> found;
    for (const rk::TextItem& item : sink.items()) {
        if (item.labelName == labelName) {
            found.push_back(item);
        }
    }
    return found;
}

}  // namespace rktest
