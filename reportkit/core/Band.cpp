#include "reportkit/core/Band.h"

#include <algorithm>

namespace rk {

Label& Band::addLabel(Label label) {
    labels_.push_back(std::make_unique<Label>(std::move(label)));
    return *labels_.back();
}

void Band::removeLabel(const Label& label) {
    std::erase_if(labels_,
                  [&](const std::unique_ptr<Label>& held) { return held.get() == &label; });
}

Label* Band::findLabel(const std::string& name) {
    auto found =
        std::find_if(labels_.begin(), labels_.end(),
                     [&](const std::unique_ptr<Label>& held) { return held->name == name; });
    return found == labels_.end() ? nullptr : found->get();
}

}  // namespace rk
