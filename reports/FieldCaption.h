#pragma once
// What the pre-printed form says beside a value's box, named by the label that prints there.

namespace zedi {

struct FieldCaption {
    const char* label;        // the label's name
    const char16_t* caption;  // the words on the paper form
};

}  // namespace zedi
