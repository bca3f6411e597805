#include "runs/MailRoom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <ctime>
#include <utility>

#include "mail/MailModule.h"
#include "mail/MailTemplate.h"
#include "mail/MimeMessage.h"
#include "office/Sha256.h"
#include "reportkit/qt/PdfOutput.h"
#include "reports/DocumentKinds.h"
#include "runs/ArchiveCopy.h"
#include "runs/UnnamedFile.h"

namespace zedi {

namespace {

// What the settings leave unset.
constexpr const char* kDefaultSubject = "{document}";
constexpr const char* kDefaultBody =
    "{name}，您好：\\n\\n附件是您的{document}（PDF）。打开它的密码是您证件号码的后六位。\\n";
constexpr const char* kDefaultFileName = "{document} {fund_account}.pdf";
// The common practice: the ID number's last six characters.
constexpr const char* kDefaultPasswordRule = "{id_number:-6}";
constexpr long kDefaultRetrySeconds = 300;
constexpr std::size_t kLeastPasswordCharacters = 6;
// A message tried again waits 1 s, then twice as long each time, at most this long.
constexpr auto kLongestPause = std::chrono::seconds(30);

[[noreturn]] void settingWrong(const char* key, const std::string& why) {
    throw JobError(Message(MessageId::MailSettingWrong, {textPart(key), textPart(why)}));
}

std::string templateOf(const std::optional<std::string>& given, const char* fallback,
                       const char* key) {
    const std::string text = given.value_or(fallback);
    try {
        mail::checkTemplate(text);
    } catch (const mail::TemplateError& error) {
        settingWrong(key, error.what());
    }
    return text;
}

// The first line of the password file, which only its owner may read.
std::string readPassword(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw JobError(
            Message(MessageId::PasswordFileUnreadable, {textPart(path), systemErrorPart(errno)}));
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno != 0 ? errno : EINVAL;
        ::close(fd);
        throw JobError(
            Message(MessageId::PasswordFileUnreadable, {textPart(path), systemErrorPart(error)}));
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        throw JobError(Message(MessageId::PasswordFileOpenToOthers, {textPart(path)}));
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            throw JobError(Message(MessageId::PasswordFileUnreadable,
                                   {textPart(path), systemErrorPart(error)}));
        }
        if (got == 0 || text.size() > 65536) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    text = text.substr(0, text.find_first_of("\r\n"));
    return text;
}

std::size_t characterCount(const std::string& utf8) {
    return fromUtf8(utf8).size();
}

std::string expanded(const std::optional<std::string>& given, const char* fallback,
                     const mail::RecordValues& values) {
    return mail::expandTemplate(given.value_or(fallback), values);
}

}  // namespace

MailRoom::MailRoom(const Settings& settings, std::function<bool()> stopping)
    : settings_(settings), stopping_(std::move(stopping)) {
    const MailSettings& mail = settings.mail;
    if (!mail.server) {
        throw JobError(Message(MessageId::MailSettingMissing, {textPart("server")}));
    }
    if (!mail.from) {
        throw JobError(Message(MessageId::MailSettingMissing, {textPart("from")}));
    }
    const std::string& url = *mail.server;
    const bool known = (url.starts_with("smtp://") && url.size() > 7) ||
                       (url.starts_with("smtps://") && url.size() > 8);
    if (!known || url.find_first_of(" \t@") != std::string::npos) {
        settingWrong("server", "not smtp://HOST[:PORT] or smtps://HOST[:PORT]: " + url);
    }
    templateOf(mail.from, "", "from");
    templateOf(mail.replyTo, "", "reply_to");
    templateOf(mail.subject, kDefaultSubject, "subject");
    templateOf(mail.body, kDefaultBody, "body");
    templateOf(mail.attachmentName, kDefaultFileName, "attachment_name");
    templateOf(mail.passwordRule, kDefaultPasswordRule, "password_rule");
    server_ = std::make_unique<mail::SmtpServer>();
    server_->url = url;
    server_->caFile = mail.caFile;
    if (mail.user) {
        if (!mail.passwordFile) {
            throw JobError(Message(MessageId::MailSettingMissing, {textPart("password_file")}));
        }
        server_->user = mail.user;
        server_->password = readPassword(*mail.passwordFile);
    } else if (mail.passwordFile) {
        throw JobError(Message(MessageId::MailSettingMissing, {textPart("user")}));
    }
    retry_ = std::chrono::seconds(mail.retrySeconds.value_or(kDefaultRetrySeconds));
    if (mail.perMinute) {
        interval_ = std::chrono::nanoseconds(std::chrono::minutes(1)) / *mail.perMinute;
    }
    try {
        functions_ = &mail::mailFunctions();
    } catch (const std::exception& error) {
        throw JobError(Message(MessageId::MailModuleUnavailable, {textPart(error.what())}));
    }
}

MailRoom::~MailRoom() = default;

mail::SmtpSession& MailRoom::session() {
    const std::lock_guard lock(mutex_);
    std::unique_ptr<mail::SmtpSession>& session = sessions_[std::this_thread::get_id()];
    if (!session) {
        session = functions_->openSession(*server_);
    }
    return *session;
}

void MailRoom::waitForRate() {
    if (!interval_) {
        return;
    }
    std::chrono::steady_clock::time_point at;
    {
        const std::lock_guard lock(mutex_);
        at = std::max(nextSend_, std::chrono::steady_clock::now());
        nextSend_ = at + *interval_;
    }
    std::this_thread::sleep_until(at);
}

MailedDocument MailRoom::deliver(const MailJob& job,
                                 const std::function<void(const MailedDocument& going)>& going) {
    const MailSettings& settings = settings_.mail;
    mail::RecordValues values =
        mail::customerValues(job.lines, job.delimiter, job.quote, job.report.title);
    // The account the document is filed under: the statement's header has it in a field of its
    // own.
    values.insert_or_assign("fund_account",
                            toUtf8(fundAccountOf(job.lines, job.kind, job.delimiter, job.quote)));
    const std::string to = std::string(trimmed(std::string_view(values.at("email"))));
    if (!mail::isDeliverableAddress(to)) {
        throw MailFault(Message(MessageId::NoEmailAddress, {textPart(to.substr(0, 100))}), false);
    }
    const std::string password = expanded(settings.passwordRule, kDefaultPasswordRule, values);
    if (characterCount(password) < kLeastPasswordCharacters) {
        throw MailFault(Message(MessageId::AttachmentPasswordShort), false);
    }
    mail::MessageParts parts;
    const std::optional<mail::Mailbox> from =
        mail::parseMailbox(expanded(settings.from, "", values));
    if (!from) {
        throw MailFault(Message(MessageId::MailSettingWrong,
                                {textPart("from"), textPart("not a mail address")}),
                        true);
    }
    parts.from = *from;
    if (settings.replyTo) {
        parts.replyTo = mail::parseMailbox(expanded(settings.replyTo, "", values));
        if (!parts.replyTo) {
            throw MailFault(Message(MessageId::MailSettingWrong,
                                    {textPart("reply_to"), textPart("not a mail address")}),
                            true);
        }
    }
    parts.to = to;
    parts.subject = expanded(settings.subject, kDefaultSubject, values);
    parts.body = expanded(settings.body, kDefaultBody, values);
    parts.fileName = expanded(settings.attachmentName, kDefaultFileName, values);
    // The same for every sending of the same document from the same list line: a mail system
    // that keeps the ids it has seen drops a message sent again after a crash.
    const std::string domain = from->address.substr(from->address.find('@') + 1);
    const std::string messageId = "<" + sha256Hex(job.requestKey).substr(0, 32) + "." +
                                  std::to_string(job.listLine) + ".zedirararcy@" + domain + ">";
    parts.messageId = messageId;
    parts.date = static_cast<std::int64_t>(std::time(nullptr));

    // The attachment is the PDF the PDF output writes, the designed positions, then encrypted.
    MailedDocument mailed;
    {
        rk::qt::UnnamedFile pages;
        mailed.pages = rk::qt::writePdf(job.report, pages.file(), {}, {}, QPointF()).pages;
        pages.file().flush();
        pages.file().seek(0);
        const QByteArray pdf = pages.file().readAll();
        try {
            parts.pdf = functions_->lockPdf(pdf.toStdString(), password);
        } catch (const std::exception& error) {
            throw JobError(verbatim(std::string("cannot encrypt the attachment: ") + error.what()));
        }
    }
    const std::string message = mail::buildMessage(parts);
    parts = {};
    mailed.maskedAddress = mail::maskedAddress(to);
    mailed.messageId = messageId;

    if (job.archiveCopy != nullptr && job.archiveFolder != nullptr) {
        job.archiveCopy->stage(*job.archiveFolder);
    }
    const auto serverFault = [this](const std::string& why) {
        return MailFault(
            Message(MessageId::MailServerUnreachable, {textPart(server_->url), textPart(why)}),
            true);
    };
    {
        const std::lock_guard lock(mutex_);
        if (serverDown_) {
            throw serverFault(serverDownReason_);
        }
    }
    if (going) {
        going(mailed);
    }
    const auto deadline = std::chrono::steady_clock::now() + retry_;
    std::chrono::seconds pause(1);
    for (;;) {
        waitForRate();
        const mail::SmtpReply reply = session().send(from->address, to, message);
        using Outcome = mail::SmtpReply::Outcome;
        switch (reply.outcome) {
            case Outcome::Accepted:
                mailed.queueId = mail::queueIdOf(reply.text);
                if (job.archiveCopy != nullptr && job.archiveFolder != nullptr) {
                    mailed.archive = job.archiveCopy->name();
                }
                return mailed;
            case Outcome::Refused:
                throw MailFault(Message(MessageId::MailRefused,
                                        {textPart(mailed.maskedAddress), textPart(reply.text)}),
                                false);
            case Outcome::Misconfigured:
                throw MailFault(Message(MessageId::MailServerUnusable,
                                        {textPart(server_->url), textPart(reply.text)}),
                                true);
            case Outcome::TryAgain:
            case Outcome::Unreachable:
                break;
        }
        // Tried again within the retry time; a stop ends the waiting, the message not sent.
        bool stopped = false;
        const auto resume = std::chrono::steady_clock::now() + pause;
        while (!(stopped = stopping_ && stopping_()) && std::chrono::steady_clock::now() < resume &&
               resume <= deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (stopped || resume > deadline) {
            if (reply.outcome == Outcome::Unreachable) {
                const std::lock_guard lock(mutex_);
                serverDown_ = !stopped;
                serverDownReason_ = reply.text;
                throw serverFault(reply.text);
            }
            throw MailFault(
                Message(MessageId::MailNotTaken,
                        {textPart(mailed.maskedAddress), textPart(std::to_string(retry_.count())),
                         textPart(reply.text)}),
                true);
        }
        pause = std::min<std::chrono::seconds>(pause * 2, kLongestPause);
    }
}

}  // namespace zedi
