#include "spooler/SpoolerFeed.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "spooler/EarlierJob.h"

namespace spooler {

namespace {

constexpr int kStopEveryMs = 50;
// A full spooler is asked again this often; it frees room as jobs complete.
constexpr int kRetryFullEveryMs = 1000;
// How often the feed's queued jobs are counted again while it holds back.
constexpr int kCountQueuedEveryMs = 500;
// How often the followed jobs are looked at.
constexpr int kLookEveryMs = 250;

std::string waitingText(std::size_t queued, const std::string& destination) {
    return "waiting for the spooler (" + std::to_string(queued) + " jobs queued on " + destination +
           ")";
}

}  // namespace

SpoolerFeed::SpoolerFeed(Rules rules, std::function<bool()> stop, Status status)
    : rules_(rules),
      stop_(std::move(stop)),
      status_(std::move(status)),
      documentDeadline_(std::chrono::steady_clock::now() +
                        std::chrono::seconds(rules_.spoolerWaitSeconds)) {
    if (rules_.waitSeconds > 0) {
        follower_ = std::thread([this] { followAll(); });
    }
}

SpoolerFeed::~SpoolerFeed() {
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    if (follower_.joinable()) {
        follower_.join();
    }
    for (auto& [destination, watch] : watches_) {
        try {
            watch->end(connection(destination));
        } catch (const SpoolerError&) {
            // The subscription's lease ends it.
        }
    }
}

void SpoolerFeed::pause(int milliseconds) {
    for (int slept = 0; slept < milliseconds; slept += kStopEveryMs) {
        if (stop_ && stop_()) {
            throw FeedStopped(
                zedi::englishText(zedi::Message(zedi::MessageId::StoppedWhileWaitingForSpooler)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopEveryMs));
    }
    if (stop_ && stop_()) {
        throw FeedStopped(
            zedi::englishText(zedi::Message(zedi::MessageId::StoppedWhileWaitingForSpooler)));
    }
}

Destination& SpoolerFeed::connection(const std::string& destination) {
    auto found = connections_.find(destination);
    if (found == connections_.end()) {
        found = connections_.emplace(destination, findNamed(destination)).first;
        spoolerSeen_ = true;
    }
    return *found->second;
}

void SpoolerFeed::beginDocument() {
    documentDeadline_ =
        std::chrono::steady_clock::now() + std::chrono::seconds(rules_.spoolerWaitSeconds);
}

bool SpoolerFeed::mayOutwait(const SpoolerError& error) const {
    // A spooler never seen running is not restarting: it is told at once. One that does not
    // answer has had the document's time already.
    const bool restarting = error.code() == ErrorCode::AnswerLost ||
                            (error.code() == ErrorCode::Unreachable && spoolerSeen_);
    return restarting && std::chrono::steady_clock::now() < documentDeadline_;
}

std::optional<int> SpoolerFeed::settleLostAnswer(const std::string& destination, int jobId,
                                                 const std::string& documentKey) {
    const auto unsettled = [&](const zedi::Message& why) {
        return SpoolerError(
            ErrorCode::AnswerLost,
            zedi::Message(zedi::MessageId::MayHavePrinted,
                          {zedi::textPart(destination), zedi::textPart(std::to_string(jobId)),
                           zedi::messagePart(why)}),
            jobId);
    };
    // Without a key the spooler cannot tell whether the job holds the document.
    if (documentKey.empty()) {
        throw unsettled(cannotPrint(zedi::MessageId::SpoolerClosedConnection));
    }
    for (;;) {
        try {
            Destination& spooler = connection(destination);
            spooler.limitRequests(documentDeadline_);
            // The key travels with the document: a job that carries it holds the whole of it.
            if (const std::optional<EarlierJob> job =
                    earlierJobOf(spooler.jobsWithKey(documentKey))) {
                return job->id;
            }
            // A job that never got its document would wait for it at the spooler.
            spooler.cancelJob(jobId);
            return std::nullopt;
        } catch (const SpoolerError& error) {
            connections_.erase(destination);
            if (error.code() == ErrorCode::Stopped) {
                throw;
            }
            if (!mayOutwait(error)) {
                throw unsettled(error.message());
            }
        }
        pause(kAskAgainEveryMs);
    }
}

void SpoolerFeed::watchEnds(const std::string& destination) {
    {
        const std::lock_guard lock(mutex_);
        if (watches_.contains(destination)) {
            return;
        }
    }
    Destination* spooler = nullptr;
    try {
        spooler = &connection(destination);
    } catch (const SpoolerError&) {
        return;  // the next job's submission or look tells why
    }
    auto watch = std::make_unique<JobEndWatch>(*spooler);
    const std::lock_guard lock(mutex_);
    watches_.emplace(destination, std::move(watch));
}

void SpoolerFeed::waitForRoom(const std::string& destination) {
    bool told = false;
    while (queued_.size() >= static_cast<std::size_t>(std::max(1, rules_.maxQueuedJobs))) {
        // Forget the jobs that have left the spooler's active ones (completed or ended otherwise).
        std::vector<std::string> destinations;
        for (const auto& job : queued_) {
            if (std::find(destinations.begin(), destinations.end(), job.first) ==
                destinations.end()) {
                destinations.push_back(job.first);
            }
        }
        for (const std::string& name : destinations) {
            // Waiting for room is the spooler working, not failing to answer: the document's time
            // starts once there is room.
            const std::optional<std::vector<int>> active = throughRestarts([&] {
                Destination& spooler = connection(name);
                spooler.limitRequests(std::chrono::steady_clock::time_point::max());
                return spooler.activeJobIds();
            });
            if (!active) {
                continue;
            }
            std::erase_if(queued_, [&](const std::pair<std::string, int>& job) {
                return job.first == name &&
                       std::find(active->begin(), active->end(), job.second) == active->end();
            });
        }
        if (queued_.size() < static_cast<std::size_t>(std::max(1, rules_.maxQueuedJobs))) {
            break;
        }
        if (!told && status_) {
            status_(waitingText(queued_.size(), destination));
            told = true;
        }
        pause(kCountQueuedEveryMs);
    }
}

int SpoolerFeed::submit(const std::string& destination, int descriptor, const std::string& jobName,
                        const std::optional<std::string>& inputSlot,
                        const std::string& documentKey) {
    if (rules_.waitSeconds > 0) {
        watchEnds(destination);
    }
    waitForRoom(destination);
    beginDocument();
    for (;;) {
        try {
            Destination& spooler = connection(destination);
            spooler.limitRequests(documentDeadline_);
            const int job = spooler.submitPdf(descriptor, jobName, inputSlot, documentKey);
            queued_.emplace_back(destination, job);
            return job;
        } catch (const SpoolerError& error) {
            connections_.erase(destination);
            if (error.code() == ErrorCode::AnswerLost && error.jobId() > 0) {
                // The spooler's job is decided by what the spooler holds, never taken as refused.
                if (const std::optional<int> job =
                        settleLostAnswer(destination, error.jobId(), documentKey)) {
                    queued_.emplace_back(destination, *job);
                    return *job;
                }
                continue;  // the document did not arrive whole: it is sent again
            }
            if (error.code() != ErrorCode::Full || !rules_.waitWhileFull) {
                if (!mayOutwait(error)) {
                    throw;
                }
                pause(kAskAgainEveryMs);
                continue;
            }
            // A refused request can leave the connection in the middle of a document: the next
            // try gets a fresh one.
            if (status_) {
                const std::optional<std::vector<int>> active =
                    throughRestarts([&] { return connection(destination).activeJobIds(); });
                status_(waitingText(active ? active->size() : queued_.size(), destination));
            }
            pause(kRetryFullEveryMs);
            beginDocument();  // a full spooler answers: its wait is not the document's time
        } catch (...) {
            connections_.erase(destination);
            throw;
        }
    }
}

void SpoolerFeed::follow(const std::string& destination, int jobId,
                         std::function<void(const JobOutcome&)> ended, bool cancelAtLimit) {
    watchEnds(destination);
    {
        const std::lock_guard lock(mutex_);
        followed_.push_back({JobFollower(destination, jobId,
                                         std::chrono::seconds(rules_.waitSeconds), cancelAtLimit),
                             std::move(ended)});
    }
    changed_.notify_all();
}

void SpoolerFeed::finish() {
    std::unique_lock lock(mutex_);
    finishing_ = true;
    changed_.notify_all();
    while (!followed_.empty() && !(stop_ && stop_())) {
        changed_.wait_for(lock, std::chrono::milliseconds(kStopEveryMs));
    }
}

void SpoolerFeed::leaveToTheSpooler() {
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    changed_.notify_all();
    if (follower_.joinable()) {
        follower_.join();
    }
    // Only this thread is left to touch the list now.
    for (Followed& job : followed_) {
        job.ended(job.follower.left());
    }
    followed_.clear();
}

void SpoolerFeed::followAll() {
    // The follower's own connections: a connection serves one thread.
    std::map<std::string, std::unique_ptr<Destination>> spoolers;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_ && stop_()) {
            return;  // the jobs are left to the spooler
        }
        if (followed_.empty()) {
            if (finishing_) {
                return;
            }
            changed_.wait_for(lock, std::chrono::milliseconds(kStopEveryMs));
            continue;
        }
        // Looked at without the lock: submissions go on meanwhile. Only this thread removes.
        const std::size_t count = followed_.size();
        lock.unlock();
        std::vector<std::size_t> ended;
        std::vector<JobOutcome> outcomes;
        // Once the spooler cannot be asked, the other jobs are not asked in the same round:
        // a frozen spooler would make each of them wait for the request time limit.
        std::optional<zedi::Message> outage;
        // Each destination's notices are read once a round, before its jobs are looked at.
        std::set<std::string> caughtUp;
        for (std::size_t i = 0; i < count; ++i) {
            Followed* job = nullptr;
            JobEndWatch* ends = nullptr;
            {
                const std::lock_guard look(mutex_);
                job = &followed_[i];
                if (const auto watch = watches_.find(job->follower.destination());
                    watch != watches_.end()) {
                    ends = watch->second.get();
                }
            }
            std::optional<JobOutcome> outcome;
            try {
                if (outage) {
                    throw SpoolerError(ErrorCode::Unreachable, *outage);
                }
                auto found = spoolers.find(job->follower.destination());
                if (found == spoolers.end()) {
                    found = spoolers
                                .emplace(job->follower.destination(),
                                         findNamed(job->follower.destination()))
                                .first;
                }
                if (ends != nullptr && caughtUp.insert(job->follower.destination()).second) {
                    ends->catchUp(*found->second);
                }
                outcome = job->follower.check(*found->second, ends);
            } catch (const SpoolerError& error) {
                if (error.code() == ErrorCode::Stopped) {
                    return;
                }
                // A new connection next round: the spooler may be starting again.
                spoolers.erase(job->follower.destination());
                if (error.code() == ErrorCode::NoSuchDestination) {
                    outcome = job->follower.gone();  // the spooler answered: told at once
                } else {
                    outage = error.message();
                    outcome = job->follower.outage(error.message());
                }
            } catch (const std::exception& error) {
                outcome =
                    JobOutcome{JobOutcome::End::Failed, "unknown", zedi::verbatim(error.what())};
            }
            if (stop_ && stop_()) {
                return;
            }
            if (outcome) {
                ended.push_back(i);
                outcomes.push_back(std::move(*outcome));
            }
        }
        // Told in the order they were handed over, and removed only then, so that finish()
        // returns after the last has been told.
        for (std::size_t k = 0; k < ended.size(); ++k) {
            Followed* job = nullptr;
            {
                const std::lock_guard look(mutex_);
                job = &followed_[ended[k]];
            }
            job->ended(outcomes[k]);
        }
        lock.lock();
        for (std::size_t k = ended.size(); k-- > 0;) {
            followed_.erase(followed_.begin() + static_cast<std::ptrdiff_t>(ended[k]));
        }
        lock.unlock();
        changed_.notify_all();
        for (int slept = 0; slept < kLookEveryMs && !(stop_ && stop_()); slept += kStopEveryMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kStopEveryMs));
        }
        lock.lock();
    }
}

}  // namespace spooler
