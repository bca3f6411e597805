#include "spooler/JobFollower.h"

#include <memory>
#include <thread>
#include <utility>

#include "spooler/DestinationState.h"

namespace spooler {

namespace {

// How often the spooler is asked: a job takes a few hundred milliseconds at the least.
constexpr std::chrono::milliseconds kLookEvery{250};
constexpr std::chrono::milliseconds kStopEvery{50};

}  // namespace

JobFollower::JobFollower(std::string destination, int jobId, std::chrono::seconds limit)
    : destination_(std::move(destination)),
      jobId_(jobId),
      limit_(limit),
      deadline_(std::chrono::steady_clock::now() + limit) {}

JobOutcome JobFollower::failed(const std::string& state, const std::string& reason) const {
    return {JobOutcome::End::Failed, state,
            "printer \"" + destination_ + "\" did not print job " + std::to_string(jobId_) + ": " +
                reason};
}

JobOutcome JobFollower::unknown(const std::string& reason) const {
    return {JobOutcome::End::Unknown, jobStateName(lastState_),
            "printer \"" + destination_ + "\" may have printed job " + std::to_string(jobId_) +
                ": " + reason + "; look at the paper, or ask the spooler (lpstat -W completed -o " +
                destination_ + ")"};
}

std::optional<JobOutcome> JobFollower::outage(const std::string& why) const {
    if (std::chrono::steady_clock::now() < deadline_) {
        return std::nullopt;
    }
    return unknown("the spooler could not be asked for " + std::to_string(limit_.count()) + " s (" +
                   why + ")");
}

JobOutcome JobFollower::left() const {
    // A job not looked at yet has no state to tell.
    return {JobOutcome::End::Left,
            lastState_ == JobState::Unknown ? std::string() : jobStateName(lastState_),
            {}};
}

std::optional<JobOutcome> JobFollower::check(Destination& spooler) {
    const std::optional<JobStatus> status = spooler.jobStatus(jobId_);
    if (!status) {
        // Forgotten: a spooler that keeps no history forgets a job as it completes, one that
        // lost its files forgets it unprinted. Had it said how the job ended, it would have
        // been told already.
        return unknown("the spooler no longer knows the job");
    }
    lastState_ = status->state;
    const std::string state = jobStateName(status->state);
    if (status->state == JobState::Completed) {
        return JobOutcome{JobOutcome::End::Completed, state, {}};
    }
    if (status->state == JobState::Aborted || status->state == JobState::Canceled) {
        std::string reason = status->reasons.empty() ? "job-" + state : status->reasons;
        if (!status->printerMessage.empty()) {
            reason += "; " + status->printerMessage;
        }
        return failed(state, reason);
    }
    if (std::chrono::steady_clock::now() >= deadline_) {
        spooler.cancelJob(jobId_);
        // Why the job waited is mostly the printer's: a stopped queue, a jam, no paper.
        std::string why = "not completed after " + std::to_string(limit_.count()) + " s";
        if (const std::optional<DestinationState> printer = destinationState(destination_)) {
            why += "; " + stateInWords(destination_, *printer);
        }
        return failed(state, why);
    }
    return std::nullopt;
}

JobOutcome followJob(const std::string& destination, int jobId, std::chrono::seconds limit,
                     const std::function<bool()>& stop, const std::function<void()>& between) {
    JobFollower follower(destination, jobId, limit);
    std::unique_ptr<Destination> spooler;
    for (;;) {
        std::string state = "pending";
        try {
            if (!spooler) {
                spooler = findNamed(destination);
            }
            if (std::optional<JobOutcome> outcome = follower.check(*spooler)) {
                return std::move(*outcome);
            }
        } catch (const SpoolerError& error) {
            if (error.code() == ErrorCode::Stopped) {
                return {JobOutcome::End::Stopped, state, {}};
            }
            // Asked again on a new connection: the spooler may be starting again.
            spooler.reset();
            if (std::optional<JobOutcome> outcome = follower.outage(error.what())) {
                return std::move(*outcome);
            }
        }
        const auto next = std::chrono::steady_clock::now() + kLookEvery;
        while (std::chrono::steady_clock::now() < next) {
            if (stop && stop()) {
                return {JobOutcome::End::Stopped, state, {}};
            }
            if (between) {
                between();
            }
            std::this_thread::sleep_for(kStopEvery);
        }
    }
}

}  // namespace spooler
