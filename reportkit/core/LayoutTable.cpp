#include "reportkit/core/LayoutTable.h"

namespace rk {

Label makeLabel(const LabelSpec& spec) {
    Label label;
    label.name = spec.name ? spec.name : "";
    label.setLeftPixels(spec.leftPx);
    label.setTopPixels(spec.topPx);
    label.setWidthPixels(spec.widthPx);
    label.setHeightPixels(spec.heightPx);
    label.font.family = spec.fontFamily ? spec.fontFamily : u"";
    label.font.pointSize = spec.pointSize;
    label.font.bold = spec.bold;
    label.autoSize = spec.autoSize;
    label.alignment = spec.alignment;
    label.isPageNumber = spec.isPageNumber;
    if (spec.caption) {
        label.caption = spec.caption;
    } else if (spec.isPageNumber) {
        // A page-number field reads as its placeholder until it has printed.
        label.caption = kPageNumberPlaceholder;
    }
    return label;
}

}  // namespace rk
