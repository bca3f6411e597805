#pragma once
// A document sent again after a run ended without telling how its job went (killed, stopped,
// its spooler gone for a while) may be printed already, or be waiting at the spooler. Its key
// finds that job in the spooler's history, and the job's state decides: printed, to be
// followed, or to be printed after all.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "spooler/Spooler.h"

namespace spooler {

// What a job that carries the document's key means for the document.
enum class EarlierJobMeaning {
    Printed,  // completed: the document is out
    Waiting,  // pending, held, processing or stopped: it comes out once the job completes
    Dropped,  // canceled or aborted: it never came out
};

// Decided on the state's code alone.
EarlierJobMeaning meaningOf(JobState state);

struct EarlierJob {
    int id = 0;
    EarlierJobMeaning meaning = EarlierJobMeaning::Dropped;
    // The destination that has the job: the request is out, or followed, there, whichever
    // destination this run was to print it on. A job not sent by this run is never cancelled
    // by it.
    std::string destination;
};

// Of the jobs that carry one key (oldest first), on any destination: a completed one, else the
// newest still waiting; nullopt when none of them may bring the document out.
std::optional<EarlierJob> earlierJobOf(const std::vector<KeyedJob>& jobs);

// The spooler asked for earlier jobs of the documents about to be printed, one connection a
// destination, kept for the run: each look then asks only for the jobs made since the last.
// One thread at a time uses it.
class EarlierJobs {
public:
    // The job that printed or will print the document with documentKey, as the spooler that
    // destination belongs to knows it now. Throws SpoolerError when the spooler cannot be
    // asked.
    std::optional<EarlierJob> find(const std::string& destination, const std::string& documentKey);

private:
    std::map<std::string, std::unique_ptr<Destination>> connections_;
};

}  // namespace spooler
