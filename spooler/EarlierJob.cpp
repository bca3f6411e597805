#include "spooler/EarlierJob.h"

namespace spooler {

EarlierJobMeaning meaningOf(JobState state) {
    switch (state) {
        case JobState::Completed:
            return EarlierJobMeaning::Printed;
        case JobState::Canceled:
        case JobState::Aborted:
            return EarlierJobMeaning::Dropped;
        case JobState::Pending:
        case JobState::Held:
        case JobState::Processing:
        case JobState::Stopped:
            return EarlierJobMeaning::Waiting;
        case JobState::Unknown:
            break;
    }
    // A state the spooler did not tell: the job may still print, so it is followed (its
    // follower tells how it ends) rather than printed beside it.
    return EarlierJobMeaning::Waiting;
}

std::optional<EarlierJob> earlierJobOf(const std::vector<KeyedJob>& jobs) {
    std::optional<EarlierJob> waiting;
    for (const KeyedJob& job : jobs) {
        const EarlierJobMeaning meaning = meaningOf(job.state);
        if (meaning == EarlierJobMeaning::Printed) {
            return EarlierJob{job.id, meaning, job.destination};
        }
        if (meaning == EarlierJobMeaning::Waiting) {
            waiting = EarlierJob{job.id, meaning, job.destination};
        }
    }
    return waiting;
}

std::optional<EarlierJob> EarlierJobs::find(const std::string& destination,
                                            const std::string& documentKey) {
    std::unique_ptr<Destination>& connection = connections_[destination];
    try {
        if (!connection) {
            connection = findNamed(destination);
        }
        return earlierJobOf(connection->jobsWithKey(documentKey));
    } catch (const SpoolerError&) {
        // Made anew next time: the spooler may have restarted.
        connection.reset();
        throw;
    }
}

}  // namespace spooler
