#include "reports/CalibrationSheet.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "driver/WrapBox.h"
#include "reports/JJJYDZDLayout.h"
#include "reports/untZediRararJJJYDZD.h"
#include "reports/untZediRararJJZHQRS.h"

namespace zedi {

namespace {

using namespace calibration;

constexpr char16_t kSheetFont[] = u"宋体";
constexpr double kNamePoints = 5.0;
constexpr double kRulerPoints = 6.0;
constexpr double kInfoPoints = 9.0;
constexpr double kMmPerPoint = 25.4 / 72.0;
// A generous guess at a name's extent, to keep names from overprinting each other.
constexpr double kNameCharWidthMm = 0.62 * kNamePoints * kMmPerPoint;
constexpr double kNameHeightMm = 1.3 * kNamePoints * kMmPerPoint;
constexpr double kThinMm = 0.1;

std::u16string ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::string shortName(const std::string& label) {
    constexpr std::string_view kPrefix = "qrlbl";
    return label.starts_with(kPrefix) ? label.substr(kPrefix.size()) : label;
}

// Where the renderer puts each band's labels on the first page: page headers from the top
// margin, then the title bands, then the first detail band.
void addAnchorsOf(const rk::Report& report, char document, const std::set<std::string>& skipped,
                  std::vector<CalibrationAnchor>& anchors) {
    double y = report.page.topMarginMm;
    for (const rk::BandKind kind :
         {rk::BandKind::PageHeader, rk::BandKind::Title, rk::BandKind::Detail}) {
        for (const auto& band : report.bands()) {
            if (band->kind() != kind) {
                continue;
            }
            for (const auto& label : band->labels()) {
                if (skipped.count(label->name) == 0) {
                    anchors.push_back({std::string(1, document) + ":" + shortName(label->name),
                                       report.page.leftMarginMm + rk::tenthsMmToMm(label->left),
                                       y + rk::tenthsMmToMm(label->top)});
                }
            }
            y += rk::tenthsMmToMm(band->height);
            if (kind == rk::BandKind::Detail) {
                break;
            }
        }
    }
}

std::set<std::string> cellsBelowTheFirstRow(const jjjydzd::GridLayout& grid) {
    std::set<std::string> names;
    for (int row = 2; row <= grid.rows; ++row) {
        for (int column = 1; column <= static_cast<int>(grid.columns.size()); ++column) {
            names.insert(jjjydzd::cellName(grid, row, column));
        }
    }
    return names;
}

rk::Label text(const std::string& caption, double leftMm, double topMm, double points) {
    rk::Label label;
    label.name = caption;
    label.caption = ascii(caption);
    label.left = leftMm * 10;
    label.top = topMm * 10;
    label.font = {kSheetFont, points, false};
    label.autoSize = true;
    return label;
}

std::string millimetres(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

}  // namespace

std::vector<CalibrationAnchor> calibrationAnchors() {
    WrapBoxes wrapBoxes;
    std::vector<CalibrationAnchor> anchors;
    const TfrmZediRararJJZHQRS certificate(wrapBoxes);
    addAnchorsOf(certificate, 'C', {}, anchors);

    TfrmZediRararJJJYDZD statement(wrapBoxes);
    statement.CreateUpperCells();
    statement.CreateLowerCells();
    std::set<std::string> skipped = cellsBelowTheFirstRow(jjjydzd::upperGrid());
    skipped.merge(cellsBelowTheFirstRow(jjjydzd::lowerGrid()));
    addAnchorsOf(statement, 'S', skipped, anchors);
    statement.FreeUpperCells();
    statement.FreeLowerCells();

    // A name is left out where it would overprint one already given: that one serves both.
    std::vector<const CalibrationAnchor*> named;
    for (CalibrationAnchor& anchor : anchors) {
        for (const CalibrationAnchor* other : named) {
            const double width = static_cast<double>(other->name.size()) * kNameCharWidthMm;
            if (std::fabs(anchor.xMm - other->xMm) < width &&
                std::fabs(anchor.yMm - other->yMm) < kNameHeightMm) {
                anchor.named = false;
                break;
            }
        }
        if (anchor.named) {
            named.push_back(&anchor);
        }
    }
    return anchors;
}

CalibrationSheet::CalibrationSheet(const std::string& destination, double offsetXMm,
                                   double offsetYMm) {
    title = u"ZediRararCY calibration sheet";
    page.topMarginMm = 0;
    page.bottomMarginMm = 0;
    page.leftMarginMm = 0;
    page.rightMarginMm = 0;
    font = {kSheetFont, kRulerPoints, false};
    rk::Band& sheet = addBand("sheet", rk::BandKind::Title);
    sheet.width = page.paperWidthMm * 10;
    sheet.height = page.paperHeightMm * 10;

    // Rulers: a tick every millimetre, longer every 5 and 10, numbered every 10.
    const auto tickLength = [](int mm) { return mm % 10 == 0 ? 5.0 : mm % 5 == 0 ? 3.5 : 2.0; };
    for (int x = 0; x <= static_cast<int>(page.paperWidthMm); ++x) {
        sheet.rules.push_back({double(x), 0, double(x), tickLength(x), kThinMm});
        if (x % 10 == 0 && x > 0) {
            sheet.addLabel(
                text(std::to_string(x), x + kRulerNumberGapMm, kRulerNumbersAtMm, kRulerPoints));
        }
    }
    for (int y = 0; y <= static_cast<int>(page.paperHeightMm); ++y) {
        sheet.rules.push_back({0, double(y), tickLength(y), double(y), kThinMm});
        if (y % 10 == 0 && y > 0) {
            sheet.addLabel(
                text(std::to_string(y), kRulerNumbersAtMm, y + kRulerNumberGapMm, kRulerPoints));
        }
    }

    for (const CalibrationAnchor& anchor : calibrationAnchors()) {
        sheet.rules.push_back(
            {anchor.xMm - kCrossArmMm, anchor.yMm, anchor.xMm + kCrossArmMm, anchor.yMm, kThinMm});
        sheet.rules.push_back(
            {anchor.xMm, anchor.yMm - kCrossArmMm, anchor.xMm, anchor.yMm + kCrossArmMm, kThinMm});
        if (anchor.named) {
            sheet.addLabel(
                text(anchor.name, anchor.xMm + kNameGapMm, anchor.yMm + kNameGapMm, kNamePoints));
        }
    }

    sheet.addLabel(
        text("ZediRararCY calibration sheet - destination: " + destination, 20, 280, kInfoPoints));
    sheet.addLabel(
        text("offset_x_mm=" + millimetres(offsetXMm) + "  offset_y_mm=" + millimetres(offsetYMm),
             20, 285, kInfoPoints));
}

}  // namespace zedi
