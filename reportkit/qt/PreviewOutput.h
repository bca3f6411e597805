#pragma once
// The preview window: non-modal, maximised, captioned with the report title, with paging,
// zoom, print and close.
#include <functional>

#include "reportkit/core/Report.h"

namespace rk::qt {

// Shows the report and keeps the event loop running until the window is closed; closing it
// while pages still render stops the rendering and returns normally. Printing from it renders
// the report again from the start. Throws OutputError "preview needs a display" when the
// program runs without one.
void previewReport(Report& report);

// The same window, with print doing the printing instead of the default printer.
void previewReport(Report& report, const std::function<void(Report&)>& print);

}  // namespace rk::qt
