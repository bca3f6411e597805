#pragma once
// What the spooler's answer to a request means, taken from its IPP status: cupsd words its
// status message in the client's language, so the text never decides.
#include <cups/ipp.h>

#include <optional>

#include "spooler/SpoolerError.h"

namespace spooler::cups {

// The code for a job the spooler did not take, from the status of the refused request and the
// number of unfinished jobs the spooler holds of any destination and user (asked after the
// refusal; nullopt when unknown). cupsd answers each of its job limits (MaxJobs,
// MaxJobsPerPrinter, MaxJobsPerUser) with client-error-not-possible, which it also gives for
// causes that no wait mends: a spooler holding jobs is full, one that holds none refused.
ErrorCode refusalCode(ipp_status_t status, std::optional<int> activeJobs);

// Whether the status is one that refusalCode reads with the spooler's count of active jobs.
bool needsActiveJobCount(ipp_status_t status);

}  // namespace spooler::cups
