#pragma once
// The spooler side of direct printing, spoken to through libcups rather than Qt's print engine:
// Qt falls back to a PDF engine without output when there is no printer and drops the job id,
// so a refused job would look printed. Here a job counts only once the spooler has taken it.
#include <cups/cups.h>

#include <QString>
#include <optional>
#include <string>

namespace rk::qt {

class CupsDestination {
public:
    // Connects to the spooler libcups is set up for (CUPS_SERVER, client.conf or the local one)
    // and finds its default destination. Throws OutputError when the spooler is not running,
    // no printer is installed or no default printer is set.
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
    // queue holds the job, which counts as accepted. Throws OutputError naming the cause when
    // the job is refused.
    int submitPdf(const QString& path, const std::string& jobName,
                  const std::optional<std::string>& inputSlot = std::nullopt);

private:
    CupsDestination(http_t* http, cups_dest_t* dest);
    [[noreturn]] void refused(int jobId) const;
    std::string a4MediaName() const;

    http_t* http_;
    cups_dest_t* dest_;
    std::string name_;
};

}  // namespace rk::qt
