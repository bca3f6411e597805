#pragma once
// A long run of jobs for the spooler, handed over in order without overfilling it: a spooler
// keeps only so many jobs and refuses the next one, and a month-end batch must not lose a
// document to that.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "spooler/JobFollower.h"
#include "spooler/Spooler.h"

namespace spooler {

// A wait of the feed was given up because stop() said so.
class FeedStopped : public rk::OutputError {
public:
    using rk::OutputError::OutputError;
};

class SpoolerFeed {
public:
    struct Rules {
        int maxQueuedJobs = 100;  // the feed's jobs the spooler holds and has not completed
        int waitSeconds = 0;      // more than 0: each followed job's time to complete
        // One document's time at a spooler that does not answer or restarts: its look for an
        // earlier job, its wait for room and its submission together.
        int spoolerWaitSeconds = 30;
        // A full spooler is waited for (a batch); false: its refusal is thrown (one document).
        bool waitWhileFull = true;
    };
    using Status = std::function<void(const std::string& text)>;

    // stop is asked at least every 50 ms while the feed waits; status is told what it waits for.
    SpoolerFeed(Rules rules, std::function<bool()> stop, Status status);
    ~SpoolerFeed();
    SpoolerFeed(const SpoolerFeed&) = delete;
    SpoolerFeed& operator=(const SpoolerFeed&) = delete;

    // Starts the next document's time (Rules::spoolerWaitSeconds).
    void beginDocument();
    // The spooler has answered the caller: not reaching it from now on is a restart.
    void spoolerAnswered() { spoolerSeen_ = true; }

    // Runs request (a call to the spooler that throws SpoolerError) and, while the spooler
    // restarts (not running once it has been seen running, or its answer lost), again within
    // the document's time. Throws as request does once that is up.
    template <class Request>
    auto throughRestarts(Request&& request) -> decltype(request()) {
        for (;;) {
            try {
                auto answer = request();
                spoolerSeen_ = true;
                return answer;
            } catch (const SpoolerError& error) {
                if (!mayOutwait(error)) {
                    throw;
                }
            }
            pause(kAskAgainEveryMs);
        }
    }

    // Sends the PDF open on descriptor to destination as Destination::submitPdf does, first
    // waiting while maxQueuedJobs of the feed's jobs are still on the spooler; a spooler that is
    // full (ErrorCode::Full) is waited for and given the same document again until it takes it.
    // A spooler that restarts is waited for within the document's time: a document not taken
    // whole is sent again, and one whose answer was lost once it was sent is looked for at the
    // spooler by documentKey. Returns the job id. Throws FeedStopped (or SpoolerError Stopped)
    // when stopped, SpoolerError when the job is refused for another cause or the time is up
    // (AnswerLost with the job's id when the spooler never said whether it holds the document).
    int submit(const std::string& destination, int descriptor, const std::string& jobName,
               const std::optional<std::string>& inputSlot, const std::string& documentKey);

    // Follows the job on a thread of the feed for waitSeconds; ended is told there once the job
    // has ended or its time ran out, never for a job still followed when stop() says so. A job
    // the spooler forgets is decided by the notice of its end: the feed subscribes to the job
    // ends of each destination it sends to or follows on, once, and cancels that at its end.
    // cancelAtLimit false for a job an earlier run sent: left waiting when the time runs out.
    void follow(const std::string& destination, int jobId,
                std::function<void(const JobOutcome&)> ended, bool cancelAtLimit = true);
    // Returns once every followed job has ended, or at a stop.
    void finish();
    // At a stop, after finish(): tells each job still followed, in the order handed over, that
    // it was left to the spooler (JobOutcome::End::Left), on the calling thread.
    void leaveToTheSpooler();

private:
    static constexpr int kAskAgainEveryMs = 250;

    // Whether the request that failed so is asked again: the spooler restarts and the
    // document's time is not up.
    bool mayOutwait(const SpoolerError& error) const;
    // The job that holds the document whose answer was lost after job jobId was made for it;
    // nullopt when the document never arrived whole (the job is then cancelled).
    std::optional<int> settleLostAnswer(const std::string& destination, int jobId,
                                        const std::string& documentKey);
    Destination& connection(const std::string& destination);
    // The destination's watch, made before its first job is sent or followed.
    void watchEnds(const std::string& destination);
    void waitForRoom(const std::string& destination);
    // Sleeps for about milliseconds; throws FeedStopped at a stop.
    void pause(int milliseconds);
    void followAll();

    struct Followed {
        JobFollower follower;
        std::function<void(const JobOutcome&)> ended;
    };

    Rules rules_;
    std::function<bool()> stop_;
    Status status_;
    std::map<std::string, std::unique_ptr<Destination>> connections_;
    // The feed's jobs not yet seen completed, by destination.
    std::vector<std::pair<std::string, int>> queued_;
    // The current document's time at the spooler ends then.
    std::chrono::steady_clock::time_point documentDeadline_;
    // The spooler has answered once: from then on, not reaching it is a restart to wait for.
    bool spoolerSeen_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    // A deque: what the follower looks at stays in place while more are handed over.
    std::deque<Followed> followed_;
    // Made on the submitting thread, read by the follower's; a watch stays until the feed ends.
    std::map<std::string, std::unique_ptr<JobEndWatch>> watches_;
    bool finishing_ = false;
    std::thread follower_;
};

}  // namespace spooler
