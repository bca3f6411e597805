#include "office/WaitForPrinter.h"

namespace zedi {

namespace {

constexpr int kDefaultMaxQueuedJobs = 100;

}  // namespace

int waitForPrinterSeconds(const ProgramOptions& options, const Settings& settings) {
    if (options.waitSeconds) {
        return *options.waitSeconds;
    }
    return static_cast<int>(settings.waitForPrinterSeconds.value_or(0));
}

int maxQueuedJobs(const Settings& settings) {
    return static_cast<int>(settings.maxQueuedJobs.value_or(kDefaultMaxQueuedJobs));
}

}  // namespace zedi
