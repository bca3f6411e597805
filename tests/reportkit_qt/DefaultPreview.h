#pragma once
// The preview window whose printing goes to the spooler's default destination, as a test
// shows a report without a run around it.
#include "reportkit/qt/PreviewOutput.h"
#include "runs/PrintOutput.h"

namespace rk::qt {

inline void previewReport(Report& report) {
    previewReport(report, [](Report& shown) { return printReport(shown); });
}

}  // namespace rk::qt
