#include "runs/BatchWorkers.h"

#include <time.h>

#include <atomic>
#include <cstdint>

#include "spooler/Spooler.h"

namespace zedi {

namespace {

// CLOCK_MONOTONIC nanoseconds of the first stop; 0: none noted.
std::atomic<std::int64_t> stopNanoseconds{0};

std::int64_t monotonicNanoseconds() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

void noteStopTime() noexcept {
    std::int64_t none = 0;
    stopNanoseconds.compare_exchange_strong(none, monotonicNanoseconds());
    spooler::interruptRequests();
}

BatchWorkers::~BatchWorkers() {
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.detach();  // left at work by a stop: the process ends under it
        }
    }
}

void BatchWorkers::start(std::size_t count, const std::function<void()>& work) {
    for (std::size_t i = 0; i < count; ++i) {
        {
            const std::lock_guard lock(mutex_);
            ++running_;
        }
        threads_.emplace_back([this, work] {
            work();
            {
                const std::lock_guard lock(mutex_);
                --running_;
            }
            ended_.notify_all();
        });
    }
}

bool BatchWorkers::join(const std::function<bool()>& stopping) {
    std::int64_t seen = 0;
    {
        std::unique_lock lock(mutex_);
        while (running_ > 0) {
            ended_.wait_for(lock, std::chrono::milliseconds(20));
            if (running_ == 0 || !stopping()) {
                continue;
            }
            const std::int64_t now = monotonicNanoseconds();
            if (seen == 0) {
                const std::int64_t noted = stopNanoseconds.load();
                seen = noted != 0 ? noted : now;
            }
            if (now - seen >= std::chrono::nanoseconds(kStopGrace).count()) {
                return false;
            }
        }
    }
    for (std::thread& thread : threads_) {
        thread.join();
    }
    threads_.clear();
    return true;
}

}  // namespace zedi
