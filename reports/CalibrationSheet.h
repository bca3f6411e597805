#pragma once
// The calibration sheet of one form: millimetre rulers along the top and left paper edges, a
// crosshair at the top-left corner of every value field of that form, named by the words the
// paper form prints beside it, and the destination with the offsets the sheet is drawn with.
// Printed like a document (moved by the destination's offsets), it shows an operator how far
// the printer puts values off their boxes.
#include <optional>
#include <string>
#include <vector>

#include "driver/ReportKind.h"
#include "reportkit/core/Report.h"
#include "reports/CalibrationLabels.h"

namespace zedi {

// Every value field of the form where its box lies on the designed page (each grid by its
// first row), its name placed (see placeCalibrationLabels) around the sheet's rulers and notes.
std::vector<CalibrationAnchor> calibrationAnchors(ReportKind form);

// The printer's offsets a sheet on paper is moved by.
struct PaperOffsets {
    double xMm = 0;
    double yMm = 0;
};

// The words of the sheet's notes at its foot, read by the operator on paper: in the
// interface's language. The settings keys the offsets go into stay as the file spells them.
struct SheetWords {
    std::u16string sheet = u"ZediRararCY calibration sheet";
    std::u16string destination = u"destination: ";
    std::u16string pdfOffset = u"0.00 (PDF: designed positions)";  // each offset of a PDF's
};

class CalibrationSheet : public rk::Report {
public:
    // destination: the name printed on the sheet ("none" when there is none). onPaper: the
    // offsets in force; none for a PDF, which shows the designed positions.
    CalibrationSheet(ReportKind form, const std::string& destination,
                     std::optional<PaperOffsets> onPaper, const SheetWords& words = {});
};

// How the sheet draws things, shared with its tests.
namespace calibration {
inline constexpr double kRulerNumberGapMm = 0.5;  // a ruler's number starts past its tick
inline constexpr double kRulerNumbersAtMm = 6.0;  // how far from the edge the numbers stand
}  // namespace calibration

}  // namespace zedi
