#pragma once
// The print spooler as the program sees it: destinations found by name, their trays, documents
// handed over from a file descriptor, jobs followed, cancelled and counted. The implementation
// for this platform's spooler (spooler/cups/) defines the functions below; nothing outside it
// knows which spooler it is.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "office/Message.h"
#include "spooler/SpoolerError.h"

namespace spooler {

// The states a job goes through, as the spooler numbers them (RFC 8011).
enum class JobState {
    Unknown = 0,
    Pending = 3,
    Held = 4,
    Processing = 5,
    Stopped = 6,
    Canceled = 7,
    Aborted = 8,
    Completed = 9,
};

// The spooler's name of a job state ("pending" ... "completed"; "unknown").
std::string jobStateName(JobState state);

// What the spooler tells of one job.
struct JobStatus {
    JobState state = JobState::Unknown;
    std::string reasons;         // job-state-reasons, joined by ", "
    std::string printerMessage;  // job-printer-state-message; may be empty
};

// A job of the spooler that carries a document key, the state it is in and the destination
// (printer or class) it was sent to.
struct KeyedJob {
    int id = 0;
    JobState state = JobState::Unknown;
    std::string destination;
};

// The notice a spooler sends when a job has ended: how it ended, in the spooler's codes.
struct JobEndNotice {
    int jobId = 0;
    JobState state = JobState::Unknown;
    std::string reasons;  // job-state-reasons, joined by ", "
};

// The notices of one subscription from a sequence number on, and the number to ask from next.
struct JobEndNotices {
    std::vector<JobEndNotice> notices;
    int next = 1;
};

// One destination (a printer or a class) of the spooler, with a connection of its own: one
// thread at a time uses it.
class Destination {
public:
    virtual ~Destination() = default;

    // The destination's own name (the default's too).
    virtual const std::string& name() const = 0;
    // The warning for a tray this destination's PPD does not list, or nullopt.
    virtual std::optional<zedi::Message> unlistedTray(const std::string& tray) const = 0;
    // No request on this connection waits for an answer past until (it then throws TimedOut):
    // the time of the document the requests are for holds for all of them together.
    virtual void limitRequests(std::chrono::steady_clock::time_point /*until*/) {}

    // Sends the PDF that the file open on descriptor holds from its start as one job named
    // jobName (UTF-8): A4 (in the destination's own media name), one copy, one-sided, one page
    // a sheet, portrait, no banner sheets and unscaled, so every position stays measured from
    // the paper edge; fed from inputSlot when given. documentKey (ASCII, at most 255 bytes),
    // when not empty, goes with the job and stays in the spooler's job history, where
    // jobsWithKey finds it again. Returns the job id once the spooler has accepted the whole
    // document; a stopped queue holds the job, which counts as accepted. Throws SpoolerError:
    // Full when the spooler holds too many jobs to take one more (the same document may be sent
    // again later), Refused naming the cause when the job is refused, Unreachable or
    // AnswerLost (with the job's id once the spooler had made one: the whole document may have
    // arrived) when the spooler stopped answering.
    virtual int submitPdf(int descriptor, const std::string& jobName,
                          const std::optional<std::string>& inputSlot,
                          const std::string& documentKey) = 0;

    // The job's state; nullopt when the spooler does not know the job. Throws SpoolerError when
    // the spooler cannot be asked.
    virtual std::optional<JobStatus> jobStatus(int jobId) = 0;
    // Asks the spooler to cancel the job; false when it could not be asked or refused.
    virtual bool cancelJob(int jobId) = 0;
    // The jobs (of anyone) that wait or print on this destination; nullopt when unknown.
    virtual std::optional<std::vector<int>> activeJobIds() = 0;
    // The jobs the spooler still knows (on any of its destinations, of anyone) that were sent
    // with documentKey, oldest first, each in the state it is in now and with the destination
    // that has it. A spooler that keeps no
    // history forgets a job once it has ended. Throws SpoolerError when the spooler cannot be
    // asked.
    virtual std::vector<KeyedJob> jobsWithKey(const std::string& documentKey) = 0;

    // A spooler that keeps no history forgets a job the moment it ends; only a notice it keeps
    // for a subscriber tells how the job ended. A spooler without such notices (or one that
    // refuses them) answers nullopt, false or nothing below. Each of them throws SpoolerError
    // when the spooler cannot be asked.
    //
    // Asks the spooler to keep a notice of every job on this destination that ends, for
    // leaseSeconds unless renewed; the subscription's id, or nullopt when it will not.
    virtual std::optional<int> subscribeToJobEnds(int /*leaseSeconds*/) { return std::nullopt; }
    // The notices the subscription holds from sequence number from on; nullopt when the spooler
    // no longer knows the subscription (its lease ran out) or will not tell.
    virtual std::optional<JobEndNotices> jobEndNotices(int /*subscription*/, int /*from*/) {
        return std::nullopt;
    }
    // Keeps the subscription another leaseSeconds; false when the spooler no longer knows it.
    virtual bool renewSubscription(int /*subscription*/, int /*leaseSeconds*/) { return false; }
    // Ends the subscription; never throws (its lease ends it anyway).
    virtual void cancelSubscription(int /*subscription*/) noexcept {}
};

// Connects to the spooler this process is set up for and finds its default destination.
// Throws SpoolerError: Unreachable when the spooler is not running, TimedOut when it does not
// answer within the request time limit, NoPrinter, NoDefault.
std::unique_ptr<Destination> findDefault();
// The same for the printer or class called name (compared without regard to case, as the
// spooler does); NoSuchDestination ("cannot print: no printer named "<name>"") when there is
// none.
std::unique_ptr<Destination> findNamed(const std::string& name);

// Asked while any request waits for the spooler's answer: true ends the wait at once (the
// request then throws SpoolerError Stopped). Set once, before any thread talks to the spooler.
void setStopCheck(std::function<bool()> stop);
// Cuts every open connection to the spooler so that a request under way ends at once; for a
// signal handler (async-signal-safe).
void interruptRequests() noexcept;
// The time any one request waits for the spooler's answer before it throws TimedOut (30 s
// unless set): a document's whole time at the spooler, which no request of it outlasts. Set
// before the requests it is for.
void setRequestTimeLimit(int seconds);

}  // namespace spooler
