#include "runs/BatchProgress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace zedi {

namespace {

// Whether two descriptors are the same terminal, where the lines written to one run into those
// written to the other.
bool sameTerminal(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::isatty(a) == 1 && ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 &&
           first.st_rdev == second.st_rdev;
}

void clearLine() {
    std::fputs("\r\033[K", stderr);
}

}  // namespace

BatchProgress::BatchProgress()
    : shown_(::isatty(STDERR_FILENO) == 1),
      sharesResults_(shown_ && sameTerminal(STDOUT_FILENO, STDERR_FILENO)) {}

void BatchProgress::clearForResultLine() const {
    if (sharesResults_) {
        clearLine();
    }
}

void BatchProgress::status(const std::string& text) const {
    if (!shown_) {
        return;
    }
    clearLine();
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void BatchProgress::counts(const BatchTally& tally, std::size_t total,
                           std::chrono::steady_clock::time_point started) const {
    if (!shown_) {
        return;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    clearLine();
    std::fprintf(stderr, "%zu / %zu: done %zu, failed %zu  %.0f documents/s", tally.written, total,
                 tally.done, tally.failed,
                 seconds > 0 ? static_cast<double>(tally.written) / seconds : 0.0);
    std::fflush(stderr);
}

void BatchProgress::summary(const BatchTally& tally, std::size_t listed, bool stopped) const {
    if (shown_) {
        clearLine();
    }
    std::fprintf(stderr, "done %zu, failed %zu", tally.done, tally.failed);
    if (tally.busy > 0) {
        std::fprintf(stderr, ", busy %zu", tally.busy);
    }
    if (tally.earlier > 0) {
        std::fprintf(stderr, ", earlier %zu", tally.earlier);
    }
    for (const auto& [status, count] : tally.undecided) {
        std::fprintf(stderr, ", %s %zu", status.c_str(), count);
    }
    if (stopped) {
        std::fprintf(stderr, ", not started %zu", listed - tally.written);
    }
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace zedi
