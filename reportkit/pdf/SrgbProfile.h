#pragma once
// The colour profile a PDF/A file names as its output intent: sRGB (IEC 61966-2-1), as an ICC
// version 2 display profile built in code (primaries and white point adapted to D50, the
// standard's tone curve sampled).
#include <string>

namespace rk::pdf {

const std::string& srgbProfile();

}  // namespace rk::pdf
