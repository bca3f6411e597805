#include "runs/OpenFileBudget.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace zedi {

namespace {

// The descriptors open now.
std::size_t openFilesNow(std::size_t limit) {
    std::error_code error;
    std::size_t open = 0;
    for (std::filesystem::directory_iterator entry("/proc/self/fd", error), end;
         !error && entry != end; entry.increment(error)) {
        ++open;
    }
    if (!error && open > 0) {
        return open - 1;  // the listing's own
    }
    open = 0;
    for (int fd = 0; static_cast<std::size_t>(fd) < limit; ++fd) {
        open += ::fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    }
    return open;
}

}  // namespace

std::size_t openFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 0;
    }
    return static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t workersForOpenFiles(std::size_t wanted, bool printing) {
    const std::size_t limit = openFileLimit();
    if (limit == 0) {
        return wanted;
    }
    const std::size_t taken = openFilesNow(limit) + (printing ? kOpenFilesBesidePrintingWorkers
                                                              : kOpenFilesBesidePdfWorkers);
    const std::size_t each = printing ? kOpenFilesPerPrintingWorker : kOpenFilesPerPdfWorker;
    const std::size_t room = limit > taken ? (limit - taken) / each : 0;
    return std::clamp<std::size_t>(room, 1, std::max<std::size_t>(wanted, 1));
}

std::size_t followedJobsForOpenFiles(std::size_t workers) {
    const std::size_t limit = openFileLimit();
    if (limit == 0) {
        return std::numeric_limits<std::size_t>::max();
    }
    const std::size_t taken = openFilesNow(limit) + kOpenFilesBesidePrintingWorkers +
                              workers * kOpenFilesPerPrintingWorker;
    return limit > taken ? std::max<std::size_t>(limit - taken, 1) : 1;
}

}  // namespace zedi
