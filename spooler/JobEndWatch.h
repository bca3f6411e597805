#pragma once
// A spooler that keeps no history (or that lost a job) no longer knows a job once it has ended:
// asked about it, it says nothing. The notice it sends a subscriber when a job ends still tells
// how the job ended. One watch subscribes to the job ends of one destination and keeps the
// notices it reads, job by job, until their followers take them.
#include <chrono>
#include <map>
#include <optional>

#include "spooler/Spooler.h"

namespace spooler {

// What the notice of a job's end makes of a job the spooler no longer knows.
enum class ForgottenJobEnd {
    Completed,  // the spooler told that it completed: the document is out
    Failed,     // it told that the job was aborted or canceled
    Unknown,    // no notice, or one without an end: the paper may be out or not
};

// Decided on the notice's job-state code alone.
ForgottenJobEnd forgottenJobEnd(const std::optional<JobEndNotice>& notice);

class JobEndWatch {
public:
    // Subscribes through connection (any connection to the destination's spooler). A spooler
    // that refuses leaves the watch without notices for good; one that cannot be asked now is
    // asked again at the next catchUp. Never throws: a document is never failed for want of a
    // notice.
    explicit JobEndWatch(Destination& connection);
    JobEndWatch(const JobEndWatch&) = delete;
    JobEndWatch& operator=(const JobEndWatch&) = delete;

    // Reads the notices that came since the last read and keeps the subscription's lease from
    // running out. Throws SpoolerError when the spooler cannot be asked.
    void catchUp(Destination& connection);
    // The end the spooler told for jobId, taken out of the watch; nullopt when none was told.
    std::optional<JobEndNotice> takeEnd(int jobId);
    // Ends the subscription (a killed run leaves it to its lease).
    void end(Destination& connection) noexcept;

    bool subscribed() const { return subscription_.has_value(); }

private:
    void subscribe(Destination& connection);

    std::optional<int> subscription_;
    bool refused_ = false;
    int next_ = 1;  // the sequence number of the next notice to read
    std::chrono::steady_clock::time_point renewed_;
    // The ends told and not yet taken, by job id: also those of other users' jobs on the same
    // destination, so only the newest few are kept.
    std::map<int, JobEndNotice> ends_;
};

}  // namespace spooler
