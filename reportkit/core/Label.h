#pragma once
// A report text item placed on a band.
#include <string>

#include "reportkit/core/Units.h"

namespace rk {

struct FontSpec {
    // As the form asks for it ("宋体", "新宋体", ...); substituted when printed. Empty: the
    // band's face, else the report's.
    std::u16string family;
    double pointSize = 9.0;
    bool bold = false;
    bool operator==(const FontSpec&) const = default;
};

enum class Alignment { Left, Center, Right };

struct Label {
    std::string name;
    std::u16string caption;
    // Geometry relative to the band, in tenths of a millimetre.
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;  // 0: one line of the label's font
    FontSpec font;
    Alignment alignment = Alignment::Left;
    // On: one line that widens to its text, never cut. Off: the text is broken into lines no
    // wider than the label and only the lines that fit its height print.
    bool autoSize = true;
    // A page-number system field: its caption is "(Page#)" until it has printed, then the
    // number of the page it last printed on.
    bool isPageNumber = false;

    void setLeftPixels(double px) { left = pixelsToTenthsMm(px); }
    void setTopPixels(double px) { top = pixelsToTenthsMm(px); }
    void setWidthPixels(double px) { width = pixelsToTenthsMm(px); }
    void setHeightPixels(double px) { height = pixelsToTenthsMm(px); }

    // How a report hides a label: empty caption and width 0.
    void hide() {
        caption.clear();
        width = 0;
    }
    bool hidden() const { return caption.empty() && width == 0; }
};

inline constexpr char16_t kPageNumberPlaceholder[] = u"(Page#)";

}  // namespace rk
