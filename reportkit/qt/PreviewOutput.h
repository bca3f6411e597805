#pragma once
// The preview window: non-modal, maximised, captioned with the report title, with paging,
// zoom, print and close.
#include <QString>
#include <functional>

#include "reportkit/core/Report.h"
#include "reportkit/qt/PrintedJob.h"

namespace rk::qt {

// Told the message of a printing from the preview that failed, as it fails.
using PrintFailed = std::function<void(const QString& message)>;

// Shows the report and keeps the event loop running until the window is closed; closing it
// while pages still render stops the rendering and returns normally. Printing from it renders
// the report again from the start with print; what it returns is told in the window's status
// line. Throws OutputError "preview needs a display" when the program runs without one. A printing
// that fails is told to failed (without it, an error box over the window says it). When the
// window is closed after a printing from it failed and none succeeded since, nothing reached
// paper: ReportedOutputError with that failure's message is thrown. backgroundPath, when not
// empty, is a picture of the blank form drawn behind the values of every page; one that cannot
// be read is a warning in the window's status line.
void previewReport(Report& report, const std::function<PrintedJob(Report&)>& print,
                   const PrintFailed& failed = {}, const QString& backgroundPath = {});

}  // namespace rk::qt
