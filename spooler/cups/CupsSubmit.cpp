#include "spooler/cups/CupsSubmit.h"

#include <strings.h>

#include <sys/socket.h>

#include <QFile>
#include <QIODevice>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "reportkit/OutputError.h"
#include "spooler/cups/PpdTrays.h"

namespace rk::qt {

namespace {

// A spooler that has not answered a request in this time is taken as frozen.
constexpr std::chrono::seconds kRequestTimeLimit{30};
// How often a waiting request looks at the clock and the stop check.
constexpr double kWaitStepSeconds = 0.1;
// A cancel sent on the way out, while stopping, gets no more than this.
constexpr std::chrono::milliseconds kCancelOnStopLimit{500};
constexpr int kConnectTimeoutMs = 30000;
constexpr qint64 kChunkBytes = qint64{64} * 1024;

// The sockets of the open connections (descriptor + 1; 0: a free place), for a signal handler
// to cut: libcups waits up to a second for a first answer and starts that wait again when a
// signal interrupts it.
constexpr std::size_t kMaxConnections = 64;
std::atomic<int> openSockets[kMaxConnections];

int registerSocket(http_t* http) {
    const int fd = httpGetFd(http);
    for (std::size_t i = 0; i < kMaxConnections; ++i) {
        int expected = 0;
        if (openSockets[i].compare_exchange_strong(expected, fd + 1)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The connection may have been made again inside libcups: its socket now.
void updateSocket(int place, http_t* http) {
    if (place >= 0) {
        openSockets[place].store(httpGetFd(http) + 1);
    }
}

void forgetSocket(int place) {
    if (place >= 0) {
        openSockets[place].store(0);
    }
}

std::function<bool()>& stopCheck() {
    // Never destroyed: the thread that watches it runs until the process ends.
    static auto* check = new std::function<bool()>();
    return *check;
}

bool stopRequested() {
    const std::function<bool()>& check = stopCheck();
    return check && check();
}

[[noreturn]] void cannotPrint(OutputFault fault, std::vector<std::string> parts,
                              const std::string& cause) {
    throw OutputError(fault, std::move(parts), "cannot print: " + cause);
}

[[noreturn]] void spoolerNotRunning() {
    cannotPrint(OutputFault::SpoolerNotRunning, {}, "the print spooler is not running");
}

[[noreturn]] void pagesUnreadable(const std::string& why) {
    cannotPrint(OutputFault::PagesUnreadable, {why}, "cannot read the rendered pages: " + why);
}

bool spoolerUnreachable() {
    return cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

// cupsd answers a full job list (MaxJobs, MaxJobsPerPrinter, MaxJobsPerUser) with
// client-error-not-possible and its own text rather than server-error-too-many-jobs.
bool spoolerFull() {
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_TOO_MANY_JOBS || status == IPP_STATUS_ERROR_BUSY) {
        return true;
    }
    const char* message = cupsLastErrorString();
    return status == IPP_STATUS_ERROR_NOT_POSSIBLE && message != nullptr &&
           (std::strcmp(message, "Too many active jobs.") == 0 ||
            std::strncmp(message, "Too many jobs for ", std::strlen("Too many jobs for ")) == 0);
}

int destinationCount(http_t* http) {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    cupsFreeDests(count, dests);
    return count;
}

// The PWG name of A4, which every destination knows; a destination may list it under a name
// of its own, which is then sent.
constexpr const char* kA4 = "iso_a4_210x297mm";

class JobOptions {
public:
    JobOptions(const std::string& media, const std::optional<std::string>& inputSlot) {
        add("media", media.c_str());
        add("copies", "1");
        add("sides", "one-sided");
        add("number-up", "1");
        add("orientation-requested", "3");  // portrait
        add("job-sheets", "none,none");
        // The pages are laid out from the paper edge: any scaling would move every value, and
        // an option sent with the job overrides a queue's default that would scale.
        add("fit-to-page", "false");
        add("print-scaling", "none");
        if (inputSlot) {
            add("InputSlot", inputSlot->c_str());
        }
    }
    ~JobOptions() { cupsFreeOptions(count_, options_); }
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;

    int count() const { return count_; }
    cups_option_t* options() const { return options_; }

private:
    void add(const char* name, const char* value) {
        count_ = cupsAddOption(name, value, count_, &options_);
    }

    int count_ = 0;
    cups_option_t* options_ = nullptr;
};

}  // namespace

// Every request gets its time limit; libcups asks keepWaiting every kWaitStepSeconds while no
// answer has come, so a frozen spooler or a stop ends the wait instead of blocking for good.
struct CupsDestination::RequestClock {
    std::chrono::steady_clock::time_point deadline;
    bool timedOut = false;
    bool stopped = false;
    bool ignoreStop = false;
    // Kept from a stop's cuts: a job the spooler has created is sent whole.
    bool shielded = false;
    // The request that creates the job: a stop gives it a moment to answer rather than cutting
    // it, since a cut could come after the spooler made the job but before its number arrived.
    bool creating = false;
    bool stopSeen = false;
    int socketPlace = -1;  // in openSockets

    http_t* http = nullptr;

    void arm(std::chrono::milliseconds limit = kRequestTimeLimit) {
        if (http != nullptr && !shielded) {
            updateSocket(socketPlace, http);
        }
        deadline = std::chrono::steady_clock::now() + limit;
        timedOut = false;
        stopped = false;
        stopSeen = false;
    }

    // The request failed: why, when the clock was the cause.
    void throwIfCut() const {
        if (stopped) {
            throw SpoolerRequestStopped(OutputFault::StoppedWhileAsking, {},
                                        "cannot print: stopped while the spooler was asked");
        }
        if (timedOut) {
            cannotPrint(OutputFault::SpoolerDoesNotAnswer, {}, "the print spooler does not answer");
        }
    }

    static int keepWaiting(http_t* /*http*/, void* data) {
        auto* clock = static_cast<RequestClock*>(data);
        if (!clock->shielded) {
            updateSocket(clock->socketPlace, clock->http);
        }
        const auto now = std::chrono::steady_clock::now();
        if (!clock->ignoreStop && !clock->shielded && stopRequested()) {
            clock->stopped = true;
            return 0;
        }
        if (clock->creating && !clock->stopSeen && stopRequested()) {
            clock->stopSeen = true;
            clock->deadline = std::min(clock->deadline, now + kCancelOnStopLimit);
        }
        if (now >= clock->deadline) {
            (clock->stopSeen ? clock->stopped : clock->timedOut) = true;
            return 0;
        }
        return 1;
    }
};

void interruptSpoolerRequests() noexcept {
    for (std::atomic<int>& socket : openSockets) {
        if (const int fd = socket.load(); fd > 0) {
            ::shutdown(fd - 1, SHUT_RDWR);
        }
    }
}

void setSpoolerStopCheck(std::function<bool()> stop) {
    stopCheck() = std::move(stop);
    // Once stopping, the connections are cut again and again for a while: libcups makes a cut
    // connection anew, more than once, and waits another second for its first answer each
    // time. Each new connection waits for the next cut, so the cuts come close together: on a
    // busy machine every wake-up of this thread comes late.
    std::thread([] {
        while (!stopRequested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            interruptSpoolerRequests();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }).detach();
}

namespace {

using Clock = CupsDestination::RequestClock;

std::pair<http_t*, std::unique_ptr<Clock>> connectToSpooler() {
    // Once stopping, no new request starts: each would first wait up to a second inside libcups.
    if (stopRequested()) {
        throw SpoolerRequestStopped(OutputFault::StoppedBeforeAsking, {},
                                    "cannot print: stopped before the spooler was asked");
    }
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectTimeoutMs, nullptr);
    if (http == nullptr) {
        spoolerNotRunning();
    }
    auto clock = std::make_unique<Clock>();
    clock->socketPlace = registerSocket(http);
    clock->http = http;
    clock->arm();
    httpSetTimeout(http, kWaitStepSeconds, &Clock::keepWaiting, clock.get());
    return {http, std::move(clock)};
}

}  // namespace

CupsDestination::CupsDestination(http_t* http, cups_dest_t* dest,
                                 std::unique_ptr<RequestClock> clock)
    : http_(http), dest_(dest), name_(dest->name), clock_(std::move(clock)) {}

CupsDestination::CupsDestination(CupsDestination&& other) noexcept
    : http_(std::exchange(other.http_, nullptr)),
      dest_(std::exchange(other.dest_, nullptr)),
      name_(std::move(other.name_)),
      clock_(std::move(other.clock_)) {}

CupsDestination::~CupsDestination() {
    if (dest_ != nullptr) {
        cupsFreeDests(1, dest_);
    }
    if (http_ != nullptr) {
        forgetSocket(clock_->socketPlace);
        httpClose(http_);
    }
}

CupsDestination CupsDestination::findNamed(const std::string& name) {
    auto [http, clock] = connectToSpooler();
    cups_dest_t* dest = cupsGetNamedDest(http, name.c_str(), nullptr);
    if (dest == nullptr) {
        const bool unreachable = spoolerUnreachable();
        forgetSocket(clock->socketPlace);
        httpClose(http);
        clock->throwIfCut();
        if (unreachable) {
            spoolerNotRunning();
        }
        throw NoSuchDestination(OutputFault::NoSuchDestination, {name},
                                "cannot print: no printer named \"" + name + "\"");
    }
    return CupsDestination(http, dest, std::move(clock));
}

CupsDestination CupsDestination::findDefault() {
    auto [http, clock] = connectToSpooler();
    cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (dest == nullptr) {
        const bool unreachable = spoolerUnreachable();
        const int printers = unreachable || clock->timedOut || clock->stopped
                                 ? 0
                                 : (clock->arm(), destinationCount(http));
        forgetSocket(clock->socketPlace);
        httpClose(http);
        clock->throwIfCut();
        if (unreachable) {
            spoolerNotRunning();
        }
        if (printers == 0) {
            cannotPrint(OutputFault::NoPrinterInstalled, {}, "no printer is installed");
        }
        cannotPrint(OutputFault::NoDefaultPrinter, {}, "no default printer is set");
    }
    return CupsDestination(http, dest, std::move(clock));
}

std::string CupsDestination::a4MediaName() const {
    // The PWG name where the destination lists it (every CUPS queue does); else the name it
    // gives A4 ("A4" at some printers), so that the job never falls back to another size.
    std::string media = kA4;
    clock_->arm();
    cups_dinfo_t* info = cupsCopyDestInfo(http_, dest_);
    if (info == nullptr) {
        clock_->throwIfCut();
        return media;
    }
    if (ipp_attribute_t* supported = cupsFindDestSupported(http_, dest_, info, "media")) {
        std::string other;
        for (int i = 0; i < ippGetCount(supported); ++i) {
            const char* name = ippGetString(supported, i, nullptr);
            if (name == nullptr) {
                continue;
            }
            if (std::strcmp(name, kA4) == 0) {
                other.clear();
                break;
            }
            if (other.empty() && (strcasecmp(name, "A4") == 0 ||
                                  std::strncmp(name, "iso_a4_", std::strlen("iso_a4_")) == 0)) {
                other = name;
            }
        }
        if (!other.empty()) {
            media = other;
        }
    }
    cupsFreeDestInfo(info);
    return media;
}

std::optional<std::string> CupsDestination::unlistedTray(const std::string& tray) const {
    return unlistedTrayWarning(name_, tray, ppdTrays(http_, name_));
}

void CupsDestination::refused(int jobId) const {
    const bool unreachable = spoolerUnreachable();
    const bool full = spoolerFull();
    const std::string reason = cupsLastErrorString() != nullptr ? cupsLastErrorString() : "";
    const RequestClock cut = *clock_;
    if (jobId > 0) {
        // A job left half-sent would wait in the queue for a document that never comes. While
        // stopping it gets a moment only; a frozen spooler does not get the full limit again.
        clock_->arm(cut.stopped || cut.timedOut ? kCancelOnStopLimit : kRequestTimeLimit);
        clock_->ignoreStop = true;
        cupsCancelJob2(http_, name_.c_str(), jobId, 0);
        clock_->ignoreStop = false;
    }
    cut.throwIfCut();
    if (unreachable) {
        spoolerNotRunning();
    }
    const std::string message =
        "cannot print: printer \"" + name_ + "\" refused the job: " + reason;
    if (full) {
        throw SpoolerFull(OutputFault::JobRefused, {name_, reason}, message);
    }
    throw OutputError(OutputFault::JobRefused, {name_, reason}, message);
}

int CupsDestination::submitPdf(const QString& path, const std::string& jobName,
                               const std::optional<std::string>& inputSlot) {
    QFile pdf(path);
    if (!pdf.open(QIODevice::ReadOnly)) {
        pagesUnreadable(pdf.errorString().toStdString());
    }
    return submitPdf(pdf, jobName, inputSlot);
}

int CupsDestination::submitPdf(QIODevice& pdf, const std::string& jobName,
                               const std::optional<std::string>& inputSlot) {
    if (!pdf.seek(0)) {
        pagesUnreadable(pdf.errorString().toStdString());
    }
    // An empty name would reach the spooler as an invalid job-name; it names the job itself.
    const char* title = jobName.empty() ? nullptr : jobName.c_str();

    const JobOptions options(a4MediaName(), inputSlot);
    // A job the spooler has made is sent whole, a stop or not: cut half way it would stay
    // behind at the spooler while its document counted as not sent. The time limit still holds.
    // The shield is up before the job is asked for, so that no cut falls between the spooler
    // making it and its number reaching us; once stopping, no job is asked for.
    struct Shield {
        RequestClock& clock;
        explicit Shield(RequestClock& c) : clock(c) {
            clock.shielded = true;
            forgetSocket(clock.socketPlace);
        }
        ~Shield() {
            clock.shielded = false;
            clock.creating = false;
        }
        Shield(const Shield&) = delete;
        Shield& operator=(const Shield&) = delete;
    } shield(*clock_);
    if (stopRequested()) {
        throw SpoolerRequestStopped(OutputFault::StoppedBeforeAsking, {},
                                    "cannot print: stopped before the spooler was asked");
    }
    clock_->arm();
    clock_->creating = true;
    const int jobId =
        cupsCreateJob(http_, name_.c_str(), title, options.count(), options.options());
    clock_->creating = false;
    if (jobId <= 0) {
        refused(0);
    }
    clock_->arm();
    if (cupsStartDocument(http_, name_.c_str(), jobId, title, CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        refused(jobId);
    }
    while (!pdf.atEnd()) {
        const QByteArray chunk = pdf.read(kChunkBytes);
        if (chunk.isEmpty()) {
            const std::string why = pdf.errorString().toStdString();
            cupsFinishDocument(http_, name_.c_str());
            cupsCancelJob2(http_, name_.c_str(), jobId, 0);
            pagesUnreadable(why);
        }
        clock_->arm();
        if (cupsWriteRequestData(http_, chunk.constData(), static_cast<size_t>(chunk.size())) !=
            HTTP_STATUS_CONTINUE) {
            cupsFinishDocument(http_, name_.c_str());
            refused(jobId);
        }
    }
    clock_->arm();
    if (cupsFinishDocument(http_, name_.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        refused(jobId);
    }
    return jobId;
}

std::optional<JobStatus> CupsDestination::jobStatus(int jobId) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const kWanted[] = {"job-state", "job-state-reasons",
                                          "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kWanted)), nullptr, kWanted);
    clock_->arm();
    ipp_t* response = cupsDoRequest(http_, request, "/");
    const ipp_status_t status = cupsLastError();
    if (response == nullptr || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        clock_->throwIfCut();
        if (status == IPP_STATUS_ERROR_NOT_FOUND) {
            return std::nullopt;
        }
        if (spoolerUnreachable()) {
            spoolerNotRunning();
        }
        const std::string why = cupsLastErrorString() != nullptr ? cupsLastErrorString() : "";
        cannotPrint(
            OutputFault::JobStateUnknown, {std::to_string(jobId), why},
            "the spooler does not tell the state of job " + std::to_string(jobId) + ": " + why);
    }
    JobStatus job;
    if (ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
        job.state = ippGetInteger(state, 0);
    }
    if (ipp_attribute_t* reasons =
            ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(reasons); ++i) {
            if (const char* reason = ippGetString(reasons, i, nullptr)) {
                job.reasons += (job.reasons.empty() ? "" : ", ") + std::string(reason);
            }
        }
    }
    if (ipp_attribute_t* message =
            ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT)) {
        if (const char* text = ippGetString(message, 0, nullptr)) {
            job.printerMessage = text;
        }
    }
    ippDelete(response);
    return job;
}

bool CupsDestination::cancelJob(int jobId) {
    clock_->arm();
    return cupsCancelJob2(http_, name_.c_str(), jobId, 0) == IPP_STATUS_OK;
}

std::optional<std::vector<int>> CupsDestination::activeJobIds() {
    cups_job_t* jobs = nullptr;
    clock_->arm();
    const int count = cupsGetJobs2(http_, &jobs, name_.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    if (count < 0 || (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
                      cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)) {
        cupsFreeJobs(count, jobs);
        clock_->throwIfCut();
        return std::nullopt;
    }
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back(jobs[i].id);
    }
    cupsFreeJobs(count, jobs);
    return ids;
}

}  // namespace rk::qt
