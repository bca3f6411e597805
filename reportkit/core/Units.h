#pragma once
// Paper units of the report layer. Designed positions are tenths of a millimetre; report
// pixels (1/96 inch at zoom 100 %) set at run time convert at 96 per inch.
namespace rk {

constexpr double kPixelsPerInch = 96.0;
constexpr double kTenthsMmPerInch = 254.0;
constexpr double kMmPerInch = 25.4;

constexpr double pixelsToTenthsMm(double pixels) {
    return pixels * kTenthsMmPerInch / kPixelsPerInch;
}
constexpr double tenthsMmToPixels(double tenths) {
    return tenths * kPixelsPerInch / kTenthsMmPerInch;
}
constexpr double tenthsMmToMm(double tenths) {
    return tenths / 10.0;
}

// Paper positions come from pixel conversions: a text as wide as its label, a line ending at
// the bottom of its box or a band ending at the bottom margin still fits within this.
constexpr double kFitToleranceMm = 1e-6;

// A4 portrait.
constexpr double kA4WidthMm = 210.0;
constexpr double kA4HeightMm = 297.0;

}  // namespace rk
