/*
 * Finds a spot for each anchor's caption, one anchor after another, and does not move a name once
 * it is placed. placeCalibrationLabels sizes the caption with textExtent, tries four spots beside
 * the crosshair, then a grid of spots sorted by distance, and puts each to the same test, the
 * lambda free. That test reads the boxes and lines settled so far, so the order of the anchors
 * decides which name gets the nearer spot. Boxes and lines that merely touch do not count as
 * meeting.
 */
#include "reports/CalibrationLabels.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "reportkit/core/Utf.h"

namespace zedi {

using namespace calibration;

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
// Generous against the Song faces' one em for a wide character and half an em for the rest, and
// against their line height, so that real glyphs stay within the box.
constexpr double kWideEms = 1.05;
constexpr double kNarrowEms = 0.62;
constexpr double kLineEms = 1.35;
constexpr double kSearchStepMm = 0.5;
// A name's nearest edge within this distance of its crosshair needs no leader line.
constexpr double kBesideMm = 1.5;

SheetBox grown(const SheetBox& box, double by) {
    return {box.leftMm - by, box.topMm - by, box.widthMm + 2 * by, box.heightMm + 2 * by};
}

// The point of the box nearest to (x, y).
void nearestPoint(const SheetBox& box, double x, double y, double& nx, double& ny) {
    // std::clamp needs a box whose width and height are not negative. A point inside the box comes
    // back unchanged, so distanceTo gives 0 there.
    nx = std::clamp(x, box.leftMm, box.rightMm());
    ny = std::clamp(y, box.topMm, box.bottomMm());
}

double distanceTo(const SheetBox& box, double x, double y) {
    double nx = 0;
    double ny = 0;
    nearestPoint(box, x, y, nx, ny);
    return std::hypot(nx - x, ny - y);
}

// A line's width, the thickness of a crosshair arm's box.
constexpr double kLineMm = 0.1;

struct Leader {
    double x1, y1, x2, y2;
};

double cross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// Whether two leader lines meet anywhere but at a shared end.
bool leadersMeet(const Leader& a, const Leader& b) {
    // d1 and d2 tell on which side of b the two ends of a lie, d3 and d4 the same for b's ends
    // against a. Both pairs must differ in sign; a zero, as a shared end gives, counts as no
    // crossing.
    const double d1 = cross(b.x2 - b.x1, b.y2 - b.y1, a.x1 - b.x1, a.y1 - b.y1);
    const double d2 = cross(b.x2 - b.x1, b.y2 - b.y1, a.x2 - b.x1, a.y2 - b.y1);
    const double d3 = cross(a.x2 - a.x1, a.y2 - a.y1, b.x1 - a.x1, b.y1 - a.y1);
    const double d4 = cross(a.x2 - a.x1, a.y2 - a.y1, b.x2 - a.x1, b.y2 - a.y1);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

}  // namespace

SheetBox crossArm(double xMm, double yMm, bool across) {
    if (across) {
        return {xMm - kCrossArmMm, yMm - kLineMm / 2, 2 * kCrossArmMm, kLineMm};
    }
    return {xMm - kLineMm / 2, yMm - kCrossArmMm, kLineMm, 2 * kCrossArmMm};
}

bool segmentMeets(double x1, double y1, double x2, double y2, const SheetBox& box) {
    // Liang-Barsky: the part of the segment within the box's slabs; running along an edge or
    // touching a corner is not meeting it.
    double from = 0;
    double to = 1;
    const double d[2] = {x2 - x1, y2 - y1};
    const double start[2] = {x1, y1};
    const double low[2] = {box.leftMm, box.topMm};
    const double high[2] = {box.rightMm(), box.bottomMm()};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (start[axis] <= low[axis] || start[axis] >= high[axis]) {
                return false;
            }
            continue;
        }
        // t runs from 0 at the segment's start to 1 at its end. From (0, 1) to (10, 1) against a
        // box from 4 to 6 mm across, t1 is 0.4 and t2 is 0.6; drawn from right to left they come
        // out reversed, hence the swap.
        double t1 = (low[axis] - start[axis]) / d[axis];
        double t2 = (high[axis] - start[axis]) / d[axis];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        from = std::max(from, t1);
        to = std::min(to, t2);
        if (from >= to) {
            return false;
        }
    }
    return true;
}

bool SheetBox::overlaps(const SheetBox& other) const {
    return leftMm < other.rightMm() && other.leftMm < rightMm() && topMm < other.bottomMm() &&
           other.topMm < bottomMm();
}

SheetBox textExtent(const std::u16string& text, double points, double leftMm, double topMm) {
    double ems = 0;
    for (const char16_t c : text) {
        // A character outside the basic plane takes two UTF-16 units; skipping the low one counts
        // it once, as a wide character.
        if (!rk::isLowSurrogate(c)) {
            ems += c < 0x80 ? kNarrowEms : kWideEms;
        }
    }
    // At 6 points an em is 2.117 mm, so two wide characters (2.1 ems) take 4.45 mm across and 2.86
    // mm down.
    const double em = points * kMmPerPoint;
    return {leftMm, topMm, ems * em, kLineEms * em};
}

void placeCalibrationLabels(std::vector<CalibrationAnchor>& anchors, std::vector<SheetBox> taken,
                            double paperWidthMm, double paperHeightMm) {
    std::vector<Leader> leaders;
    std::vector<SheetBox> names;  // the names placed so far
    std::vector<SheetBox> arms;
    for (const CalibrationAnchor& anchor : anchors) {
        arms.push_back(crossArm(anchor.xMm, anchor.yMm, true));
        arms.push_back(crossArm(anchor.xMm, anchor.yMm, false));
    }
    const SheetBox paper{kPaperMarginMm, kPaperMarginMm, paperWidthMm - 2 * kPaperMarginMm,
                         paperHeightMm - 2 * kPaperMarginMm};
    // Compares addresses, not positions, so two anchors at the same place still group each other.
    // Placing changes no position, so the answer holds throughout.
    const auto inGroup = [&](const CalibrationAnchor& self) {
        return std::any_of(anchors.begin(), anchors.end(), [&](const CalibrationAnchor& other) {
            return &other != &self &&
                   std::hypot(other.xMm - self.xMm, other.yMm - self.yMm) < kGroupMm;
        });
    };

    // Holds a box against the paper margin, the taken boxes, the arms of all crosshairs (its own
    // too) and the earlier leader lines. With withLeader the new line is tested as well, as it
    // could run through a name placed before. The lists are captured by reference, so each call
    // sees the names placed so far.
    const auto free = [&](const SheetBox& box, const CalibrationAnchor& self, bool withLeader,
                          bool grouped) {
        if (box.leftMm < paper.leftMm || box.topMm < paper.topMm ||
            box.rightMm() > paper.rightMm() || box.bottomMm() > paper.bottomMm()) {
            return false;
        }
        const SheetBox kept = grown(box, kClearanceMm);
        for (const SheetBox& other : taken) {
            if (kept.overlaps(other)) {
                return false;
            }
        }
        if (grouped) {
            const SheetBox apart = grown(box, kApartMm);
            for (const SheetBox& other : names) {
                if (apart.overlaps(other)) {
                    return false;
                }
            }
        }
        for (const SheetBox& arm : arms) {
            if (kept.overlaps(arm)) {
                return false;
            }
        }
        for (const Leader& leader : leaders) {
            if (segmentMeets(leader.x1, leader.y1, leader.x2, leader.y2, kept)) {
                return false;
            }
        }
        if (withLeader) {
            double nx = 0;
            double ny = 0;
            nearestPoint(box, self.xMm, self.yMm, nx, ny);
            for (const SheetBox& other : taken) {
                if (segmentMeets(self.xMm, self.yMm, nx, ny, other)) {
                    return false;
                }
            }
            const Leader line{self.xMm, self.yMm, nx, ny};
            for (const Leader& leader : leaders) {
                if (leadersMeet(line, leader)) {
                    return false;
                }
            }
        }
        return true;
    };

    for (CalibrationAnchor& anchor : anchors) {
        const SheetBox size = textExtent(anchor.caption, kNamePoints, 0, 0);
        const double w = size.widthMm;
        const double h = size.heightMm;
        const double x = anchor.xMm;
        const double y = anchor.yMm;
        const bool grouped = inGroup(anchor);
        bool placed = false;
        if (!grouped) {
            // Offsets of 0.8 mm both ways put the box's corner 1.13 mm from the crosshair, under
            // kBesideMm, so no line is needed. Grown by its 0.3 mm clearance the box still starts
            // 0.5 mm away, past the arm's half thickness of 0.05 mm, so its own crosshair does not
            // rule it out.
            for (const SheetBox& beside :
                 {SheetBox{x + kNameGapMm, y + kNameGapMm, w, h},
                  SheetBox{x + kNameGapMm, y - kNameGapMm - h, w, h},
                  SheetBox{x - kNameGapMm - w, y + kNameGapMm, w, h},
                  SheetBox{x - kNameGapMm - w, y - kNameGapMm - h, w, h}}) {
                if (free(beside, anchor, false, false)) {
                    anchor.label = beside;
                    anchor.leader = false;
                    placed = true;
                    break;
                }
            }
        }
        if (!placed) {
            // Every spot of a grid around the crosshair, nearest first; to the right before the
            // left at the same distance, as names are read. A group's names stand past the arms.
            std::vector<std::pair<double, SheetBox>> spots;
            // 50 steps each way for the box's top left corner. The distance is taken to the box's
            // nearest point: the corner spot at (25, 25) is 35.4 mm away and drops out.
            const int reach = static_cast<int>(kFarthestMm / kSearchStepMm);
            const double nearest = grouped ? kLeaderFromMm : 0.0;
            for (int i = -reach; i <= reach; ++i) {
                for (int j = -reach; j <= reach; ++j) {
                    const SheetBox box{x + i * kSearchStepMm, y + j * kSearchStepMm, w, h};
                    const double distance = distanceTo(box, x, y);
                    if (distance <= kFarthestMm && distance >= nearest) {
                        // The 0.01 mm only affects the sorting. A box that straddles the
                        // crosshair's x starts left of it and is put back too.
                        spots.emplace_back(distance + (box.leftMm < x ? 0.01 : 0.0), box);
                    }
                }
            }
            // Stable, so equal distances keep the loops' order: further left first, then further
            // up.
            std::stable_sort(spots.begin(), spots.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [distance, box] : spots) {
                if (free(box, anchor, true, grouped)) {
                    anchor.label = box;
                    anchor.leader = grouped || distanceTo(box, x, y) > kBesideMm;
                    placed = true;
                    break;
                }
            }
        }
        if (!placed) {
            throw std::logic_error("the calibration sheet has no room for a field's name");
        }
        // The next anchor's tests read these lists, so the name and its line must go in before the
        // loop moves on. nearestPoint gives the same line end that free has tested.
        taken.push_back(anchor.label);
        names.push_back(anchor.label);
        if (anchor.leader) {
            double nx = 0;
            double ny = 0;
            nearestPoint(anchor.label, x, y, nx, ny);
            leaders.push_back({x, y, nx, ny});
        }
    }
}

}  // namespace zedi
