#include "reports/CalibrationLabels.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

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
// A crosshair's centre, kept free of names.
constexpr double kCentreMm = 0.6;

bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

SheetBox grown(const SheetBox& box, double by) {
    return {box.leftMm - by, box.topMm - by, box.widthMm + 2 * by, box.heightMm + 2 * by};
}

// The point of the box nearest to (x, y).
void nearestPoint(const SheetBox& box, double x, double y, double& nx, double& ny) {
    nx = std::clamp(x, box.leftMm, box.rightMm());
    ny = std::clamp(y, box.topMm, box.bottomMm());
}

double distanceTo(const SheetBox& box, double x, double y) {
    double nx = 0;
    double ny = 0;
    nearestPoint(box, x, y, nx, ny);
    return std::hypot(nx - x, ny - y);
}

// Whether the segment crosses the box (sampled finely: the boxes are millimetres large).
bool segmentCrosses(double x1, double y1, double x2, double y2, const SheetBox& box) {
    const double length = std::hypot(x2 - x1, y2 - y1);
    const int steps = std::max(1, static_cast<int>(length / 0.1));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        if (box.contains(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t)) {
            return true;
        }
    }
    return false;
}

struct Leader {
    double x1, y1, x2, y2;
};

}  // namespace

bool SheetBox::overlaps(const SheetBox& other) const {
    return leftMm < other.rightMm() && other.leftMm < rightMm() && topMm < other.bottomMm() &&
           other.topMm < bottomMm();
}

bool SheetBox::contains(double xMm, double yMm) const {
    return xMm > leftMm && xMm < rightMm() && yMm > topMm && yMm < bottomMm();
}

SheetBox textExtent(const std::u16string& text, double points, double leftMm, double topMm) {
    double ems = 0;
    for (const char16_t c : text) {
        if (!isLowSurrogate(c)) {
            ems += c < 0x80 ? kNarrowEms : kWideEms;
        }
    }
    const double em = points * kMmPerPoint;
    return {leftMm, topMm, ems * em, kLineEms * em};
}

void placeCalibrationLabels(std::vector<CalibrationAnchor>& anchors, std::vector<SheetBox> taken,
                            double paperWidthMm, double paperHeightMm) {
    std::vector<Leader> leaders;
    const SheetBox paper{kPaperMarginMm, kPaperMarginMm, paperWidthMm - 2 * kPaperMarginMm,
                         paperHeightMm - 2 * kPaperMarginMm};

    const auto free = [&](const SheetBox& box, const CalibrationAnchor& self, bool withLeader) {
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
        for (const CalibrationAnchor& anchor : anchors) {
            const SheetBox centre{anchor.xMm - kCentreMm, anchor.yMm - kCentreMm, 2 * kCentreMm,
                                  2 * kCentreMm};
            if (box.overlaps(centre)) {
                return false;
            }
        }
        for (const Leader& leader : leaders) {
            if (segmentCrosses(leader.x1, leader.y1, leader.x2, leader.y2, kept)) {
                return false;
            }
        }
        if (withLeader) {
            double nx = 0;
            double ny = 0;
            nearestPoint(box, self.xMm, self.yMm, nx, ny);
            for (const SheetBox& other : taken) {
                if (segmentCrosses(self.xMm, self.yMm, nx, ny, other)) {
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
        bool placed = false;
        for (const SheetBox& beside : {SheetBox{x + kNameGapMm, y + kNameGapMm, w, h},
                                       SheetBox{x + kNameGapMm, y - kNameGapMm - h, w, h},
                                       SheetBox{x - kNameGapMm - w, y + kNameGapMm, w, h},
                                       SheetBox{x - kNameGapMm - w, y - kNameGapMm - h, w, h}}) {
            if (free(beside, anchor, false)) {
                anchor.label = beside;
                anchor.leader = false;
                placed = true;
                break;
            }
        }
        if (!placed) {
            // Every spot of a grid around the crosshair, nearest first; to the right before the
            // left at the same distance, as names are read.
            std::vector<std::pair<double, SheetBox>> spots;
            const int reach = static_cast<int>(kFarthestMm / kSearchStepMm);
            for (int i = -reach; i <= reach; ++i) {
                for (int j = -reach; j <= reach; ++j) {
                    const SheetBox box{x + i * kSearchStepMm, y + j * kSearchStepMm, w, h};
                    const double distance = distanceTo(box, x, y);
                    if (distance <= kFarthestMm) {
                        spots.emplace_back(distance + (box.leftMm < x ? 0.01 : 0.0), box);
                    }
                }
            }
            std::stable_sort(spots.begin(), spots.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [distance, box] : spots) {
                if (free(box, anchor, true)) {
                    anchor.label = box;
                    anchor.leader = distanceTo(box, x, y) > kBesideMm;
                    placed = true;
                    break;
                }
            }
        }
        if (!placed) {
            throw std::logic_error("the calibration sheet has no room for a field's name");
        }
        taken.push_back(anchor.label);
        if (anchor.leader) {
            double nx = 0;
            double ny = 0;
            nearestPoint(anchor.label, x, y, nx, ny);
            leaders.push_back({x, y, nx, ny});
        }
    }
}

}  // namespace zedi
