#include "mail/smtp/CurlSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "mail/smtp/SmtpOutcome.h"

namespace zedi::mail {

namespace {

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class CurlSession : public SmtpSession {
public:
    explicit CurlSession(SmtpServer server) : server_(std::move(server)) { initialiseOnce(); }
    ~CurlSession() override { close(); }

    SmtpReply send(const std::string& from, const std::string& to,
                   const std::string& message) override {
        if (handle_ == nullptr) {
            handle_ = curl_easy_init();
            if (handle_ == nullptr) {
                return {SmtpReply::Outcome::TryAgain, 0, "cannot start an SMTP session"};
            }
        }
        CURL* curl = handle_;
        message_ = message;
        sent_ = 0;
        replies_.clear();
        reply_.clear();
        const std::string sender = "<" + from + ">";
        const std::string recipient = "<" + to + ">";
        curl_slist* recipients = curl_slist_append(nullptr, recipient.c_str());
        curl_easy_setopt(curl, CURLOPT_URL, server_.url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // STARTTLS is required: a server that does not offer it gets no message.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (server_.caFile) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, server_.caFile->c_str());
        }
        if (server_.user) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, server_.user->c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, server_.password.c_str());
            // PLAIN, which every server offers over TLS: one exchange, a refusal answered at once.
            curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN");
        }
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, server_.connectSeconds);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, server_.replySeconds);
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &CurlSession::read);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        // The server's replies are read from the debug stream, its incoming lines only: what
        // goes out (AUTH) is never looked at.
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &CurlSession::debug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_);
        error_[0] = '\0';
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
        curl_slist_free_all(recipients);
        long code = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        // The reply the code came with: after a refusal libcurl says QUIT, whose "221" follows.
        std::string lastReply;
        for (auto line = replies_.rbegin(); line != replies_.rend(); ++line) {
            if (line->starts_with(std::to_string(code))) {
                lastReply = *line;
                break;
            }
        }
        if (lastReply.empty() && !replies_.empty()) {
            lastReply = replies_.back();
        }
        SmtpReply reply;
        reply.outcome = smtpOutcome(result, code);
        reply.code = code;
        if (reply.outcome == SmtpReply::Outcome::Accepted || code >= 400) {
            reply.text = lastReply;
        } else {
            reply.text = error_[0] != '\0' ? std::string(error_) : curl_easy_strerror(result);
            if (!lastReply.empty() && reply.outcome != SmtpReply::Outcome::Unreachable) {
                reply.text += " (last reply: " + lastReply + ")";
            }
        }
        message_.clear();
        if (reply.outcome != SmtpReply::Outcome::Accepted) {
            // A session that went wrong starts again on a fresh connection.
            close();
        }
        return reply;
    }

private:
    void close() {
        if (handle_ != nullptr) {
            curl_easy_cleanup(handle_);
            handle_ = nullptr;
        }
    }

    static std::size_t read(char* buffer, std::size_t size, std::size_t count, void* self) {
        auto* session = static_cast<CurlSession*>(self);
        const std::size_t n = std::min(size * count, session->message_.size() - session->sent_);
        std::memcpy(buffer, session->message_.data() + session->sent_, n);
        session->sent_ += n;
        return n;
    }

    // Keeps the last whole reply of the server (its last line: "250 2.0.0 Ok: queued as …").
    static int debug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
        if (type != CURLINFO_HEADER_IN) {
            return 0;
        }
        auto* session = static_cast<CurlSession*>(self);
        session->reply_.append(data, size);
        std::size_t end;
        while ((end = session->reply_.find('\n')) != std::string::npos) {
            std::string line = session->reply_.substr(0, end);
            session->reply_.erase(0, end + 1);
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
                line.pop_back();
            }
            // Printable text alone goes into messages and result lines.
            std::replace_if(
                line.begin(), line.end(),
                [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
            session->replies_.push_back(line);
        }
        return 0;
    }

    SmtpServer server_;
    CURL* handle_ = nullptr;
    std::string message_;
    std::size_t sent_ = 0;
    std::string reply_;                 // incoming text not yet ended by a line break
    std::vector<std::string> replies_;  // the whole lines the server sent in this transfer
    char error_[CURL_ERROR_SIZE] = {};
};

}  // namespace

std::unique_ptr<SmtpSession> openCurlSession(const SmtpServer& server) {
    return std::make_unique<CurlSession>(server);
}

}  // namespace zedi::mail
