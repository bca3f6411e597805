#include "runs/BatchQueue.h"

#include <chrono>
#include <utility>

namespace zedi {

namespace {

// How often a wait for the next line looks whether the batch is to stop.
constexpr auto kStopLook = std::chrono::milliseconds(50);

}  // namespace

void BatchQueue::add(BatchEntry entry) {
    auto document = std::make_unique<BatchDocument>();
    document->entry = std::move(entry);
    {
        const std::lock_guard lock(mutex_);
        document->index = knownLocked();
        documents_.push_back(std::move(document));
    }
    grown_.notify_all();
}

bool BatchQueue::addWhenTaken(BatchEntry entry, const StopCheck& stopping) {
    {
        std::unique_lock lock(mutex_);
        while (knownLocked() >= taken_.load() + kReadAhead) {
            if (stopping()) {
                return false;
            }
            takenOne_.wait_for(lock, kStopLook);
        }
    }
    add(std::move(entry));
    return true;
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
    return *documents_.at(index - first_);
}

void BatchQueue::release(std::size_t index) {
    std::unique_ptr<BatchDocument> gone;
    {
        const std::lock_guard lock(mutex_);
        gone = std::move(documents_.at(index - first_));
        while (!documents_.empty() && !documents_.front()) {
            documents_.pop_front();
            ++first_;
        }
    }
}

void BatchQueue::forEachHeld(const std::function<void(std::size_t, BatchDocument&)>& visit) {
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < documents_.size(); ++i) {
        if (documents_[i]) {
            visit(first_ + i, *documents_[i]);
        }
    }
}

std::size_t BatchQueue::known() {
    const std::lock_guard lock(mutex_);
    return knownLocked();
}

bool BatchQueue::ended() {
    const std::lock_guard lock(mutex_);
    return ended_;
}

std::optional<std::size_t> BatchQueue::take(const StopCheck& stopping) {
    std::unique_lock lock(mutex_);
    while (taken_.load() >= knownLocked() && !ended_) {
        if (stopping()) {
            return std::nullopt;
        }
        grown_.wait_for(lock, kStopLook);
    }
    if (taken_.load() >= knownLocked()) {
        return std::nullopt;
    }
    const std::size_t index = taken_.fetch_add(1);
    takenOne_.notify_all();
    return index;
}

bool BatchQueue::waitFor(std::size_t index, const StopCheck& stopping) {
    std::unique_lock lock(mutex_);
    while (index >= knownLocked() && !ended_) {
        if (stopping()) {
            return false;
        }
        grown_.wait_for(lock, kStopLook);
    }
    return index < knownLocked();
}

}  // namespace zedi
