#include "spooler/JobFollower.h"

#include <thread>
#include <utility>

namespace rk::qt {

namespace {

// How often the spooler is asked: a job takes a few hundred milliseconds at the least.
constexpr std::chrono::milliseconds kLookEvery{250};
constexpr std::chrono::milliseconds kStopEvery{50};

}  // namespace

std::string jobStateName(int state) {
    switch (state) {
        case IPP_JSTATE_PENDING:
            return "pending";
        case IPP_JSTATE_HELD:
            return "held";
        case IPP_JSTATE_PROCESSING:
            return "processing";
        case IPP_JSTATE_STOPPED:
            return "stopped";
        case IPP_JSTATE_CANCELED:
            return "canceled";
        case IPP_JSTATE_ABORTED:
            return "aborted";
        case IPP_JSTATE_COMPLETED:
            return "completed";
        default:
            return "unknown";
    }
}

JobFollower::JobFollower(std::string destination, int jobId, std::chrono::seconds limit)
    : destination_(std::move(destination)),
      jobId_(jobId),
      limit_(limit),
      deadline_(std::chrono::steady_clock::now() + limit) {}

JobOutcome JobFollower::failed(const std::string& state, const std::string& reason,
                               OutputFault fault, const std::string& part) const {
    std::vector<std::string> parts{destination_, std::to_string(jobId_)};
    if (!part.empty()) {
        parts.push_back(part);
    }
    return {JobOutcome::End::Failed, state,
            "printer \"" + destination_ + "\" did not print job " + std::to_string(jobId_) + ": " +
                reason,
            fault, std::move(parts)};
}

std::optional<JobOutcome> JobFollower::check(CupsDestination& spooler) {
    const std::optional<JobStatus> status = spooler.jobStatus(jobId_);
    if (!status) {
        return failed("unknown", "the spooler no longer knows the job",
                      OutputFault::JobNoLongerKnown, {});
    }
    const std::string state = jobStateName(status->state);
    if (status->state == IPP_JSTATE_COMPLETED) {
        return JobOutcome{JobOutcome::End::Completed, state, {}, {}, {}};
    }
    if (status->state == IPP_JSTATE_ABORTED || status->state == IPP_JSTATE_CANCELED) {
        std::string reason = status->reasons.empty() ? "job-" + state : status->reasons;
        if (!status->printerMessage.empty()) {
            reason += "; " + status->printerMessage;
        }
        return failed(state, reason, OutputFault::JobNotPrinted, reason);
    }
    if (std::chrono::steady_clock::now() >= deadline_) {
        spooler.cancelJob(jobId_);
        const std::string seconds = std::to_string(limit_.count());
        return failed(state, "not completed after " + seconds + " s",
                      OutputFault::JobNotCompletedInTime, seconds);
    }
    return std::nullopt;
}

JobOutcome followJob(const std::string& destination, int jobId, std::chrono::seconds limit,
                     const std::function<bool()>& stop, const std::function<void()>& between) {
    JobFollower follower(destination, jobId, limit);
    CupsDestination spooler = CupsDestination::findNamed(destination);
    for (;;) {
        std::string state = "pending";
        try {
            if (std::optional<JobOutcome> outcome = follower.check(spooler)) {
                return std::move(*outcome);
            }
        } catch (const SpoolerRequestStopped&) {
            return {JobOutcome::End::Stopped, state, {}, {}, {}};
        }
        const auto next = std::chrono::steady_clock::now() + kLookEvery;
        while (std::chrono::steady_clock::now() < next) {
            if (stop && stop()) {
                return {JobOutcome::End::Stopped, state, {}, {}, {}};
            }
            if (between) {
                between();
            }
            std::this_thread::sleep_for(kStopEvery);
        }
    }
}

}  // namespace rk::qt
