#pragma once
// A job the spooler accepted is not yet a job printed: a jam, a filter or a backend that fails
// ends it aborted after the spooler took it. Following the job to its end tells the two apart.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "spooler/cups/CupsSubmit.h"

namespace rk::qt {

struct JobOutcome {
    enum class End { Completed, Failed, Stopped };
    End end = End::Failed;
    // The job's state in the spooler's words ("completed", "aborted", "canceled", or the one it
    // was in when the time ran out or the wait was stopped).
    std::string state;
    // Failed: printer "<dest>" did not print job <id>: <the spooler's reason>, and what it was
    // (JobNotPrinted, JobNotCompletedInTime, JobNoLongerKnown) with its parts.
    std::string message;
    OutputFault fault = OutputFault::Unnamed;
    std::vector<std::string> parts;
};

// The spooler's name of a job state (ipp_jstate_t).
std::string jobStateName(int state);

// One job, looked at again and again until it has ended or its time is up.
class JobFollower {
public:
    JobFollower(std::string destination, int jobId, std::chrono::seconds limit);

    // One look through spooler (a connection to any destination of the same spooler). The
    // outcome once the job has ended; when the time is up the job is cancelled first, so that
    // nothing prints later behind the caller's back. Throws OutputError when the spooler
    // cannot be asked.
    std::optional<JobOutcome> check(CupsDestination& spooler);

    const std::string& destination() const { return destination_; }
    int jobId() const { return jobId_; }

private:
    // part: the one part fault names besides the destination and job id (none when empty).
    JobOutcome failed(const std::string& state, const std::string& reason, OutputFault fault,
                      const std::string& part) const;

    std::string destination_;
    int jobId_;
    std::chrono::seconds limit_;
    std::chrono::steady_clock::time_point deadline_;
};

// Follows the job on destination until it ends, its time is up or stop() says so (asked at
// least every 50 ms; the job is then left to the spooler). between, when given, runs while
// waiting (a window's events). Throws OutputError when the spooler cannot be asked.
JobOutcome followJob(const std::string& destination, int jobId, std::chrono::seconds limit,
                     const std::function<bool()>& stop, const std::function<void()>& between = {});

}  // namespace rk::qt
