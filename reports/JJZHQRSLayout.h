#pragma once
// The account certificate's designed layout: page, band and every label, as data. Positions are
// the report pixels the form was drawn in (96 per inch, relative to the band's top left corner).
#include <span>

#include "reportkit/core/Label.h"
#include "reportkit/core/LayoutTable.h"
#include "reportkit/core/Report.h"
#include "reports/FieldCaption.h"
#include "reports/FieldLabel.h"

namespace zedi::jjzhqrs {

inline constexpr char16_t kTitle[] = u"开放式基金  基金账户凭证";

// Report font "宋体" with a character height of 13 pixels: 13 * 72 / 96 = 9.75 pt.
inline constexpr char16_t kReportFontFamily[] = u"宋体";
inline constexpr double kReportFontPoints = 9.75;

// A4 portrait, 10 mm on every side.
inline constexpr rk::PageSetup kPage{};

struct BandLayout {
    const char* name;
    rk::BandKind kind;
    int widthPx;
    int heightPx;
    const char16_t* fontFamily;
    double pointSize;
};

// The one band: a title band, printed once per rendering. It is 0.28 mm taller than the space
// between the margins and prints in full all the same.
inline constexpr BandLayout kBand{"QRBand1", rk::BandKind::Title, 718, 1048, u"新宋体", 9.75};

// Every label on QRBand1 with its initial caption, in design order.
std::span<const rk::LabelSpec> labels();

// The customer record's fields that print as they stand, beside the mailing block, the
// address form and the ID number that are fitted.
std::span<const FieldLabel> plainFields();

// Every value label by the words the paper form prints beside its box (the calibration sheet's
// names); where one value has a one-line and a two-line place, each place is told apart.
std::span<const FieldCaption> fieldCaptions();

}  // namespace zedi::jjzhqrs
