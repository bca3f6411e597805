#pragma once
// How long a printed document's job is followed before the document counts as done.
#include "office/ProgramOptions.h"
#include "office/Settings.h"

namespace zedi {

// --wait when given, else [General] wait_for_printer, else 0 (done once the spooler has
// accepted the job).
int waitForPrinterSeconds(const ProgramOptions& options, const Settings& settings);

// [General] max_queued_jobs, else 100: a printed batch's jobs that the spooler holds and has
// not completed, at most.
int maxQueuedJobs(const Settings& settings);

}  // namespace zedi
