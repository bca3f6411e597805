#pragma once
// Direct print to the default printer through the spooler.
#include "reportkit/core/Report.h"

namespace rk::qt {

// Renders all pages and submits them to the default destination, A4, one copy, unscaled, with
// the report title as the job name; a progress window with Cancel shows where a display exists
// (Cancel stops the rendering; the pages already rendered still print). Returns once the
// spooler has accepted the job. Throws OutputError naming the cause when there is no printer,
// no default printer, the spooler is not running, or the job is refused.
void printReport(Report& report);

}  // namespace rk::qt
