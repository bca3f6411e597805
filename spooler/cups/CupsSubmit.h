#pragma once
// The spooler side of direct printing, spoken to through libcups rather than Qt's print engine:
// Qt falls back to a PDF engine without output when there is no printer and drops the job id,
// so a refused job would look printed. Here a job counts only once the spooler has taken it.
#include <cups/cups.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reportkit/OutputError.h"

class QIODevice;

namespace rk::qt {

// The spooler took no new job because it holds as many as it keeps (server-error-too-many-jobs)
// or is busy: the same job may be sent again later.
class SpoolerFull : public OutputError {
public:
    using OutputError::OutputError;
};

// A request to the spooler was given up because the process is asked to stop.
class SpoolerRequestStopped : public OutputError {
public:
    using OutputError::OutputError;
};

// What the spooler tells of one job.
struct JobStatus {
    int state = 0;               // ipp_jstate_t: 3 pending ... 9 completed
    std::string reasons;         // job-state-reasons, joined by ", "
    std::string printerMessage;  // job-printer-state-message; may be empty
};

// Asked while any request waits for the spooler's answer: true ends the wait at once (the
// request then throws SpoolerRequestStopped). Set once, before any thread talks to the spooler.
void setSpoolerStopCheck(std::function<bool()> stop);
// Cuts every open connection to the spooler so that a request under way ends at once; for a
// signal handler (async-signal-safe).
void interruptSpoolerRequests() noexcept;

class CupsDestination {
public:
    // Connects to the spooler libcups is set up for (CUPS_SERVER, client.conf or the local one)
    // and finds its default destination. Throws OutputError when the spooler is not running,
    // does not answer within the request time limit, no printer is installed or no default
    // printer is set.
    static CupsDestination findDefault();
    // The same for the printer or class called name (compared without regard to case, as the
    // spooler does); OutputError "cannot print: no printer named "<name>"" when there is none.
    static CupsDestination findNamed(const std::string& name);

    CupsDestination(CupsDestination&& other) noexcept;
    CupsDestination& operator=(CupsDestination&&) = delete;
    ~CupsDestination();

    const std::string& name() const { return name_; }
    // The warning for a tray this destination's PPD does not list, or nullopt.
    std::optional<std::string> unlistedTray(const std::string& tray) const;

    // Sends the PDF at path as one job named jobName (UTF-8): A4 (in the destination's own
    // media name), one copy, one-sided, one page a sheet, portrait, no banner sheets and
    // unscaled, so every position stays measured from the paper edge; fed from inputSlot when
    // given. Returns the job id once the spooler has accepted the whole document; a stopped
    // queue holds the job, which counts as accepted. Throws SpoolerFull when the spooler holds
    // too many jobs to take one more, OutputError naming the cause when the job is refused.
    int submitPdf(const QString& path, const std::string& jobName,
                  const std::optional<std::string>& inputSlot = std::nullopt);
    // The same for the PDF that pages holds from its start.
    int submitPdf(QIODevice& pages, const std::string& jobName,
                  const std::optional<std::string>& inputSlot = std::nullopt);

    // The job's state; nullopt when the spooler does not know the job. Throws OutputError when
    // the spooler cannot be asked.
    std::optional<JobStatus> jobStatus(int jobId);
    // Asks the spooler to cancel the job; false when it could not be asked or refused.
    bool cancelJob(int jobId);
    // The jobs (of anyone) that wait or print on this destination; nullopt when unknown.
    std::optional<std::vector<int>> activeJobIds();

    struct RequestClock;

private:
    CupsDestination(http_t* http, cups_dest_t* dest, std::unique_ptr<RequestClock> clock);
    [[noreturn]] void refused(int jobId) const;
    std::string a4MediaName() const;

    http_t* http_;
    cups_dest_t* dest_;
    std::string name_;
    std::unique_ptr<RequestClock> clock_;
};

}  // namespace rk::qt
