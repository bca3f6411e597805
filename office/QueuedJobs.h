#pragma once
// How many of a printed batch's jobs the spooler may hold at once.
#include "office/Settings.h"

namespace zedi {

// [General] max_queued_jobs, else 100: a printed batch's jobs that the spooler holds and has
// not completed, at most.
int maxQueuedJobs(const Settings& settings);

}  // namespace zedi
