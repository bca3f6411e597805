#pragma once
// The e-mail output: a document's PDF, made as --pdf makes it, encrypted for its customer and
// sent to the address of its customer record through the mail server of the settings' [Mail]
// group. One connection for each thread that sends, kept open for its next message.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "driver/ReportKind.h"
#include "driver/Text.h"
#include "office/ArchiveFolder.h"
#include "office/JobError.h"
#include "office/Settings.h"
#include "reportkit/core/Report.h"

namespace zedi {

class DataLines;
class PendingArchiveCopy;

namespace mail {
struct MailFunctions;
class SmtpSession;
struct SmtpServer;
}  // namespace mail

// A document that cannot go by mail. outside: the reason lies with the mail server or the
// settings, not with the document (a rerun may send it).
class MailFault : public JobError {
public:
    MailFault(Message message, bool outside) : JobError(std::move(message)), outside_(outside) {}
    bool outside() const { return outside_; }

private:
    bool outside_;
};

struct MailedDocument {
    std::string maskedAddress;
    std::string messageId;
    std::optional<std::string> queueId;  // as the server named it in its 250
    int pages = 0;
    std::optional<std::string> archive;  // the archive copy's path, when one was kept
};

// What a document to be mailed is made from.
struct MailJob {
    rk::Report& report;
    ReportKind kind;
    const DataLines& lines;
    char16_t delimiter = u',';
    char16_t quote = u'"';
    // The request's key (the data file as its caller wrote it): the message's id follows it.
    const std::string& requestKey;
    std::uint64_t listLine = 0;  // 0 for a single run
    // The archive copy made of the report, and the folder it is kept in; both or neither.
    PendingArchiveCopy* archiveCopy = nullptr;
    const ArchiveFolder* archiveFolder = nullptr;
};

class MailRoom {
public:
    // Reads the [Mail] settings, the password file and the templates, and loads the mail
    // module, before any document. Throws JobError. stopping is asked while a message waits to
    // be tried again.
    MailRoom(const Settings& settings, std::function<bool()> stopping);
    ~MailRoom();
    MailRoom(const MailRoom&) = delete;
    MailRoom& operator=(const MailRoom&) = delete;

    // Sends the document; returns once the server has answered 250 to the message's end.
    // going is told (with no queue id yet) right before the message goes the first time, for a
    // journal to record the intent. Throws MailFault, or JobError when the document cannot be
    // made.
    MailedDocument deliver(const MailJob& job,
                           const std::function<void(const MailedDocument& going)>& going);

private:
    mail::SmtpSession& session();
    void waitForRate();

    const Settings& settings_;
    std::function<bool()> stopping_;
    const mail::MailFunctions* functions_ = nullptr;
    std::unique_ptr<mail::SmtpServer> server_;
    std::chrono::seconds retry_;
    std::optional<std::chrono::nanoseconds> interval_;  // between two messages, with a rate
    std::mutex mutex_;
    std::map<std::thread::id, std::unique_ptr<mail::SmtpSession>> sessions_;
    std::chrono::steady_clock::time_point nextSend_{};
    // The server could not be reached for a whole retry time: the documents after fail at once.
    bool serverDown_ = false;
    std::string serverDownReason_;
};

}  // namespace zedi
