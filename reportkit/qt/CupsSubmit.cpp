#include "reportkit/qt/CupsSubmit.h"

#include <strings.h>

#include <QFile>
#include <cstring>
#include <utility>

#include "reportkit/OutputError.h"
#include "reportkit/qt/PpdTrays.h"

namespace rk::qt {

namespace {

constexpr int kConnectTimeoutMs = 30000;
constexpr qint64 kChunkBytes = qint64{64} * 1024;

[[noreturn]] void cannotPrint(const std::string& cause) {
    throw OutputError("cannot print: " + cause);
}

[[noreturn]] void spoolerNotRunning() {
    cannotPrint("the print spooler is not running");
}

bool spoolerUnreachable() {
    return cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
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

http_t* connectToSpooler() {
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectTimeoutMs, nullptr);
    if (http == nullptr) {
        spoolerNotRunning();
    }
    return http;
}

}  // namespace

CupsDestination::CupsDestination(http_t* http, cups_dest_t* dest)
    : http_(http), dest_(dest), name_(dest->name) {}

CupsDestination::CupsDestination(CupsDestination&& other) noexcept
    : http_(std::exchange(other.http_, nullptr)),
      dest_(std::exchange(other.dest_, nullptr)),
      name_(std::move(other.name_)) {}

CupsDestination::~CupsDestination() {
    if (dest_ != nullptr) {
        cupsFreeDests(1, dest_);
    }
    if (http_ != nullptr) {
        httpClose(http_);
    }
}

CupsDestination CupsDestination::findNamed(const std::string& name) {
    http_t* http = connectToSpooler();
    cups_dest_t* dest = cupsGetNamedDest(http, name.c_str(), nullptr);
    if (dest == nullptr) {
        const bool unreachable = spoolerUnreachable();
        httpClose(http);
        if (unreachable) {
            spoolerNotRunning();
        }
        throw NoSuchDestination("cannot print: no printer named \"" + name + "\"");
    }
    return CupsDestination(http, dest);
}

CupsDestination CupsDestination::findDefault() {
    http_t* http = connectToSpooler();
    cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr);
    if (dest == nullptr) {
        const bool unreachable = spoolerUnreachable();
        const int printers = unreachable ? 0 : destinationCount(http);
        httpClose(http);
        if (unreachable) {
            spoolerNotRunning();
        }
        cannotPrint(printers == 0 ? "no printer is installed" : "no default printer is set");
    }
    return CupsDestination(http, dest);
}

std::string CupsDestination::a4MediaName() const {
    // The PWG name where the destination lists it (every CUPS queue does); else the name it
    // gives A4 ("A4" at some printers), so that the job never falls back to another size.
    std::string media = kA4;
    cups_dinfo_t* info = cupsCopyDestInfo(http_, dest_);
    if (info == nullptr) {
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
    const std::string reason = cupsLastErrorString() != nullptr ? cupsLastErrorString() : "";
    if (jobId > 0) {
        // A job left half-sent would wait in the queue for a document that never comes.
        cupsCancelJob2(http_, name_.c_str(), jobId, 0);
    }
    if (unreachable) {
        spoolerNotRunning();
    }
    cannotPrint("printer \"" + name_ + "\" refused the job: " + reason);
}

int CupsDestination::submitPdf(const QString& path, const std::string& jobName,
                               const std::optional<std::string>& inputSlot) {
    QFile pdf(path);
    if (!pdf.open(QIODevice::ReadOnly)) {
        cannotPrint("cannot read the rendered pages: " + pdf.errorString().toStdString());
    }
    // An empty name would reach the spooler as an invalid job-name; it names the job itself.
    const char* title = jobName.empty() ? nullptr : jobName.c_str();

    const JobOptions options(a4MediaName(), inputSlot);
    const int jobId =
        cupsCreateJob(http_, name_.c_str(), title, options.count(), options.options());
    if (jobId <= 0) {
        refused(0);
    }
    if (cupsStartDocument(http_, name_.c_str(), jobId, title, CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        refused(jobId);
    }
    while (!pdf.atEnd()) {
        const QByteArray chunk = pdf.read(kChunkBytes);
        if (chunk.isEmpty() && pdf.error() != QFileDevice::NoError) {
            cupsFinishDocument(http_, name_.c_str());
            cupsCancelJob2(http_, name_.c_str(), jobId, 0);
            cannotPrint("cannot read the rendered pages: " + pdf.errorString().toStdString());
        }
        if (cupsWriteRequestData(http_, chunk.constData(), static_cast<size_t>(chunk.size())) !=
            HTTP_STATUS_CONTINUE) {
            cupsFinishDocument(http_, name_.c_str());
            refused(jobId);
        }
    }
    if (cupsFinishDocument(http_, name_.c_str()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        refused(jobId);
    }
    return jobId;
}

}  // namespace rk::qt
