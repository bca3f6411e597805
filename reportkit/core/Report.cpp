#include "reportkit/core/Report.h"

#include <algorithm>

namespace rk {

Band& Report::addBand(std::string name, BandKind kind) {
    bands_.push_back(std::make_unique<Band>(std::move(name), kind));
    return *bands_.back();
}

Band* Report::findBand(const std::string& name) {
    auto found = std::find_if(bands_.begin(), bands_.end(), [&](const std::unique_ptr<Band>& held) {
        return held->name() == name;
    });
    return found == bands_.end() ? nullptr : found->get();
}

}  // namespace rk
