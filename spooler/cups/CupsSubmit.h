#pragma once
// The spooler spoken to through libcups rather than Qt's print engine: Qt falls back to a PDF
// engine without output when there is no printer and drops the job id, so a refused job would
// look printed. Here a job counts only once the spooler has taken it.
#include <cups/cups.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "spooler/Spooler.h"

namespace spooler::cups {

class CupsDestination final : public Destination {
public:
    // Connects to the spooler libcups is set up for (CUPS_SERVER, client.conf or the local one)
    // and finds its default destination, or the one called name; throws as spooler::findDefault
    // and spooler::findNamed say.
    static std::unique_ptr<CupsDestination> findDefault();
    static std::unique_ptr<CupsDestination> findNamed(const std::string& name);

    CupsDestination(const CupsDestination&) = delete;
    CupsDestination& operator=(const CupsDestination&) = delete;
    ~CupsDestination() override;

    const std::string& name() const override { return name_; }
    std::optional<zedi::Message> unlistedTray(const std::string& tray) const override;
    void limitRequests(std::chrono::steady_clock::time_point until) override;
    int submitPdf(int descriptor, const std::string& jobName,
                  const std::optional<std::string>& inputSlot,
                  const std::string& documentKey) override;
    std::optional<JobStatus> jobStatus(int jobId) override;
    bool cancelJob(int jobId) override;
    std::optional<std::vector<int>> activeJobIds() override;
    std::vector<KeyedJob> jobsWithKey(const std::string& documentKey) override;
    std::optional<int> subscribeToJobEnds(int leaseSeconds) override;
    std::optional<JobEndNotices> jobEndNotices(int subscription, int from) override;
    bool renewSubscription(int subscription, int leaseSeconds) override;
    void cancelSubscription(int subscription) noexcept override;

    struct RequestClock;

private:
    CupsDestination(http_t* http, cups_dest_t* dest, std::unique_ptr<RequestClock> clock);
    [[noreturn]] void refused(int jobId) const;
    // The unfinished jobs of every destination and user; nullopt when the spooler does not say.
    std::optional<int> activeJobsAnywhere() const;
    std::string a4MediaName() const;
    // Asks for the jobs made since the last look and remembers their keys; those among them
    // that carry documentKey, by id.
    std::map<int, KeyedJob> lookAtNewJobs(const std::string& documentKey);
    // The URI a subscription to this destination's job ends is made and read at.
    std::string subscriptionUri() const;
    // Sends a subscription request (the printer URI and user added here) and returns the
    // answer; nullptr with an error the spooler answered. Throws SpoolerError when the spooler
    // cannot be asked.
    ipp_t* askAboutSubscription(ipp_t* request);

    http_t* http_;
    cups_dest_t* dest_;
    std::string name_;
    std::unique_ptr<RequestClock> clock_;
    // The jobs seen carrying each key (their ids and destinations), and the highest id looked
    // at: ids only grow, so each look asks only for the jobs made since.
    std::multimap<std::string, KeyedJob> keyedJobs_;
    int jobsSeenUpTo_ = 0;
};

// spooler::setStopCheck and spooler::interruptRequests for the connections made here.
void setSpoolerStopCheck(std::function<bool()> stop);
void interruptSpoolerRequests() noexcept;
// spooler::setRequestTimeLimit for the requests made here.
void setSpoolerRequestTimeLimit(int seconds);

}  // namespace spooler::cups
