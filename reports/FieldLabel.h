#pragma once
// A record field copied as it stands into the caption of a label, named as in the layout.

namespace zedi {

struct FieldLabel {
    int field;          // field number in the customer record, from 1
    const char* label;  // the label's name
};

}  // namespace zedi
