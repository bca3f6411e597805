/*
 * Starts mail servers as processes of their own and reads back what they leave in their folders.
 * ScriptedMailServer forks a Python script and learns its port from a file, while PrivatePostfix
 * has a shell script start the server and print the port. In both, port 0 stands for a server that
 * did not start, so a test asks available() before it uses port(). mailedDataFile and mailSettings
 * make the program's input, and readMail turns a message found by messages() or delivered() into
 * JSON.
 */
#include "MailServers.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {

namespace fs = std::filesystem;

// Debian's, which has python3-aiosmtpd, whatever else the PATH offers first.
constexpr const char* kPython = "/usr/bin/python3";

bool makeCertificate(const fs::path& folder) {
    // shellOutput gives a value only for exit status 0, so a failing openssl is noticed although
    // its error text is thrown away.
    return shellOutput(
               "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
               " -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
               shellWord((folder / "key.pem").string()) + " -out " +
               shellWord((folder / "cert.pem").string()) + " 2>/dev/null")
               .has_value() &&
           fs::exists(folder / "cert.pem");
}

ScriptedMailServer::ScriptedMailServer(const fs::path& folder, const MailScript& script)
    : folder_(folder) {
    fs::create_directories(folder);
    // Without a certificate no process starts: pid_ stays -1 and port_ stays 0, so available() is
    // false and the destructor has nothing to stop.
    if (!makeCertificate(folder)) {
        return;
    }
    std::vector<std::string> args = {kPython,     std::string(TEST_SUPPORT_DIR) + "/smtp_server.py",
                                     "--folder",  folder.string(),
                                     "--cert",    (folder / "cert.pem").string(),
                                     "--key",     (folder / "key.pem").string(),
                                     "--answers", script.answers};
    for (const std::string& address : script.refuse) {
        args.insert(args.end(), {"--refuse", address});
    }
    if (script.user) {
        args.insert(args.end(), {"--user", *script.user, "--password", *script.password});
    }
    // argv points into args, so args must not change between here and execv.
    std::vector<char*> argv = execList(args);
    pid_ = ::fork();
    // execv returns only when it fails; _exit then ends the child without running the exit
    // handlers or flushing the stdio buffers it copied from the test process.
    if (pid_ == 0) {
        ::execv(kPython, argv.data());
        ::_exit(127);
    }
    // Written once it listens.
    waitFor([this] { return fs::exists(folder_ / "port"); }, std::chrono::seconds(30));
    // The wait may have run out, so the file is looked for again; without it port_ stays 0.
    if (fs::exists(folder_ / "port")) {
        port_ = std::stoi(readFile(folder_ / "port"));
    }
}

ScriptedMailServer::~ScriptedMailServer() {
    // After a failed fork pid_ is -1, and kill with -1 would signal every process it may reach.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // Waiting reaps the child, which would otherwise stay a zombie until the test process
        // ends.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::vector<fs::path> ScriptedMailServer::messages() const {
    std::vector<fs::path> found;
    if (fs::exists(folder_ / "mail")) {
        for (const auto& entry : fs::directory_iterator(folder_ / "mail")) {
            if (entry.path().extension() == ".eml") {
                found.push_back(entry.path());
            }
        }
    }
    // directory_iterator gives no fixed order; that the oldest comes first rests on file names
    // that sort by time.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> ScriptedMailServer::answers() const {
    std::vector<std::string> lines;
    if (!fs::exists(folder_ / "answers")) {
        return lines;
    }
    std::istringstream text(readFile(folder_ / "answers"));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

PrivatePostfix::PrivatePostfix(const fs::path& folder) : folder_(folder) {
    const std::optional<std::string> port =
        shellOutput("bash " + shellWord(std::string(TEST_SUPPORT_DIR) + "/postfix.sh") + " start " +
                    shellWord(folder.string()) + " 2>/dev/null");
    if (port && !port->empty()) {
        port_ = std::stoi(*port);
    }
}

PrivatePostfix::~PrivatePostfix() {
    shellOutput("bash " + shellWord(std::string(TEST_SUPPORT_DIR) + "/postfix.sh") + " stop " +
                shellWord(folder_.string()));
}

std::vector<fs::path> PrivatePostfix::delivered() const {
    std::vector<fs::path> found;
    const fs::path box = folder_ / "maildir/all/new";
    if (fs::exists(box)) {
        for (const auto& entry : fs::directory_iterator(box)) {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

nlohmann::json readMail(const fs::path& message, const fs::path& attachment) {
    const std::optional<std::string> out = shellOutput(
        std::string(kPython) + " " + shellWord(std::string(TEST_SUPPORT_DIR) + "/read_mail.py") +
        " " + shellWord(message.string()) + " " + shellWord(attachment.string()));
    // With exceptions turned off, output that is not JSON gives a discarded value, while a failed
    // script gives a null one.
    return out ? nlohmann::json::parse(*out, nullptr, false) : nlohmann::json();
}

std::string mailSettings(int port, const fs::path& caFile, const std::string& more) {
    // The doubled backslash in body writes a backslash and an n, which keeps the value on one line
    // of the file. more comes last, so bare keys in it still belong to [Mail].
    return "[Mail]\n"
           "server = smtp://127.0.0.1:" +
           std::to_string(port) +
           "\n"
           "ca_file = " +
           caFile.string() +
           "\n"
           "from = 澄屿基金 <statements@example.com>\n"
           "reply_to = service@example.com\n"
           "subject = \"{name}的{document}\"\n"
           "attachment_name = \"{document} {fund_account}.pdf\"\n"
           "body = \"{name}，您好：\\n附件是您的{document}。\"\n"
           "retry_seconds = 20\n" +
           more;
}

std::string mailedDataFile(const std::string& kind, const std::string& address,
                           const std::string& fundAccount, const std::string& idNumber) {
    // Indexes count from 0, so fields[6] is the record's field 7. The fund account goes into both
    // reports' places, so one record serves either kind.
    std::vector<std::string> fields(43, "x");
    fields[0] = "1";
    fields[6] = kCustomerName;
    fields[9] = fundAccount;   // the certificate's
    fields[41] = fundAccount;  // the statement's
    fields[13] = idNumber;
    fields[16] = address;
    return dataFile(kind, "0", recordLine(fields, ',', '"'));
}

}  // namespace e2e
