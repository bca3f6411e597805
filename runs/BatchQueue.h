#pragma once
// The documents of a batch in list order, as their lines arrive: the workers take them one at a
// time in that order, and the printing side hands them to the spooler in it.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "office/BatchList.h"
#include "runs/BatchDocument.h"

namespace zedi {

class BatchQueue {
public:
    // Whether the batch is to stop: waiting for a line ends then.
    using StopCheck = std::function<bool()>;

    // A document for the next list line; the documents already there stay where they are.
    void add(BatchEntry entry);
    // The list has no more lines.
    void end();

    // The document at index (below known()). References stay valid while the queue grows.
    BatchDocument& at(std::size_t index);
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
    std::mutex mutex_;
    std::condition_variable grown_;
    std::deque<BatchDocument> documents_;
    bool ended_ = false;
    std::atomic<std::size_t> taken_{0};
};

}  // namespace zedi
