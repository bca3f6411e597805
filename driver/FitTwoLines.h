#pragma once
// Breaks a long value into at most two display lines for a label pair.
#include <optional>

#include "driver/Text.h"
#include "driver/WrapBox.h"

namespace zedi {

struct TwoLines {
    int lineCount = 1;  // display lines of the value, at least 1 (lines past the second dropped)
    Text line1;
    Text line2;  // empty when lineCount is 1
};

// Sets the box's width first when one is given.
TwoLines FitTwoLines(WrapBox& box, std::optional<int> width, TextView value);

}  // namespace zedi
