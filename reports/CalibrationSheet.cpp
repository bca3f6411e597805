/*
 * Draws a form's value fields as named crosshairs between millimetre rulers. unplacedAnchors
 * builds the form itself and reads the positions from its labels, so the sheet follows the form's
 * layout; calibrationAnchors then blocks out the rulers and notes and has placeCalibrationLabels
 * find room for the names. The CalibrationSheet constructor turns the result into rules, in
 * millimetres, and labels, in tenths of a millimetre, on a single band. The ruler numbers are
 * worked out twice, once to keep names off them and once to draw them, and both runs must agree.
 */
#include "reports/CalibrationSheet.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "driver/WrapBox.h"
#include "reports/DocumentKinds.h"
#include "reports/JJJYDZDLayout.h"
#include "reports/JJZHQRSLayout.h"
#include "reports/untZediRararJJJYDZD.h"
#include "reports/untZediRararJJZHQRS.h"

namespace zedi {

namespace {

using namespace calibration;

constexpr char16_t kSheetFont[] = u"宋体";
constexpr double kRulerPoints = 6.0;
constexpr double kInfoPoints = 9.0;
constexpr double kThinMm = 0.1;
constexpr double kInfoLeftMm = 20;
constexpr double kInfoTopMm = 280;
constexpr double kInfoPitchMm = 5;
// The rulers' ticks and numbers: no name goes there.
constexpr double kRulerStripMm = 9.0;

std::u16string ascii(const std::string& text) {
    // Widens byte by byte, one UTF-16 unit for each char, so the text has to be ASCII.
    return std::u16string(text.begin(), text.end());
}

const char16_t* captionOf(std::span<const FieldCaption> captions, const std::string& label) {
    for (const FieldCaption& row : captions) {
        if (label == row.label) {
            return row.caption;
        }
    }
    return nullptr;
}

// The first row's cells of a grid, by their names, with the column's name on the form.
void addGridCaptions(const jjjydzd::GridLayout& grid, std::vector<std::string>& names,
                     std::vector<std::u16string>& texts) {
    for (int column = 1; column <= static_cast<int>(grid.columns.size()); ++column) {
        // names and texts grow in step: the same index in both is one cell, which is how
        // unplacedAnchors finds a cell's caption. Columns count from 1.
        names.push_back(jjjydzd::cellName(grid, 1, column));
        texts.push_back(grid.caption + ascii(std::to_string(column)));
    }
}

// Where the renderer puts each band's labels on the first page: page headers from the top
// margin, then the title bands, then the first detail band. Only labels with a name on the form
// are fields; the others (the page-number field, the grids' later rows) are left out.
void addAnchorsOf(const rk::Report& report,
                  const std::function<const char16_t*(const std::string&)>& nameOf,
                  std::vector<CalibrationAnchor>& anchors) {
    // y is the top of the current band, in millimetres from the paper's edge. With a top margin of
    // 10 mm and one page header 200 tenths high, a label 50 tenths down the first title band lies
    // at 10 + 20 + 5 = 35 mm.
    double y = report.page.topMarginMm;
    for (const rk::BandKind kind :
         {rk::BandKind::PageHeader, rk::BandKind::Title, rk::BandKind::Detail}) {
        for (const auto& band : report.bands()) {
            if (band->kind() != kind) {
                continue;
            }
            for (const auto& label : band->labels()) {
                if (const char16_t* caption = nameOf(label->name)) {
                    CalibrationAnchor anchor;
                    anchor.caption = caption;
                    anchor.xMm = report.page.leftMarginMm + rk::tenthsMmToMm(label->left);
                    anchor.yMm = y + rk::tenthsMmToMm(label->top);
                    anchors.push_back(std::move(anchor));
                }
            }
            // Added for each band passed, with or without fields in it, as its height pushes the
            // later bands down.
            y += rk::tenthsMmToMm(band->height);
            if (kind == rk::BandKind::Detail) {
                break;
            }
        }
    }
}

std::vector<CalibrationAnchor> unplacedAnchors(ReportKind form) {
    // Declared before the forms, which are built on it, so that it is destroyed after them.
    WrapBoxes wrapBoxes;
    std::vector<CalibrationAnchor> anchors;
    if (form == ReportKind::Certificate) {
        const TfrmZediRararJJZHQRS certificate(wrapBoxes);
        addAnchorsOf(
            certificate,
            [](const std::string& label) { return captionOf(jjzhqrs::fieldCaptions(), label); },
            anchors);
        return anchors;
    }
    std::vector<std::string> cellNames;
    std::vector<std::u16string> cellCaptions;
    addGridCaptions(jjjydzd::upperGrid(), cellNames, cellCaptions);
    addGridCaptions(jjjydzd::lowerGrid(), cellNames, cellCaptions);
    TfrmZediRararJJJYDZD statement(wrapBoxes);
    // The cells are created before the labels are walked, as makeStatement does for a real
    // statement; the names gathered above then pick out the first row.
    statement.CreateUpperCells();
    statement.CreateLowerCells();
    addAnchorsOf(
        statement,
        [&](const std::string& label) -> const char16_t* {
            for (std::size_t i = 0; i < cellNames.size(); ++i) {
                if (cellNames[i] == label) {
                    // The pointer stays good because cellCaptions no longer changes, and
                    // addAnchorsOf copies the text into the anchor at once.
                    return cellCaptions[i].c_str();
                }
            }
            return captionOf(jjjydzd::fieldCaptions(), label);
        },
        anchors);
    // The anchors hold their own captions and positions, so nothing returned depends on the cells
    // or the form.
    statement.FreeUpperCells();
    statement.FreeLowerCells();
    return anchors;
}

// What the sheet prints besides the names: rulers' numbers and the notes at the foot.
struct SheetText {
    std::u16string text;
    double leftMm;
    double topMm;
    double points;
};

// Whether a text's box stays clear of every crosshair's arms.
bool clearOfCrosshairs(const SheetText& text, const std::vector<CalibrationAnchor>& anchors) {
    const SheetBox box = textExtent(text.text, text.points, text.leftMm, text.topMm);
    const SheetBox kept{box.leftMm - kClearanceMm, box.topMm - kClearanceMm,
                        box.widthMm + 2 * kClearanceMm, box.heightMm + 2 * kClearanceMm};
    return std::none_of(anchors.begin(), anchors.end(), [&](const CalibrationAnchor& anchor) {
        return kept.overlaps(crossArm(anchor.xMm, anchor.yMm, true)) ||
               kept.overlaps(crossArm(anchor.xMm, anchor.yMm, false));
    });
}

// The rulers' numbers, each past its tick (right of it along the top, below it down the side),
// or on the tick's other side where a crosshair's arm reaches the first spot. A number at the
// paper's far edge would stand off the paper: the last ones go unnumbered.
std::vector<SheetText> rulerNumbers(const rk::PageSetup& page,
                                    const std::vector<CalibrationAnchor>& anchors) {
    std::vector<SheetText> texts;
    const auto add = [&](const SheetText& past, const SheetText& before) {
        // Only the first spot is tested; the other is the fallback, taken as it is.
        texts.push_back(clearOfCrosshairs(past, anchors) ? past : before);
    };
    // On a width of 210 mm the last number is 200, as 210 + 5 is not below 210; a height of 297 mm
    // is numbered up to 290.
    for (int x = 10; x + 5 < static_cast<int>(page.paperWidthMm); x += 10) {
        const std::u16string number = ascii(std::to_string(x));
        // The number's width is needed to end it before the tick: "10" is 2.62 mm wide at 6
        // points, so its second spot starts at 10 - 0.5 - 2.62 = 6.88 mm.
        const double width = textExtent(number, kRulerPoints, 0, 0).widthMm;
        add({number, x + kRulerNumberGapMm, kRulerNumbersAtMm, kRulerPoints},
            {number, x - kRulerNumberGapMm - width, kRulerNumbersAtMm, kRulerPoints});
    }
    for (int y = 10; y + 5 < static_cast<int>(page.paperHeightMm); y += 10) {
        const std::u16string number = ascii(std::to_string(y));
        const double height = textExtent(number, kRulerPoints, 0, 0).heightMm;
        add({number, kRulerNumbersAtMm, y + kRulerNumberGapMm, kRulerPoints},
            {number, kRulerNumbersAtMm, y - kRulerNumberGapMm - height, kRulerPoints});
    }
    return texts;
}

// Where no name goes: the rulers' ticks and numbers, and the notes at the foot (however long
// the destination's name makes them).
std::vector<SheetBox> reserved(const rk::PageSetup& page) {
    // Numbers start 6 mm from the edge and are 2.86 mm high, so along the top they end at 8.86 mm,
    // within the 9 mm strip. The strip at the foot starts 1 mm above the first note and ends at
    // the paper's edge.
    return {{0, 0, page.paperWidthMm, kRulerStripMm},
            {0, 0, kRulerStripMm, page.paperHeightMm},
            {0, kInfoTopMm - 1, page.paperWidthMm, page.paperHeightMm - kInfoTopMm + 1}};
}

std::vector<SheetText> notes(ReportKind form, const std::string& destination,
                             const std::optional<PaperOffsets>& onPaper, const SheetWords& words) {
    const auto millimetres = [](double value) {
        char buffer[32];
        // Two decimals, so 1.5 prints as 1.50; snprintf cuts off what would not fit the buffer.
        std::snprintf(buffer, sizeof buffer, "%.2f", value);
        return std::string(buffer);
    };
    const DocumentKind& kind = documentKind(form);
    const std::u16string formName =
        ascii(std::string(kind.name)) + u" " + std::u16string(kind.title);
    const std::u16string x = onPaper ? ascii(millimetres(onPaper->xMm)) : words.pdfOffset;
    const std::u16string y = onPaper ? ascii(millimetres(onPaper->yMm)) : words.pdfOffset;
    return {
        {words.sheet + u" - " + formName + u" - " + words.destination + ascii(destination),
         kInfoLeftMm, kInfoTopMm, kInfoPoints},
        {u"offset_x_mm=" + x + u"  offset_y_mm=" + y, kInfoLeftMm, kInfoTopMm + kInfoPitchMm,
         kInfoPoints},
    };
}

rk::Label text(const SheetText& sheetText) {
    rk::Label label;
    label.name = "sheet text";
    label.caption = sheetText.text;
    // Labels are measured in tenths of a millimetre, the sheet's boxes in millimetres.
    label.left = sheetText.leftMm * 10;
    label.top = sheetText.topMm * 10;
    label.font = {kSheetFont, sheetText.points, false};
    label.autoSize = true;
    return label;
}

}  // namespace

std::vector<CalibrationAnchor> calibrationAnchors(ReportKind form) {
    const rk::PageSetup page;
    std::vector<CalibrationAnchor> anchors = unplacedAnchors(form);
    std::vector<SheetBox> taken = reserved(page);
    // The strips alone are not enough: down the side a three-digit number is 3.94 mm wide and
    // reaches 9.94 mm, past the 9 mm strip, so each number's own box is taken too.
    for (const SheetText& number : rulerNumbers(page, anchors)) {
        taken.push_back(textExtent(number.text, number.points, number.leftMm, number.topMm));
    }
    placeCalibrationLabels(anchors, std::move(taken), page.paperWidthMm, page.paperHeightMm);
    return anchors;
}

CalibrationSheet::CalibrationSheet(ReportKind form, const std::string& destination,
                                   std::optional<PaperOffsets> onPaper, const SheetWords& words) {
    title = u"ZediRararCY calibration sheet";
    // The anchors already include the form's margins and count from the paper's edge, as the
    // rulers do; a margin here would shift the whole sheet against the form.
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
    }
    for (int y = 0; y <= static_cast<int>(page.paperHeightMm); ++y) {
        sheet.rules.push_back({0, double(y), tickLength(y), double(y), kThinMm});
    }
    const std::vector<CalibrationAnchor> anchors = calibrationAnchors(form);
    // rulerNumbers looks only at the crosshairs' positions, which placing the names leaves alone,
    // so these are the numbers the names were kept clear of.
    for (const SheetText& number : rulerNumbers(page, anchors)) {
        rk::Label figure = text(number);
        figure.name = "ruler number";
        sheet.addLabel(std::move(figure));
    }

    for (const CalibrationAnchor& anchor : anchors) {
        sheet.rules.push_back(
            {anchor.xMm - kCrossArmMm, anchor.yMm, anchor.xMm + kCrossArmMm, anchor.yMm, kThinMm});
        sheet.rules.push_back(
            {anchor.xMm, anchor.yMm - kCrossArmMm, anchor.xMm, anchor.yMm + kCrossArmMm, kThinMm});
        if (anchor.leader) {
            // The point of the name's box nearest to the crosshair, found as
            // placeCalibrationLabels finds it: a line ending elsewhere would not be the one tested
            // against names and other lines.
            const double toX = std::clamp(anchor.xMm, anchor.label.leftMm, anchor.label.rightMm());
            const double toY = std::clamp(anchor.yMm, anchor.label.topMm, anchor.label.bottomMm());
            sheet.rules.push_back({anchor.xMm, anchor.yMm, toX, toY, kThinMm});
        }
        rk::Label name =
            text({anchor.caption, anchor.label.leftMm, anchor.label.topMm, kNamePoints});
        name.name = "field name";
        sheet.addLabel(std::move(name));
    }

    for (const SheetText& note : notes(form, destination, onPaper, words)) {
        sheet.addLabel(text(note));
    }
}

}  // namespace zedi
