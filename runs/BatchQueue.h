#pragma once
// The documents of a batch in list order, as their lines arrive: the workers take them one at a
// time in that order, and the printing side hands them to the spooler in it. A document told is
// let go at once, so that a long streamed list holds only the documents under way and the few
// lines read ahead of them.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "office/BatchList.h"
#include "runs/BatchDocument.h"

namespace zedi {

class BatchQueue {
public:
    // Whether the batch is to stop: waiting for a line ends then.
    using StopCheck = std::function<bool()>;

    // How many documents a list read as it arrives keeps ahead of the workers.
    static constexpr std::size_t kReadAhead = 256;

    // A document for the next list line; the documents already there stay where they are.
    void add(BatchEntry entry);
    // The same for a list read as it arrives: waits while kReadAhead documents wait to be taken.
    // False, and nothing added, when stopping.
    bool addWhenTaken(BatchEntry entry, const StopCheck& stopping);
    // The list has no more lines.
    void end();

    // The document at index (below known(), not yet released). References stay valid while the
    // queue grows, until the document is released.
    BatchDocument& at(std::size_t index);
    // The document at index is told and nobody uses it any more: what it holds goes now.
    void release(std::size_t index);
    // Calls visit with the index and document of each one not yet released, in list order (under
    // the queue's lock: visit must not call the queue).
    void forEachHeld(const std::function<void(std::size_t, BatchDocument&)>& visit);
    // How many documents the list has given so far.
    std::size_t known();
    // Whether the list has ended, and known() is all there will be.
    bool ended();

    // Hands out the index of the next document not yet taken, waiting for its line; nothing once
    // the list has ended with every document taken, or when stopping.
    std::optional<std::size_t> take(const StopCheck& stopping);
    // How many were taken.
    std::size_t taken() const { return taken_.load(); }
    // Waits until the document at index is known; false when the list ended before it, or when
    // stopping.
    bool waitFor(std::size_t index, const StopCheck& stopping);

private:
    std::size_t knownLocked() const { return first_ + documents_.size(); }

    std::mutex mutex_;
    std::condition_variable grown_;
    std::condition_variable takenOne_;
    // From index first_ on; a released one is null until every one before it is released too.
    std::deque<std::unique_ptr<BatchDocument>> documents_;
    std::size_t first_ = 0;
    bool ended_ = false;
    std::atomic<std::size_t> taken_{0};
};

}  // namespace zedi
