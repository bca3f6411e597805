#pragma once
// How many of a printed batch's jobs the spooler may hold at once, and how long a document
// waits for it.
#include "office/Settings.h"

namespace zedi {

// [General] max_queued_jobs, else 100: a printed batch's jobs that the spooler holds and has
// not completed, at most.
int maxQueuedJobs(const Settings& settings);

// [General] spooler_wait, else 30: the seconds one printed document waits for the spooler in
// all (a spooler that does not answer, or restarts).
int spoolerWaitSeconds(const Settings& settings);

}  // namespace zedi
