#include "runs/BatchQueue.h"

#include <chrono>
#include <utility>

namespace zedi {

namespace {

// How often a wait for the next line looks whether the batch is to stop.
constexpr auto kStopLook = std::chrono::milliseconds(50);

}  // namespace

void BatchQueue::add(BatchEntry entry) {
    {
        const std::lock_guard lock(mutex_);
        documents_.emplace_back().entry = std::move(entry);
    }
    grown_.notify_all();
}

void BatchQueue::end() {
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
    }
    grown_.notify_all();
}

BatchDocument& BatchQueue::at(std::size_t index) {
    const std::lock_guard lock(mutex_);
    return documents_[index];
}

std::size_t BatchQueue::known() {
    const std::lock_guard lock(mutex_);
    return documents_.size();
}

bool BatchQueue::ended() {
    const std::lock_guard lock(mutex_);
    return ended_;
}

std::optional<std::size_t> BatchQueue::take(const StopCheck& stopping) {
    std::unique_lock lock(mutex_);
    while (taken_.load() >= documents_.size() && !ended_) {
        if (stopping()) {
            return std::nullopt;
        }
        grown_.wait_for(lock, kStopLook);
    }
    if (taken_.load() >= documents_.size()) {
        return std::nullopt;
    }
    return taken_.fetch_add(1);
}

bool BatchQueue::waitFor(std::size_t index, const StopCheck& stopping) {
    std::unique_lock lock(mutex_);
    while (index >= documents_.size() && !ended_) {
        if (stopping()) {
            return false;
        }
        grown_.wait_for(lock, kStopLook);
    }
    return index < documents_.size();
}

}  // namespace zedi
