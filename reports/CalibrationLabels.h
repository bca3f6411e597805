#pragma once
// Where the calibration sheet writes each field's name: beside its crosshair where that spot is
// free and no other crosshair stands near, else at the nearest free spot with a leader line back
// to the crosshair, so that no two names overprint each other, no name touches a crosshair and
// every field keeps its name.
#include <string>
#include <vector>

namespace zedi {

// A rectangle on the sheet, millimetres from the paper's top left edge.
struct SheetBox {
    double leftMm = 0;
    double topMm = 0;
    double widthMm = 0;
    double heightMm = 0;

    double rightMm() const { return leftMm + widthMm; }
    double bottomMm() const { return topMm + heightMm; }
    bool overlaps(const SheetBox& other) const;
};

struct CalibrationAnchor {
    std::u16string caption;  // the words the paper form prints beside the field
    double xMm = 0;          // the field's top-left corner, from the designed paper edge
    double yMm = 0;
    SheetBox label;       // where the caption is written
    bool leader = false;  // a line runs from the crosshair to the caption's box
};

// The box a text of that size may take at most in the sheet's Song face (a wide character one
// em and a little, any other character more than the half em it takes).
SheetBox textExtent(const std::u16string& text, double points, double leftMm, double topMm);

// The box of a crosshair's arm across (horizontal) or down, as thin as a line.
SheetBox crossArm(double xMm, double yMm, bool across);
// Whether the segment runs through the box's inside.
bool segmentMeets(double x1, double y1, double x2, double y2, const SheetBox& box);

namespace calibration {
inline constexpr double kNameGapMm = 0.8;    // a name beside its crosshair starts this far off
inline constexpr double kNamePoints = 6.0;   // the names' size
inline constexpr double kClearanceMm = 0.3;  // free space kept around a name
inline constexpr double kFarthestMm = 25.0;  // how far a name is sought from its crosshair
inline constexpr double kCrossArmMm = 2.0;   // each arm of a crosshair
// Crosshairs closer than this form a group: each name of it is set apart from the others and
// joined to its crosshair by a line, as a name beside one of them could be any of theirs.
inline constexpr double kGroupMm = 5.0;
inline constexpr double kApartMm = 1.0;        // room between the names of a group
inline constexpr double kLeaderFromMm = 3.0;   // a group's name starts past the crosshair's arms
inline constexpr double kPaperMarginMm = 3.0;  // no name closer to the paper's edge
}  // namespace calibration

// Gives every anchor its label box, in the order given: beside the crosshair (right below, right
// above, left below, left above) where that is free and the crosshair is not in a group, else
// the free spot nearest the crosshair, joined to it by a leader line. taken: what the sheet
// already shows there (rulers, notes); a name touches no crosshair's arm, no leader line crosses
// a name or another leader line. Throws std::logic_error when a name
// finds no room within kFarthestMm (the sheet would lose it).
void placeCalibrationLabels(std::vector<CalibrationAnchor>& anchors, std::vector<SheetBox> taken,
                            double paperWidthMm, double paperHeightMm);

}  // namespace zedi
