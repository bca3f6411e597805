#pragma once
// Mail servers the e-mail output sends to: a scripted one (tests/support/smtp_server.py on
// aiosmtpd) that answers as a test asks, and what a delivered message says once read back.
#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A certificate for 127.0.0.1 and localhost, made with openssl: folder/cert.pem (also the CA
// file the program is given) and folder/key.pem. Whether it was made.
bool makeCertificate(const std::filesystem::path& folder);

struct MailScript {
    std::string answers;              // to each message's end in turn: 451, 554, drop, 250
    std::vector<std::string> refuse;  // recipients answered 550
    std::optional<std::string> user, password;  // AUTH required with these
};

class ScriptedMailServer {
public:
    // Listens on a port of its own on 127.0.0.1, its files in folder (made with a certificate).
    ScriptedMailServer(const std::filesystem::path& folder, const MailScript& script);
    ~ScriptedMailServer();
    ScriptedMailServer(const ScriptedMailServer&) = delete;
    ScriptedMailServer& operator=(const ScriptedMailServer&) = delete;

    bool available() const { return port_ > 0; }
    int port() const { return port_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The messages queued, oldest first.
    std::vector<std::filesystem::path> messages() const;
    // Its answers to the messages' ends, in order.
    std::vector<std::string> answers() const;

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A private Postfix (tests/support/postfix.sh) on a port of its own, delivering every address of
// example.com to one maildir; stopped at the end.
class PrivatePostfix {
public:
    explicit PrivatePostfix(const std::filesystem::path& folder);
    ~PrivatePostfix();
    PrivatePostfix(const PrivatePostfix&) = delete;
    PrivatePostfix& operator=(const PrivatePostfix&) = delete;

    // False where it cannot run (not root, no postfix).
    bool available() const { return port_ > 0; }
    int port() const { return port_; }
    // The CA file that signed its certificate.
    std::filesystem::path caFile() const { return folder_ / "ca.pem"; }
    // The messages delivered so far.
    std::vector<std::filesystem::path> delivered() const;

private:
    std::filesystem::path folder_;
    int port_ = 0;
};

// The message as a mail client reads it: its decoded headers, body, attachment count and the
// first attachment's file name (JSON); the attachment's bytes go to attachment.
nlohmann::json readMail(const std::filesystem::path& message,
                        const std::filesystem::path& attachment);

// The settings file's [Mail] group for a server on 127.0.0.1:port signed by caFile.
std::string mailSettings(int port, const std::filesystem::path& caFile,
                         const std::string& more = "");

// A data file of kind ("0" certificate, "1" statement) whose customer record has that e-mail
// address, the name 张三丰, and the fund account and ID number given.
std::string mailedDataFile(const std::string& kind, const std::string& address,
                           const std::string& fundAccount = "0012345",
                           const std::string& idNumber = "11010519491231002X");

}  // namespace e2e
