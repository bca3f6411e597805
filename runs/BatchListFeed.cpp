#include "runs/BatchListFeed.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include "office/Message.h"

namespace zedi {

namespace {

// How long a read waits for the next bytes before it looks whether the batch is to stop.
constexpr int kStopLookMs = 50;

// Whether fd has bytes (or its end) to read; false when the wait was cut short.
bool readable(int fd) {
    pollfd wanted{fd, POLLIN, 0};
    return ::poll(&wanted, 1, kStopLookMs) > 0;
}

// Reads fd until its end, a stop or a fault (set in fault), handing take every complete line.
template <typename Take>
void readLines(int fd, std::size_t limit, std::array<char, 65536>& buffer, std::string& partial,
               std::size_t& total, const Take& take, const BatchQueue::StopCheck& stopping,
               std::optional<std::string>& fault) {
    while (!stopping()) {
        if (!readable(fd)) {
            continue;
        }
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            fault = systemErrorText(errno);
            return;
        }
        if (got == 0) {
            if (!partial.empty()) {
                take(partial);  // the last line needs no line break
            }
            return;
        }
        total += static_cast<std::size_t>(got);
        if (total > limit) {
            fault = "larger than 1 GiB";
            return;
        }
        std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
        for (std::size_t end = bytes.find('\n'); end != std::string_view::npos;
             end = bytes.find('\n')) {
            if (partial.empty()) {
                take(bytes.substr(0, end));
            } else {
                partial.append(bytes.substr(0, end));
                take(partial);
                partial.clear();
            }
            bytes.remove_prefix(end + 1);
        }
        partial.append(bytes);
    }
}

}  // namespace

std::optional<std::string> feedListLines(int fd, std::size_t limit, BatchListReader& reader,
                                         BatchQueue& queue, const BatchQueue::StopCheck& stopping) {
    std::optional<std::string> fault;
    std::string partial;  // the bytes of a line whose line break has not come yet
    std::size_t total = 0;
    std::array<char, 65536> buffer{};
    const auto take = [&](std::string_view line) {
        if (std::optional<BatchEntry> entry = reader.line(line)) {
            queue.addWhenTaken(std::move(*entry), stopping);
        }
    };
    try {
        readLines(fd, limit, buffer, partial, total, take, stopping, fault);
    } catch (const std::bad_alloc&) {
        fault = "Out of memory";
    }
    queue.end();
    return fault;
}

}  // namespace zedi
