#include "spooler/JobEndWatch.h"

#include <algorithm>
#include <utility>

namespace spooler {

namespace {

// Short, so that a run that is killed leaves no subscription behind for long; renewed as it is
// read, well before it runs out.
constexpr int kLeaseSeconds = 120;
constexpr std::chrono::seconds kRenewEvery{kLeaseSeconds / 3};
// Ends kept for jobs nobody has taken yet: far more than a round of the followers sees end.
constexpr std::size_t kEndsKept = 4096;

}  // namespace

ForgottenJobEnd forgottenJobEnd(const std::optional<JobEndNotice>& notice) {
    if (!notice) {
        return ForgottenJobEnd::Unknown;
    }
    switch (notice->state) {
        case JobState::Completed:
            return ForgottenJobEnd::Completed;
        case JobState::Aborted:
        case JobState::Canceled:
            return ForgottenJobEnd::Failed;
        case JobState::Pending:
        case JobState::Held:
        case JobState::Processing:
        case JobState::Stopped:
        case JobState::Unknown:
            break;
    }
    // A notice of a job on its way tells nothing of how it ended.
    return ForgottenJobEnd::Unknown;
}

JobEndWatch::JobEndWatch(Destination& connection) {
    try {
        subscribe(connection);
    } catch (const SpoolerError&) {
        // Asked again at the next catchUp.
    }
}

void JobEndWatch::subscribe(Destination& connection) {
    subscription_ = connection.subscribeToJobEnds(kLeaseSeconds);
    refused_ = !subscription_;
    next_ = 1;
    renewed_ = std::chrono::steady_clock::now();
}

void JobEndWatch::catchUp(Destination& connection) {
    if (!subscription_) {
        if (!refused_) {
            subscribe(connection);
        }
        return;
    }
    std::optional<JobEndNotices> read = connection.jobEndNotices(*subscription_, next_);
    if (read) {
        for (JobEndNotice& notice : read->notices) {
            const int job = notice.jobId;
            ends_[job] = std::move(notice);
        }
        next_ = std::max(next_, read->next);
        while (ends_.size() > kEndsKept) {
            ends_.erase(ends_.begin());  // the oldest job: ids only grow
        }
    }
    const bool renewalDue = std::chrono::steady_clock::now() - renewed_ >= kRenewEvery;
    if (read && renewalDue && connection.renewSubscription(*subscription_, kLeaseSeconds)) {
        renewed_ = std::chrono::steady_clock::now();
    } else if (!read || renewalDue) {
        // Gone (its lease ran out while the spooler was away): a new one for the jobs to come.
        subscription_.reset();
        subscribe(connection);
    }
}

std::optional<JobEndNotice> JobEndWatch::takeEnd(int jobId) {
    const auto found = ends_.find(jobId);
    if (found == ends_.end()) {
        return std::nullopt;
    }
    JobEndNotice notice = std::move(found->second);
    ends_.erase(found);
    return notice;
}

void JobEndWatch::end(Destination& connection) noexcept {
    if (subscription_) {
        connection.cancelSubscription(*subscription_);
        subscription_.reset();
    }
}

}  // namespace spooler
