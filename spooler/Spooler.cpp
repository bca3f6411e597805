#include "spooler/Spooler.h"

namespace spooler {

std::string jobStateName(JobState state) {
    switch (state) {
        case JobState::Pending:
            return "pending";
        case JobState::Held:
            return "held";
        case JobState::Processing:
            return "processing";
        case JobState::Stopped:
            return "stopped";
        case JobState::Canceled:
            return "canceled";
        case JobState::Aborted:
            return "aborted";
        case JobState::Completed:
            return "completed";
        case JobState::Unknown:
            break;
    }
    return "unknown";
}

}  // namespace spooler
