#include "spooler/cups/CupsSubmit.h"

#include <strings.h>

#include <sys/socket.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "spooler/cups/IppErrorCode.h"
#include "spooler/cups/PpdTrays.h"

namespace spooler::cups {

namespace {

// A spooler that has not answered a request in this time is taken as frozen (30 s unless set).
std::atomic<long> requestTimeLimitMs{30000};

std::chrono::milliseconds requestTimeLimit() {
    return std::chrono::milliseconds(requestTimeLimitMs.load());
}
// A cancel sent on the way out, while stopping, gets no more than this.
constexpr std::chrono::milliseconds kCancelOnStopLimit{500};
constexpr int kConnectTimeoutMs = 30000;
// A request made when the document's time is all but gone still gets this long.
constexpr std::chrono::milliseconds kLeastRequestTime{100};
constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

// The sockets of the open connections, for a stop to cut: libcups waits for an answer as long
// as the request's time limit, asks nobody meanwhile, and starts that wait again when a signal
// interrupts it. A place holds descriptor + 1, or -(descriptor + 1) while the request that
// creates a job waits: that one is cut only kCancelOnStopLimit after the stop; 0 is free.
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

// The request that creates a job: a stop lets it answer for a moment before cutting it.
void markSocketCreating(int place, http_t* http) {
    if (place >= 0) {
        openSockets[place].store(-(httpGetFd(http) + 1));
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

using zedi::MessageId;
using zedi::textPart;

[[noreturn]] void fail(ErrorCode code, MessageId cause, std::vector<zedi::MessagePart> parts = {}) {
    throw SpoolerError(code, cannotPrint(cause, std::move(parts)));
}

[[noreturn]] void spoolerNotRunning() {
    fail(ErrorCode::Unreachable, MessageId::SpoolerNotRunning);
}

// A request that got no answer is told by what became of the connection, never by libcups'
// status text (an errno text, or the last answer's words).
[[noreturn]] void failUnanswered(ipp_status_t status, int connectionError, int jobId = 0) {
    const ErrorCode code = unansweredCode(status, connectionError);
    throw SpoolerError(
        code,
        cannotPrint(code == ErrorCode::Unreachable ? MessageId::SpoolerNotRunning
                                                   : MessageId::SpoolerClosedConnection),
        jobId);
}

[[noreturn]] void failUnanswered(http_t* http, int jobId = 0) {
    failUnanswered(cupsLastError(), http != nullptr ? httpError(http) : 0, jobId);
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

// Every request gets its time limit. libcups waits that long for each part of an answer before
// it asks keepWaiting: a spooler that is only slow (busy, paused for a moment) is waited for,
// one that stays silent for the whole limit is taken as frozen. A stop does not wait for
// libcups to ask: it cuts the connection (interruptSpoolerRequests).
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
    // The time the document these requests are for must be done by: no request waits past it.
    std::optional<std::chrono::steady_clock::time_point> until;

    http_t* http = nullptr;

    void arm() { arm(requestTimeLimit()); }
    void arm(std::chrono::milliseconds limit) {
        if (http != nullptr && !shielded) {
            updateSocket(socketPlace, http);
        }
        if (until) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *until - std::chrono::steady_clock::now());
            limit = std::clamp(left, kLeastRequestTime, limit);
        }
        if (http != nullptr) {
            httpSetTimeout(http, std::chrono::duration<double>(limit).count(), &keepWaiting, this);
        }
        deadline = std::chrono::steady_clock::now() + limit;
        timedOut = false;
        stopped = false;
        stopSeen = false;
    }

    // The request failed: why, when the clock or a stop's cut was the cause.
    void throwIfCut() const {
        if (stopped || (!ignoreStop && (!shielded || creating) && stopRequested())) {
            fail(ErrorCode::Stopped, MessageId::StoppedWhileAsking);
        }
        // libcups gives up on an answer's body after the limit without asking keepWaiting.
        if (timedOut || std::chrono::steady_clock::now() >= deadline) {
            fail(ErrorCode::TimedOut, MessageId::SpoolerDoesNotAnswer);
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

void setSpoolerRequestTimeLimit(int seconds) {
    requestTimeLimitMs.store(static_cast<long>(seconds) * 1000);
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
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds(3);
        for (auto now = start; now < end; now = std::chrono::steady_clock::now()) {
            interruptSpoolerRequests();
            if (now >= start + kCancelOnStopLimit) {
                for (std::atomic<int>& socket : openSockets) {
                    if (const int fd = socket.load(); fd < 0) {
                        ::shutdown(-fd - 1, SHUT_RDWR);
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }).detach();
}

namespace {

using Clock = CupsDestination::RequestClock;

std::pair<http_t*, std::unique_ptr<Clock>> connectToSpooler() {
    // Once stopping, no new request starts: each would first wait up to a second inside libcups.
    if (stopRequested()) {
        fail(ErrorCode::Stopped, MessageId::StoppedBeforeAsking);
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
    return {http, std::move(clock)};
}

}  // namespace

CupsDestination::CupsDestination(http_t* http, cups_dest_t* dest,
                                 std::unique_ptr<RequestClock> clock)
    : http_(http), dest_(dest), name_(dest->name), clock_(std::move(clock)) {}

CupsDestination::~CupsDestination() {
    if (dest_ != nullptr) {
        cupsFreeDests(1, dest_);
    }
    if (http_ != nullptr) {
        forgetSocket(clock_->socketPlace);
        httpClose(http_);
    }
}

std::unique_ptr<CupsDestination> CupsDestination::findNamed(const std::string& name) {
    auto [http, clock] = connectToSpooler();
    // libcups looks for a name the spooler did not answer for on connections of its own, each
    // waiting a minute for a frozen spooler: the spooler is asked on this one first, under the
    // request's time limit. Any answer (its default, or that it has none) will do.
    if (ipp_t* answer = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/")) {
        ippDelete(answer);
    } else if (const ipp_status_t status = cupsLastError(); unanswered(status)) {
        const int connectionError = httpError(http);
        forgetSocket(clock->socketPlace);
        httpClose(http);
        clock->throwIfCut();
        failUnanswered(status, connectionError);
    }
    clock->arm();
    cups_dest_t* dest = cupsGetNamedDest(http, name.c_str(), nullptr);
    if (dest == nullptr) {
        const ipp_status_t status = cupsLastError();
        const int connectionError = httpError(http);
        forgetSocket(clock->socketPlace);
        httpClose(http);
        clock->throwIfCut();
        // A spooler stopping between the connection and its answer has not said the name is
        // unknown.
        if (unanswered(status)) {
            failUnanswered(status, connectionError);
        }
        fail(ErrorCode::NoSuchDestination, MessageId::NoPrinterNamed, {textPart(name)});
    }
    return std::unique_ptr<CupsDestination>(new CupsDestination(http, dest, std::move(clock)));
}

std::unique_ptr<CupsDestination> CupsDestination::findDefault() {
    auto [http, clock] = connectToSpooler();
    cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (dest == nullptr) {
        const ipp_status_t status = cupsLastError();
        const int connectionError = httpError(http);
        const bool noAnswer = status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
        const int printers = noAnswer || clock->timedOut || clock->stopped
                                 ? 0
                                 : (clock->arm(), destinationCount(http));
        forgetSocket(clock->socketPlace);
        httpClose(http);
        clock->throwIfCut();
        if (noAnswer) {
            failUnanswered(status, connectionError);
        }
        if (printers == 0) {
            fail(ErrorCode::NoPrinter, MessageId::NoPrinterInstalled);
        }
        fail(ErrorCode::NoDefault, MessageId::NoDefaultPrinter);
    }
    return std::unique_ptr<CupsDestination>(new CupsDestination(http, dest, std::move(clock)));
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

void CupsDestination::limitRequests(std::chrono::steady_clock::time_point until) {
    clock_->until = until;
}

std::optional<zedi::Message> CupsDestination::unlistedTray(const std::string& tray) const {
    return unlistedTrayWarning(name_, tray, ppdTrays(http_, name_));
}

std::optional<int> CupsDestination::activeJobsAnywhere() const {
    cups_job_t* jobs = nullptr;
    clock_->arm();
    const int count = cupsGetJobs2(http_, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    if (count < 0 || (count == 0 && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE &&
                      cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)) {
        return std::nullopt;
    }
    return count;
}

void CupsDestination::refused(int jobId) const {
    const ipp_status_t status = cupsLastError();
    const int connectionError = httpError(http_);
    // Cut off from the spooler, the job cannot be cancelled now; the caller decides on it by its
    // id once the spooler answers again. A request that failed with a status that says success
    // never read an answer.
    if (unanswered(status) || status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        clock_->throwIfCut();
        failUnanswered(status, connectionError, jobId);
    }
    // The spooler's own words: for people only.
    const std::string reason = cupsLastErrorString() != nullptr ? cupsLastErrorString() : "";
    const RequestClock cut = *clock_;
    std::optional<int> activeJobs;
    if (!cut.stopped && !cut.timedOut && needsActiveJobCount(status)) {
        activeJobs = activeJobsAnywhere();
    }
    if (jobId > 0) {
        // A job left half-sent would wait in the queue for a document that never comes. While
        // stopping it gets a moment only; a frozen spooler does not get the full limit again.
        clock_->arm(cut.stopped || cut.timedOut ? kCancelOnStopLimit : requestTimeLimit());
        clock_->ignoreStop = true;
        cupsCancelJob2(http_, name_.c_str(), jobId, 0);
        clock_->ignoreStop = false;
    }
    cut.throwIfCut();
    fail(refusalCode(status, activeJobs), MessageId::JobRefused,
         {textPart(name_), textPart(reason)});
}

int CupsDestination::submitPdf(int descriptor, const std::string& jobName,
                               const std::optional<std::string>& inputSlot,
                               const std::string& documentKey) {
    // An empty name would reach the spooler as an invalid job-name; it names the job itself.
    const char* title = jobName.empty() ? nullptr : jobName.c_str();
    // The key travels as the document's name (Send-Document's document-name): cupsd keeps it
    // in the job's file as document-name-supplied, through restarts and in its job history,
    // and tells it with every job it lists; the job's name stays the form's title.
    const char* documentName = documentKey.empty() ? title : documentKey.c_str();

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
        fail(ErrorCode::Stopped, MessageId::StoppedBeforeAsking);
    }
    clock_->arm();
    clock_->creating = true;
    markSocketCreating(clock_->socketPlace, http_);
    const int jobId =
        cupsCreateJob(http_, name_.c_str(), title, options.count(), options.options());
    forgetSocket(clock_->socketPlace);
    if (jobId <= 0) {
        refused(0);
    }
    clock_->creating = false;
    clock_->arm();
    if (cupsStartDocument(http_, name_.c_str(), jobId, documentName, CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        refused(jobId);
    }
    std::vector<char> chunk(kChunkBytes);
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(descriptor, chunk.data(), chunk.size(), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            cupsFinishDocument(http_, name_.c_str());
            cupsCancelJob2(http_, name_.c_str(), jobId, 0);
            fail(ErrorCode::Unreadable, MessageId::RenderedPagesUnreadable,
                 {zedi::systemErrorPart(error)});
        }
        if (got == 0) {
            break;
        }
        offset += got;
        clock_->arm();
        if (cupsWriteRequestData(http_, chunk.data(), static_cast<size_t>(got)) !=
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
        const bool noAnswer = response == nullptr && unanswered(status);
        ippDelete(response);
        clock_->throwIfCut();
        if (status == IPP_STATUS_ERROR_NOT_FOUND) {
            return std::nullopt;
        }
        if (noAnswer) {
            failUnanswered(http_);
        }
        fail(ErrorCode::Failed, MessageId::JobStateUnknown,
             {textPart(std::to_string(jobId)),
              textPart(cupsLastErrorString() != nullptr ? cupsLastErrorString() : "")});
    }
    JobStatus job;
    if (ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
        job.state = static_cast<JobState>(ippGetInteger(state, 0));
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

std::map<int, KeyedJob> CupsDestination::lookAtNewJobs(const std::string& documentKey) {
    // Asked in pages: cupsd lists no more than its job limit in one answer.
    constexpr int kPage = 500;
    std::map<int, KeyedJob> found;
    for (;;) {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     "ipp://localhost/");
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-job-id",
                      jobsSeenUpTo_ + 1);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", kPage);
        static const char* const kWanted[] = {"job-id", "job-state", "document-name-supplied",
                                              "job-printer-uri"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(std::size(kWanted)), nullptr, kWanted);
        clock_->arm();
        ipp_t* response = cupsDoRequest(http_, request, "/");
        const ipp_status_t status = cupsLastError();
        if (response == nullptr ||
            (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_NOT_FOUND)) {
            const bool noAnswer = response == nullptr && unanswered(status);
            ippDelete(response);
            clock_->throwIfCut();
            if (noAnswer) {
                failUnanswered(http_);
            }
            fail(ErrorCode::Failed, MessageId::SpoolerListsNoJobs,
                 {textPart(cupsLastErrorString() != nullptr ? cupsLastErrorString() : "")});
        }
        int listed = 0;
        // A spooler that does not know first-job-id lists every job again: those already seen
        // are not remembered twice, and a page without a new job is the last.
        const int seenBefore = jobsSeenUpTo_;
        // Each job is a group of its own; a job's attributes come in any order.
        int id = 0;
        JobState state = JobState::Unknown;
        std::string key;
        std::string destination;
        const auto take = [&] {
            if (id <= 0) {
                return;
            }
            ++listed;
            if (!key.empty() && key == documentKey) {
                found[id] = KeyedJob{id, state, destination};
            }
            if (id > seenBefore && !key.empty()) {
                keyedJobs_.emplace(key, KeyedJob{id, JobState::Unknown, destination});
            }
            jobsSeenUpTo_ = std::max(jobsSeenUpTo_, id);
        };
        for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute != nullptr;
             attribute = ippNextAttribute(response)) {
            const char* name = ippGetName(attribute);
            if (name == nullptr) {  // between two jobs
                take();
                id = 0;
                state = JobState::Unknown;
                key.clear();
                destination.clear();
                continue;
            }
            if (ippGetGroupTag(attribute) != IPP_TAG_JOB) {
                continue;
            }
            if (std::strcmp(name, "job-id") == 0 && ippGetValueTag(attribute) == IPP_TAG_INTEGER) {
                id = ippGetInteger(attribute, 0);
            } else if (std::strcmp(name, "job-state") == 0 &&
                       ippGetValueTag(attribute) == IPP_TAG_ENUM) {
                state = static_cast<JobState>(ippGetInteger(attribute, 0));
            } else if (std::strcmp(name, "document-name-supplied") == 0) {
                if (const char* text = ippGetString(attribute, 0, nullptr)) {
                    key = text;
                }
            } else if (std::strcmp(name, "job-printer-uri") == 0) {
                // ipp://host/printers/<name> or ipp://host/classes/<name>: the job's queue.
                if (const char* uri = ippGetString(attribute, 0, nullptr)) {
                    const std::string_view text(uri);
                    destination = text.substr(text.rfind('/') + 1);
                }
            }
        }
        take();
        ippDelete(response);
        if (listed < kPage || jobsSeenUpTo_ == seenBefore) {
            return found;
        }
    }
}

std::vector<KeyedJob> CupsDestination::jobsWithKey(const std::string& documentKey) {
    std::map<int, KeyedJob> found = lookAtNewJobs(documentKey);
    // Those seen in an earlier look are asked for their state now.
    const auto [first, last] = keyedJobs_.equal_range(documentKey);
    std::vector<KeyedJob> earlier;
    for (auto it = first; it != last; ++it) {
        if (!found.contains(it->second.id)) {
            earlier.push_back(it->second);
        }
    }
    for (KeyedJob& job : earlier) {
        if (const std::optional<JobStatus> status = jobStatus(job.id)) {
            job.state = status->state;
            found[job.id] = std::move(job);
        }
    }
    std::vector<KeyedJob> jobs;
    jobs.reserve(found.size());
    for (auto& [id, job] : found) {
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::string CupsDestination::subscriptionUri() const {
    // cupsd tells the end of a class's job under the member printer that printed it, so a
    // class is watched through the whole spooler's notices (each names its job).
    const char* type = cupsGetOption("printer-type", dest_->num_options, dest_->options);
    if (type != nullptr && (std::strtoul(type, nullptr, 10) & CUPS_PRINTER_CLASS) != 0) {
        return "ipp://localhost/";
    }
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0,
                     "/printers/%s", name_.c_str());
    return uri;
}

ipp_t* CupsDestination::askAboutSubscription(ipp_t* request) {
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 subscriptionUri().c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return request;
}

namespace {

// The answer to a subscription request; nullptr when the spooler answered with an error (it
// does not keep notices, refuses them, or no longer knows the subscription). Throws when it
// could not be asked.
ipp_t* answerOf(http_t* http, ipp_t* request, const Clock& clock) {
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (response == nullptr || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        const bool noAnswer = response == nullptr && unanswered(cupsLastError());
        ippDelete(response);
        clock.throwIfCut();
        if (noAnswer) {
            failUnanswered(http);
        }
        return nullptr;
    }
    return response;
}

}  // namespace

std::optional<int> CupsDestination::subscribeToJobEnds(int leaseSeconds) {
    // Pulled (RFC 3996 ippget) and kept on the printer, not on a job: cupsd deletes a job's
    // own subscriptions, and their notices, together with a job it does not keep.
    ipp_t* request = askAboutSubscription(ippNewRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS));
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr,
                 "ippget");
    ippAddString(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events", nullptr,
                 "job-completed");
    ippAddInteger(request, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                  leaseSeconds);
    clock_->arm();
    ipp_t* response = answerOf(http_, request, *clock_);
    if (response == nullptr) {
        return std::nullopt;
    }
    std::optional<int> id;
    if (ipp_attribute_t* made =
            ippFindAttribute(response, "notify-subscription-id", IPP_TAG_INTEGER)) {
        id = ippGetInteger(made, 0);
    }
    ippDelete(response);
    return id;
}

std::optional<JobEndNotices> CupsDestination::jobEndNotices(int subscription, int from) {
    ipp_t* request = askAboutSubscription(ippNewRequest(IPP_OP_GET_NOTIFICATIONS));
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids",
                  subscription);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", from);
    clock_->arm();
    ipp_t* response = answerOf(http_, request, *clock_);
    if (response == nullptr) {
        return std::nullopt;
    }
    JobEndNotices read;
    read.next = from;
    // Each notice is a group of its own, its attributes in any order.
    JobEndNotice notice;
    bool ofThisSubscription = false;
    const auto take = [&] {
        if (ofThisSubscription && notice.jobId > 0) {
            read.notices.push_back(std::move(notice));
        }
        notice = JobEndNotice();
        ofThisSubscription = false;
    };
    for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute != nullptr;
         attribute = ippNextAttribute(response)) {
        const char* name = ippGetName(attribute);
        if (name == nullptr) {
            take();
            continue;
        }
        if (ippGetGroupTag(attribute) != IPP_TAG_EVENT_NOTIFICATION) {
            continue;
        }
        const ipp_tag_t type = ippGetValueTag(attribute);
        if (std::strcmp(name, "notify-subscription-id") == 0 && type == IPP_TAG_INTEGER) {
            ofThisSubscription = ippGetInteger(attribute, 0) == subscription;
        } else if (std::strcmp(name, "notify-sequence-number") == 0 && type == IPP_TAG_INTEGER) {
            read.next = std::max(read.next, ippGetInteger(attribute, 0) + 1);
        } else if (std::strcmp(name, "notify-job-id") == 0 && type == IPP_TAG_INTEGER) {
            notice.jobId = ippGetInteger(attribute, 0);
        } else if ((std::strcmp(name, "job-state") == 0 ||
                    std::strcmp(name, "notify-job-state") == 0) &&
                   type == IPP_TAG_ENUM) {
            notice.state = static_cast<JobState>(ippGetInteger(attribute, 0));
        } else if (std::strcmp(name, "job-state-reasons") == 0 && type == IPP_TAG_KEYWORD) {
            for (int i = 0; i < ippGetCount(attribute); ++i) {
                if (const char* reason = ippGetString(attribute, i, nullptr)) {
                    notice.reasons += (notice.reasons.empty() ? "" : ", ") + std::string(reason);
                }
            }
        }
    }
    take();
    ippDelete(response);
    return read;
}

bool CupsDestination::renewSubscription(int subscription, int leaseSeconds) {
    ipp_t* request = askAboutSubscription(ippNewRequest(IPP_OP_RENEW_SUBSCRIPTION));
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id",
                  subscription);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-lease-duration",
                  leaseSeconds);
    clock_->arm();
    ipp_t* response = answerOf(http_, request, *clock_);
    ippDelete(response);
    return response != nullptr;
}

void CupsDestination::cancelSubscription(int subscription) noexcept {
    // Once stopping, nothing more is asked: the lease ends the subscription soon.
    if (stopRequested()) {
        return;
    }
    ipp_t* request = askAboutSubscription(ippNewRequest(IPP_OP_CANCEL_SUBSCRIPTION));
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id",
                  subscription);
    clock_->arm(kCancelOnStopLimit);
    ippDelete(cupsDoRequest(http_, request, "/"));
}

}  // namespace spooler::cups
