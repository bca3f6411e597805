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

// Whether a failed request got no answer from the spooler at all: libcups then sets codes of its
// own (service-unavailable when it could not connect, internal-error when the connection broke),
// and its status text is an errno text or stale, never the spooler's words.
bool unanswered(ipp_status_t status);

// The code for a request that got no answer, from libcups' status and the errno the connection
// failed with (httpError): Unreachable when nothing reached the spooler (it could not be
// connected to: no socket, nobody listening), AnswerLost when the connection broke once the
// request was on its way (closed, reset, a broken pipe), so that the spooler may have done it.
ErrorCode unansweredCode(ipp_status_t status, int connectionError);

}  // namespace spooler::cups
