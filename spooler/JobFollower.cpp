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

using zedi::MessageId;
using zedi::textPart;

}  // namespace

JobFollower::JobFollower(std::string destination, int jobId, std::chrono::seconds limit,
                         bool cancelAtLimit)
    : destination_(std::move(destination)),
      jobId_(jobId),
      limit_(limit),
      cancelAtLimit_(cancelAtLimit),
      deadline_(std::chrono::steady_clock::now() + limit) {}

JobOutcome JobFollower::failed(const std::string& state, zedi::Message reason) const {
    return {JobOutcome::End::Failed, state,
            zedi::Message(MessageId::JobNotPrinted,
                          {textPart(destination_), textPart(std::to_string(jobId_)),
                           zedi::messagePart(std::move(reason))})};
}

JobOutcome JobFollower::unknown(zedi::Message reason) const {
    return {JobOutcome::End::Unknown, jobStateName(lastState_),
            zedi::Message(MessageId::MayHavePrinted,
                          {textPart(destination_), textPart(std::to_string(jobId_)),
                           zedi::messagePart(std::move(reason))})};
}

std::optional<JobOutcome> JobFollower::outage(const zedi::Message& why) const {
    if (std::chrono::steady_clock::now() < deadline_) {
        return std::nullopt;
    }
    return unknown(
        zedi::Message(MessageId::SpoolerNotAskedFor,
                      {textPart(std::to_string(limit_.count())), zedi::messagePart(why)}));
}

JobOutcome JobFollower::gone() const {
    return unknown(zedi::Message(MessageId::DestinationGone, {textPart(destination_)}));
}

JobOutcome JobFollower::left() const {
    // A job not looked at yet has no state to tell.
    return {JobOutcome::End::Left,
            lastState_ == JobState::Unknown ? std::string() : jobStateName(lastState_),
            {}};
}

JobOutcome JobFollower::forgotten(Destination& spooler, JobEndWatch* ends) {
    // A spooler that keeps no history forgets a job as it ends, one that lost its files forgets
    // it unprinted. Had the spooler said how the job ended, it would have been told already;
    // what is left is the notice of its end, read now since it may have come after the last
    // read.
    std::optional<JobEndNotice> notice;
    if (ends != nullptr) {
        ends->catchUp(spooler);
        notice = ends->takeEnd(jobId_);
    }
    switch (forgottenJobEnd(notice)) {
        case ForgottenJobEnd::Completed:
            lastState_ = JobState::Completed;
            return {JobOutcome::End::Completed, jobStateName(notice->state), {}};
        case ForgottenJobEnd::Failed: {
            lastState_ = notice->state;
            const std::string state = jobStateName(notice->state);
            return failed(
                state, zedi::verbatim(notice->reasons.empty() ? "job-" + state : notice->reasons));
        }
        case ForgottenJobEnd::Unknown:
            break;
    }
    return unknown(zedi::Message(MessageId::JobNoLongerKnown));
}

std::optional<JobOutcome> JobFollower::check(Destination& spooler, JobEndWatch* ends) {
    const std::optional<JobStatus> status = spooler.jobStatus(jobId_);
    if (!status) {
        return forgotten(spooler, ends);
    }
    lastState_ = status->state;
    const std::string state = jobStateName(status->state);
    const bool ended = status->state == JobState::Completed || status->state == JobState::Aborted ||
                       status->state == JobState::Canceled;
    if (ended && ends != nullptr) {
        ends->takeEnd(jobId_);  // told by the spooler itself: its notice is not needed
    }
    if (status->state == JobState::Completed) {
        return JobOutcome{JobOutcome::End::Completed, state, {}};
    }
    if (status->state == JobState::Aborted || status->state == JobState::Canceled) {
        std::string reason = status->reasons.empty() ? "job-" + state : status->reasons;
        if (!status->printerMessage.empty()) {
            reason += "; " + status->printerMessage;
        }
        return failed(state, zedi::verbatim(reason));
    }
    if (std::chrono::steady_clock::now() >= deadline_) {
        if (!cancelAtLimit_) {
            // Another run's job: whoever sent it decides about it; it may still print.
            return JobOutcome{
                JobOutcome::End::Left, state,
                zedi::Message(MessageId::EarlierJobStillWaiting,
                              {textPart(destination_), textPart(std::to_string(jobId_)),
                               textPart(std::to_string(limit_.count()))})};
        }
        spooler.cancelJob(jobId_);
        // Why the job waited is mostly the printer's: a stopped queue, a jam, no paper.
        const std::string seconds = std::to_string(limit_.count());
        if (const std::optional<DestinationState> printer = destinationState(destination_)) {
            return failed(state, zedi::Message(MessageId::NotCompletedAfterBecause,
                                               {textPart(seconds), zedi::messagePart(stateMessage(
                                                                       destination_, *printer))}));
        }
        return failed(state, zedi::Message(MessageId::NotCompletedAfter, {textPart(seconds)}));
    }
    return std::nullopt;
}

JobOutcome followJob(const std::string& destination, int jobId, std::chrono::seconds limit,
                     const std::function<bool()>& stop, const std::function<void()>& between,
                     JobEndWatch* ends, bool cancelAtLimit) {
    JobFollower follower(destination, jobId, limit, cancelAtLimit);
    std::unique_ptr<Destination> spooler;
    for (;;) {
        std::string state = "pending";
        try {
            if (!spooler) {
                spooler = findNamed(destination);
            }
            if (ends != nullptr) {
                // Kept up with as the job is followed: a busy destination's notices of other
                // jobs could push this one's out before the job is missed.
                ends->catchUp(*spooler);
            }
            if (std::optional<JobOutcome> outcome = follower.check(*spooler, ends)) {
                return std::move(*outcome);
            }
        } catch (const SpoolerError& error) {
            if (error.code() == ErrorCode::Stopped) {
                return {JobOutcome::End::Stopped, state, {}};
            }
            if (error.code() == ErrorCode::NoSuchDestination) {
                return follower.gone();
            }
            // Asked again on a new connection: the spooler may be starting again.
            spooler.reset();
            if (std::optional<JobOutcome> outcome = follower.outage(error.message())) {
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
