#pragma once
// A job the spooler accepted is not yet a job printed: a jam, a filter or a backend that fails
// ends it aborted after the spooler took it. Following the job to its end tells the two apart.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "office/Message.h"
#include "spooler/JobEndWatch.h"
#include "spooler/Spooler.h"

namespace spooler {

struct JobOutcome {
    // Unknown: the spooler could not say how the job ended (it forgot the job, or could not be
    // asked until the time was up); its paper may be out. Left: the wait was stopped and the job
    // stays with the spooler, which may still print it.
    enum class End { Completed, Failed, Stopped, Unknown, Left };
    End end = End::Failed;
    // The job's state in the spooler's words ("completed", "aborted", "canceled", or the last
    // one it told when the time ran out, the wait was stopped or the job was forgotten; empty
    // for a job left at a stop before the spooler was asked about it).
    std::string state;
    // Failed: printer "<dest>" did not print job <id>: <the spooler's reason>. Unknown: what
    // is not known and how to find out.
    std::optional<zedi::Message> message;

    // The message in English; empty when there is none.
    std::string text() const { return message ? zedi::englishText(*message) : std::string(); }
};

// One job, looked at again and again until it has ended or its time is up.
class JobFollower {
public:
    // cancelAtLimit false: the job is not this run's (an earlier run sent it), so when the
    // time is up it is left to the spooler, still waiting, rather than cancelled.
    JobFollower(std::string destination, int jobId, std::chrono::seconds limit,
                bool cancelAtLimit = true);

    // One look through spooler (a connection to any destination of the same spooler). The
    // outcome once the job has ended; when the time is up the job is cancelled first, so that
    // nothing prints later behind the caller's back (a job followed without cancelAtLimit is
    // Left instead, with a message saying it still waits). A job the spooler no longer knows is
    // decided by the notice of its end that ends (the watch of its destination) holds, when
    // given. Throws SpoolerError Stopped at a stop, and OutputError when the spooler cannot be
    // asked.
    std::optional<JobOutcome> check(Destination& spooler, JobEndWatch* ends = nullptr);
    // The spooler could not be asked (not running, restarting, not answering, answering with
    // an error): nothing is known of the job, so it is followed on; Unknown once its time is
    // up.
    std::optional<JobOutcome> outage(const zedi::Message& why) const;
    // The spooler answered that it has no destination of that name any more (deleted while its
    // jobs were followed): the outcome at once, since no wait brings it back.
    JobOutcome gone() const;
    // The wait is given up at a stop: the job stays with the spooler.
    JobOutcome left() const;

    const std::string& destination() const { return destination_; }
    int jobId() const { return jobId_; }

private:
    JobOutcome failed(const std::string& state, zedi::Message reason) const;
    JobOutcome unknown(zedi::Message reason) const;
    JobOutcome forgotten(Destination& spooler, JobEndWatch* ends);

    std::string destination_;
    int jobId_;
    std::chrono::seconds limit_;
    bool cancelAtLimit_ = true;
    std::chrono::steady_clock::time_point deadline_;
    JobState lastState_ = JobState::Unknown;  // what the spooler said last
};

// Follows the job on destination until it ends, its time is up or stop() says so (asked at
// least every 50 ms; the job is then left to the spooler). between, when given, runs while
// waiting (a window's events). A spooler that cannot be asked is asked again until the time is
// up (the outcome is then Unknown). ends, when given, is the destination's watch, made before
// the job was sent: it is kept up with at every look. cancelAtLimit as JobFollower says.
JobOutcome followJob(const std::string& destination, int jobId, std::chrono::seconds limit,
                     const std::function<bool()>& stop, const std::function<void()>& between = {},
                     JobEndWatch* ends = nullptr, bool cancelAtLimit = true);

}  // namespace spooler
