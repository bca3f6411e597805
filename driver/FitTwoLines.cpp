#include "driver/FitTwoLines.h"

namespace zedi {

TwoLines FitTwoLines(WrapBox& box, std::optional<int> width, TextView value) {
    if (width) {
        box.setWidth(*width);
    }
    std::vector<Text> lines = box.displayLines(value);
    TwoLines result;
    result.lineCount = static_cast<int>(lines.size());
    result.line1 = std::move(lines[0]);
    if (lines.size() > 1) {
        result.line2 = std::move(lines[1]);
    }
    return result;
}

}  // namespace zedi
