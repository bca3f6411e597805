#include "office/QueuedJobs.h"

namespace zedi {

namespace {

constexpr int kDefaultMaxQueuedJobs = 100;

}  // namespace

int maxQueuedJobs(const Settings& settings) {
    return static_cast<int>(settings.maxQueuedJobs.value_or(kDefaultMaxQueuedJobs));
}

}  // namespace zedi
