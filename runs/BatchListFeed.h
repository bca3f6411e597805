#pragma once
// A list that arrives over time (standard input from a pipe): each line becomes a document as
// soon as it is read, so that a long-lived batch fed line by line starts on every line at once.
#include <cstddef>
#include <optional>
#include <string>

#include "office/BatchList.h"
#include "runs/BatchQueue.h"

namespace zedi {

// Reads fd up to its end, adding a document to queue for every entry reader makes of a line,
// and then ends the queue; also at a stop, or at a fault. A list larger than limit bytes is a
// fault once it grows beyond it. Returns the fault ("larger than 1 GiB", the read's reason), or
// nothing.
std::optional<std::string> feedListLines(int fd, std::size_t limit, BatchListReader& reader,
                                         BatchQueue& queue, const BatchQueue::StopCheck& stopping);

}  // namespace zedi
