/*
 * Reads two optional settings as plain ints: a value that is present wins, even zero, and only an
 * absent one takes the default.
 */
#include "office/QueuedJobs.h"

namespace zedi {

namespace {

constexpr int kDefaultMaxQueuedJobs = 100;
constexpr int kDefaultSpoolerWaitSeconds = 30;

}  // namespace

int maxQueuedJobs(const Settings& settings) {
    return static_cast<int>(settings.maxQueuedJobs.value_or(kDefaultMaxQueuedJobs));
}

int spoolerWaitSeconds(const Settings& settings) {
    return static_cast<int>(settings.spoolerWaitSeconds.value_or(kDefaultSpoolerWaitSeconds));
}

}  // namespace zedi
