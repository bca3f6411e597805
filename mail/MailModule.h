#pragma once
// The mail system's side of an e-statement lives in a module of its own (libcurl's SMTP and
// libqpdf's encryption), loaded by the first run that sends mail: a run that prints never maps
// libcurl and what it brings.
#include <memory>
#include <optional>
#include <string>

namespace zedi::mail {

struct SmtpServer {
    // smtp://host:port (STARTTLS, always required) or smtps://host:port (TLS from the start).
    std::string url;
    std::optional<std::string> caFile;  // the private CA that signed the server's certificate
    std::optional<std::string> user;    // AUTH with password, when set
    std::string password;
    long connectSeconds = 10;
    long replySeconds = 60;  // how long any one reply of the server is waited for
};

struct SmtpReply {
    enum class Outcome {
        Accepted,      // 250 after the message's end
        TryAgain,      // a 4xx reply, or the connection was lost: the message may be sent again
        Refused,       // a 5xx reply: this message is not taken
        Unreachable,   // no connection to the server
        Misconfigured  // TLS, the certificate or AUTH failed: no message can go
    };
    Outcome outcome = Outcome::TryAgain;
    long code = 0;     // the server's last reply code, 0 when none came
    std::string text;  // its last reply, else the transport's reason
};

// One connection to the server, kept open for the messages that follow.
class SmtpSession {
public:
    virtual ~SmtpSession() = default;
    // Sends message (CRLF lines, whole) from the envelope sender to one recipient.
    virtual SmtpReply send(const std::string& from, const std::string& to,
                           const std::string& message) = 0;
};

struct MailFunctions {
    std::unique_ptr<SmtpSession> (*openSession)(const SmtpServer& server);
    // The PDF encrypted with AES-256 (R6): opened by userPassword, a random owner password,
    // printing allowed, copying and changing not. Throws std::runtime_error.
    std::string (*lockPdf)(const std::string& pdf, const std::string& userPassword);
};

inline constexpr const char* kMailEntry = "zedi_mail_v1";

// The module's functions, loading it on the first call. Throws std::runtime_error naming the
// file when it cannot be loaded.
const MailFunctions& mailFunctions();

}  // namespace zedi::mail
