#pragma once
// The spooler side of direct printing, spoken to through libcups rather than Qt's print engine:
// Qt falls back to a PDF engine without output when there is no printer and drops the job id,
// so a refused job would look printed. Here a job counts only once the spooler has taken it.
#include <cups/cups.h>

#include <QString>
#include <string>

namespace rk::qt {

class CupsDestination {
public:
    // Connects to the spooler libcups is set up for (CUPS_SERVER, client.conf or the local one)
    // and finds its default destination. Throws OutputError when the spooler is not running,
    // no printer is installed or no default printer is set.
    static CupsDestination findDefault();

    CupsDestination(CupsDestination&& other) noexcept;
    CupsDestination& operator=(CupsDestination&&) = delete;
    ~CupsDestination();

    const std::string& name() const { return name_; }

    // Sends the PDF at path as one job named jobName (UTF-8): A4, one copy, one-sided and
    // unscaled, so every position stays measured from the paper edge. Returns the job id once
    // the spooler has accepted the whole document; a stopped queue holds the job, which counts
    // as accepted. Throws OutputError naming the cause when the job is refused.
    int submitPdf(const QString& path, const std::string& jobName);

private:
    CupsDestination(http_t* http, std::string name);
    [[noreturn]] void refused(int jobId) const;

    http_t* http_;
    std::string name_;
};

}  // namespace rk::qt
