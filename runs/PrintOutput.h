#pragma once
// Direct print through the spooler.
#include <string>

#include "reportkit/core/Report.h"
#include "reportkit/qt/PrintedJob.h"
#include "runs/PrintTarget.h"

namespace rk::qt {

// Renders all pages and submits them to the target's destination (the default one when it
// names none), A4, one copy, unscaled, moved by the destination's correction and fed from the
// target's tray, else the destination's; the report title is the job name. A progress window
// with Cancel shows where a display exists: Cancel (Esc, closing it) stops the rendering and
// sends nothing, or while the job is followed cancels the job; both throw OutputCancelled.
// Returns once the spooler has accepted the job, or with target.waitSeconds once it reports the
// job completed. Throws OutputError naming the cause when there is no such printer, no
// printer, no default printer, the spooler is not running or does not answer, the job is
// refused, or a followed job ends otherwise or not in time (then cancelled). With waitSeconds,
// target.lookForEarlierJob and a key, a job of an earlier run with the same key is asked for
// first: a completed one is the document out (nothing is sent), one still waiting is followed
// instead of sending another; either is told through target.warn. Returns the destination and
// the job the spooler gave (job 0 when no page was rendered and nothing was sent).
PrintedJob printReport(Report& report, const PrintTarget& target = {});

// The name of the spooler's default destination. Throws OutputError as printReport does when
// there is none.
std::string defaultDestinationName();

}  // namespace rk::qt
