#pragma once
// A batch's worker threads, and how long a stop waits for them. A stop ends the batch within a
// second whatever one document is doing: a worker that has not finished its document by then is
// left to the end of the process, which must then come without returning through anything that
// worker uses.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zedi {

// How long after a stop signal the documents under way may take to finish.
inline constexpr std::chrono::milliseconds kStopGrace{600};

// For the stop signal's handler (async-signal-safe): notes when the first stop came, then runs
// the spooler's interruption.
void noteStopTime() noexcept;

class BatchWorkers {
public:
    BatchWorkers() = default;
    ~BatchWorkers();
    BatchWorkers(const BatchWorkers&) = delete;
    BatchWorkers& operator=(const BatchWorkers&) = delete;

    // Starts count threads, each running work once.
    void start(std::size_t count, const std::function<void()>& work);
    // Waits until every worker has ended, and true; once stopping() holds, only until kStopGrace
    // after the stop (as noteStopTime noted it, else from when this wait first saw it): false
    // then, the workers still at work left running.
    bool join(const std::function<bool()>& stopping);

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    std::size_t running_ = 0;
    std::vector<std::thread> threads_;
};

}  // namespace zedi
