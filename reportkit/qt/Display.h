#pragma once
// Whether windows can be seen: the preview, the printing progress and the error box need it.

namespace rk::qt {

// True when a QApplication runs on a platform with a screen (not offscreen or minimal).
bool hasDisplay();

}  // namespace rk::qt
