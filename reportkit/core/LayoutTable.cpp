#include "reportkit/core/LayoutTable.h"

namespace rk {

Label makeLabel(const LabelSpec& row) {
    Label label;
    label.name = row.name ? row.name : "";
    label.setLeftPixels(row.leftPx);
    label.setTopPixels(row.topPx);
    label.setWidthPixels(row.widthPx);
    label.setHeightPixels(row.heightPx);
    label.font.family = row.fontFamily ? row.fontFamily : u"";
    label.font.pointSize = row.pointSize;
    label.font.bold = row.bold;
    label.autoSize = row.autoSize;
    label.alignment = row.alignment;
    label.isPageNumber = row.isPageNumber;
    if (row.caption) {
        label.caption = row.caption;
    } else if (row.isPageNumber) {
        // A page-number field reads as its placeholder until it has printed.
        label.caption = kPageNumberPlaceholder;
    }
    return label;
}

}  // namespace rk
