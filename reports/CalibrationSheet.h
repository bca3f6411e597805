#pragma once
// The calibration sheet: millimetre rulers along the top and left paper edges, a crosshair at
// the top-left corner of every value field of both documents, and the destination with the
// offsets in force. Printed like a document (moved by the destination's offsets), it shows an
// operator how far the printer puts values off their boxes.
#include <string>
#include <vector>

#include "reportkit/core/Report.h"

namespace zedi {

struct CalibrationAnchor {
    std::string name;  // the document's letter and the field's label, e.g. "C:CustName"
    double xMm = 0;    // the field's top-left corner, from the designed paper edge
    double yMm = 0;
    bool named = true;  // false where a nearby anchor's name serves this one too
};

// Every value field of the certificate, then of the statement, where its box lies on the
// designed page (each grid by its first row).
std::vector<CalibrationAnchor> calibrationAnchors();

class CalibrationSheet : public rk::Report {
public:
    // destination: the name printed on the sheet ("none" when there is none).
    CalibrationSheet(const std::string& destination, double offsetXMm, double offsetYMm);
};

// How the sheet draws and names things, shared with its tests.
namespace calibration {
inline constexpr double kNameGapMm = 0.8;         // a name starts this far right of and below
inline constexpr double kCrossArmMm = 2.0;        // each arm of a crosshair
inline constexpr double kRulerNumberGapMm = 0.5;  // a ruler's number starts past its tick
inline constexpr double kRulerNumbersAtMm = 6.0;  // how far from the edge the numbers stand
}  // namespace calibration

}  // namespace zedi
