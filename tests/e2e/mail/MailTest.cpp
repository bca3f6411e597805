// E-statements sent to a scripted mail server: the message as a mail client reads it, the
// encrypted attachment, the server's faults, AUTH and the password file, and runs started again
// after one that ended between its intent and the server's answer.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "MailServers.h"
#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kPassword = "31002X";  // the ID number's last six characters

// qpdf's exit status opening the PDF with that password (0: opened).
int decrypt(const fs::path& pdf, const std::string& password, const fs::path& out) {
    // The shell ends with echo, so the text read back is qpdf's exit status as a number, such as
    // "2"; both of qpdf's own streams are dropped to keep other text out of it.
    const std::optional<std::string> status = shellOutput(
        "qpdf --password=" + shellWord(password) + " --decrypt " + shellWord(pdf.string()) + " " +
        shellWord(out.string()) + " >/dev/null 2>&1; echo $?");
    // When the shell gives nothing back the result is -1, which a caller that waits for 0 takes as
    // not opened.
    return status ? std::stoi(*status) : -1;
}

// The parameter is a locale name; the test puts it in both LANG and LC_ALL, so the same
// expectations must hold in the plain C locale and in a Chinese one.
class SingleMail : public testing::TestWithParam<const char*> {};

// The message decodes to the templates' Chinese, the attachment opens with the derived password
// alone, allows printing, and holds the pages of the archive copy.
TEST_P(SingleMail, ReachesTheCustomerEncryptedAndDecodesAsTheTemplatesSay) {
    // Declared before the server, so it is destroyed after it: the server's files live in this
    // directory.
    TempDir dir;
    ScriptedMailServer server(dir / "server", {});
    ASSERT_TRUE(server.available()) << "python3-aiosmtpd and openssl are needed";
    // The settings need the server's port and its certificate, so they can be written only once
    // the server is up.
    writeFile(dir / "conf", mailSettings(server.port(), dir / "server/cert.pem"));
    writeFile(dir / "s.dat", mailedDataFile("1", "zhang.sanfeng@example.com"));
    const RunResult run = runProgram(
        {"--config", "conf", "--email", "--archive-dir", "archive", "--verbose", "s.dat"},
        dir.path(), {{"LANG", GetParam()}, {"LC_ALL", GetParam()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir / "s.dat"));
    EXPECT_NE(run.out.find("sent to z***@example.com"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("queue id Q0001"), std::string::npos) << run.out;

    const std::vector<fs::path> mails = server.messages();
    ASSERT_EQ(mails.size(), 1u);
    // Besides returning the headers and the body, this call puts the attachment at the given path,
    // where the qpdf checks below find it.
    const nlohmann::json mail = readMail(mails[0], dir / "attachment.pdf");
    ASSERT_TRUE(mail.is_object()) << readFile(mails[0]).substr(0, 2000);
    // The envelope's recipient and the To header are independent in SMTP, so each is checked by
    // itself.
    EXPECT_EQ(mail["X-Envelope-To"], "zhang.sanfeng@example.com");
    EXPECT_EQ(mail["To"], "zhang.sanfeng@example.com");
    EXPECT_EQ(mail["From"], "澄屿基金 <statements@example.com>");
    EXPECT_EQ(mail["Reply-To"], "service@example.com");
    EXPECT_EQ(mail["Subject"], kCustomerName + "的" + kStatementTitle);
    EXPECT_EQ(mail["filename"], kStatementTitle + " 0012345.pdf");
    EXPECT_EQ(mail["content_type"], "application/pdf");
    EXPECT_EQ(mail["body"], kCustomerName + "，您好：\n附件是您的" + kStatementTitle + "。");
    EXPECT_TRUE(mail["Message-ID"].get<std::string>().ends_with(".0.zedirararcy@example.com>"))
        << mail["Message-ID"];

    // The wrong passwords only have to be refused, but the right one is an ASSERT below, because
    // open.pdf is read later for its text.
    EXPECT_NE(decrypt(dir / "attachment.pdf", "wrong1", dir / "wrong.pdf"), 0);
    EXPECT_NE(decrypt(dir / "attachment.pdf", "", dir / "empty.pdf"), 0);
    ASSERT_EQ(decrypt(dir / "attachment.pdf", kPassword, dir / "open.pdf"), 0);
    const std::optional<std::string> encryption = shellOutput(
        "qpdf --show-encryption --password=" + kPassword + " " + (dir / "attachment.pdf").string());
    ASSERT_TRUE(encryption);
    // AESv3 is qpdf's name for the 256-bit AES encryption of PDF.
    EXPECT_NE(encryption->find("AESv3"), std::string::npos) << *encryption;
    EXPECT_NE(encryption->find("print high resolution: allowed"), std::string::npos) << *encryption;
    EXPECT_NE(encryption->find("modify other: not allowed"), std::string::npos) << *encryption;

    const std::vector<std::string> copies = folderEntries(dir / "archive");
    ASSERT_EQ(copies.size(), 1u);
    const std::optional<std::string> sentText = pdfText(dir / "open.pdf");
    ASSERT_TRUE(sentText);
    EXPECT_NE(sentText->find(kCustomerName), std::string::npos);
    // Text is compared, not bytes, since the attachment is encrypted. Both sides are optional and
    // two empty ones would be equal; the ASSERT on sentText rules that out, so an archive copy
    // that cannot be read fails here.
    EXPECT_EQ(sentText, pdfText(dir / "archive" / copies[0]));
    // The password is nowhere in what the run said.
    EXPECT_EQ((run.out + run.err).find(kPassword), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Locales, SingleMail, testing::Values("C", "zh_CN.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in a test's
                             // name, so "zh_CN.UTF-8" has to lose its dot and hyphen.
                             return std::string(info.param) == "C" ? "C" : "zh_CN";
                         });

// The bad address stands between two good ones, so the test sees both that the batch goes on after
// it and that the exit status still tells of the failure.
TEST(MailAddress, ADocumentWithoutAValidAddressFailsAloneAndKeepsItsDataFile) {
    TempDir dir;
    ScriptedMailServer server(dir / "server", {});
    ASSERT_TRUE(server.available());
    writeFile(dir / "conf", mailSettings(server.port(), dir / "server/cert.pem"));
    writeFile(dir / "a.dat", mailedDataFile("0", "a@example.com"));
    writeFile(dir / "b.dat", mailedDataFile("0", "not an address"));
    writeFile(dir / "c.dat", mailedDataFile("1", "c@example.com"));
    writeFile(dir / "list", "a.dat\nb.dat\nc.dat\n");
    // With two jobs the order of the result lines is not fixed, so they are looked up by data file
    // below.
    const RunResult run = runProgram(
        {"--config", "conf", "--email", "--jobs", "2", "--results", "r.jsonl", "--batch", "list"},
        dir.path());
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(server.messages().size(), 2u);
    EXPECT_FALSE(fs::exists(dir / "a.dat"));
    EXPECT_TRUE(fs::exists(dir / "b.dat"));
    EXPECT_FALSE(fs::exists(dir / "c.dat"));
    std::map<std::string, nlohmann::json> last;
    for (const nlohmann::json& line : resultLines(readFile(dir / "r.jsonl"))) {
        // A document has several lines, such as "sending" and then "sent"; each later one
        // overwrites the earlier, which leaves the final state.
        last[line["data"]] = line;
    }
    EXPECT_EQ(last["a.dat"]["status"], "sent");
    // The results file masks the address too. A one-letter name still gets three stars, so their
    // number does not give away its length.
    EXPECT_EQ(last["a.dat"]["output"], "a***@example.com");
    EXPECT_TRUE(last["a.dat"]["queue_id"].get<std::string>().starts_with("Q"));
    EXPECT_EQ(last["b.dat"]["status"], "failed");
    EXPECT_NE(last["b.dat"]["error"].get<std::string>().find("no valid e-mail address"),
              std::string::npos);
    EXPECT_EQ(last["c.dat"]["status"], "sent");
}

struct FaultCase {
    const char* name;
    MailScript script;
    int exitStatus;
    // Messages the server accepted, out of three; a refused one is not counted.
    std::size_t queued;
    // What the document to b@example.com ends as, and a word its error must hold.
    const char* bStatus;
    // Looked at only when bStatus is not "sent".
    const char* bError;
};

// Builds a script without a login: the last two members, which MailAuth fills with a user and a
// password, stay unset. The answers are used up in order, one for each message offered.
MailScript answering(const std::string& answers, const std::vector<std::string>& refuse = {}) {
    return MailScript{answers, refuse, std::nullopt, std::nullopt};
}

class MailFaults : public testing::TestWithParam<FaultCase> {};

// Three documents to a, b and c; the server answers as the case says.
TEST_P(MailFaults, EndEachDocumentAsTheServerAnswered) {
    const FaultCase& c = GetParam();
    TempDir dir;
    ScriptedMailServer server(dir / "server", c.script);
    ASSERT_TRUE(server.available());
    writeFile(dir / "conf", mailSettings(server.port(), dir / "server/cert.pem"));
    const std::vector<std::string> to = {"a@example.com", "b@example.com", "c@example.com"};
    for (std::size_t i = 0; i < to.size(); ++i) {
        // d0.dat goes to a, d1.dat to b and d2.dat to c, so d1.dat is the document that meets the
        // fault.
        writeFile(dir / ("d" + std::to_string(i) + ".dat"), mailedDataFile("0", to[i]));
    }
    writeFile(dir / "list", "d0.dat\nd1.dat\nd2.dat\n");
    // One job keeps the messages in list order, without which the second answer could fall on a
    // document other than b's.
    const RunResult run = runProgram(
        {"--config", "conf", "--email", "--jobs", "1", "--results", "r.jsonl", "--batch", "list"},
        dir.path());
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_EQ(server.messages().size(), c.queued);
    std::map<std::string, nlohmann::json> last;
    for (const nlohmann::json& line : resultLines(readFile(dir / "r.jsonl"))) {
        last[line["data"]] = line;
    }
    EXPECT_EQ(last["d1.dat"]["status"], c.bStatus) << last["d1.dat"];
    // bStatus is a plain char pointer, so it is made a string first; comparing the pointers would
    // compare addresses, not text.
    if (std::string(c.bStatus) == "sent") {
        EXPECT_FALSE(fs::exists(dir / "d1.dat"));
    } else {
        EXPECT_TRUE(fs::exists(dir / "d1.dat"));
        EXPECT_NE(last["d1.dat"]["error"].get<std::string>().find(c.bError), std::string::npos)
            << last["d1.dat"];
    }
    // Whatever happens to b, its neighbours before and after it must go out.
    EXPECT_EQ(last["d0.dat"]["status"], "sent");
    EXPECT_EQ(last["d2.dat"]["status"], "sent");
}

// In "250,554" the first answer goes to a and the second to b; the list is then used up and c is
// accepted. RecipientRefused picks b by address instead of by turn. In both refusals two of three
// messages are queued and the exit status is 1.
INSTANTIATE_TEST_SUITE_P(
    Answers, MailFaults,
    testing::Values(
        // Answered "try later" once: waited out, sent.
        FaultCase{"TryLaterOnce", answering("250,451"), 0, 3, "sent", ""},
        // The connection cut after the data, before the answer: sent again, queued once.
        FaultCase{"CutBeforeTheAnswer", answering("250,drop"), 0, 3, "sent", ""},
        FaultCase{"RecipientRefused", answering("", {"b@example.com"}), 1, 2, "failed",
                  "Recipient address rejected"},
        FaultCase{"MessageRefused", answering("250,554"), 1, 2, "failed",
                  "5.7.1 Message rejected"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// A port nobody listens on, held for the test so that nobody takes it meanwhile.
class ClosedPort {
public:
    // The socket is bound but never put to listen, so a connection to its port is refused.
    // SOCK_CLOEXEC keeps programs started by the test from inheriting it.
    ClosedPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // The zeroed address leaves the port at 0, which asks the kernel for any free one;
        // getsockname then writes the chosen port back into this structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        // The port comes back in network byte order and is turned to the host's order before it
        // goes into the settings.
        port_ = ntohs(address.sin_port);
    }
    // Closing the socket gives the port back, so the object has to outlive the run that uses it.
    ~ClosedPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

TEST(MailServerDown, AResultsRunExitsFourAndKeepsEveryDataFile) {
    TempDir dir;
    // There is no scripted server here to bring a certificate, so the test makes the one the
    // settings name.
    ASSERT_TRUE(makeCertificate(dir.path()));
    const ClosedPort closed;
    // Tried again for a second only.
    std::string settings = mailSettings(closed.port(), dir / "cert.pem");
    // 18 is the length of "retry_seconds = 20". If the settings no longer held that text, find
    // would return npos and replace would throw, so the test cannot go on quietly with the long
    // wait.
    settings.replace(settings.find("retry_seconds = 20"), 18, "retry_seconds = 1");
    writeFile(dir / "conf", settings);
    writeFile(dir / "a.dat", mailedDataFile("0", "a@example.com"));
    writeFile(dir / "b.dat", mailedDataFile("1", "b@example.com"));
    writeFile(dir / "list", "a.dat\nb.dat\n");
    const RunResult run = runProgram(
        {"--config", "conf", "--email", "--results", "r.jsonl", "--batch", "list"}, dir.path());
    // A server that cannot be reached has its own exit status, 4, apart from the 1 of a batch in
    // which the server refused a document.
    EXPECT_EQ(run.exitStatus, 4) << run.err;
    EXPECT_TRUE(fs::exists(dir / "a.dat"));
    EXPECT_TRUE(fs::exists(dir / "b.dat"));
    for (const nlohmann::json& line : resultLines(readFile(dir / "r.jsonl"))) {
        EXPECT_NE(line["status"], "sent") << line;
    }
}

struct AuthCase {
    const char* name;
    std::string password;  // in the file
    // Permission bits in octal: 0640 lets the owner read and write and the group read.
    unsigned mode;
    int exitStatus;
    const char* said;  // on standard error
};

class MailAuth : public testing::TestWithParam<AuthCase> {};

TEST_P(MailAuth, UsesThePasswordFileOnlyWhenItIsTheOwnersAlone) {
    const AuthCase& c = GetParam();
    TempDir dir;
    // The server takes only this user and password; each case varies what the file holds and who
    // may read it.
    ScriptedMailServer server(dir / "server", MailScript{"", {}, "sender", "s3cret-Pw"});
    ASSERT_TRUE(server.available());
    // The password file ends in a newline, as text files do; the OwnersAlone case passes only if
    // that newline is not taken as part of the password.
    writeFile(dir / "pw", c.password + "\n");
    // Set after the file is written, and replacing all its bits, so the umask of the test run has
    // no effect on the case.
    fs::permissions(dir / "pw", static_cast<fs::perms>(c.mode));
    writeFile(dir / "conf", mailSettings(server.port(), dir / "server/cert.pem",
                                         "user = sender\npassword_file = pw\n"));
    writeFile(dir / "a.dat", mailedDataFile("0", "a@example.com"));
    const RunResult run =
        runProgram({"--no-error-box", "--config", "conf", "--email", "a.dat"}, dir.path());
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    // Delivery and the data file both follow from the exit status: 0 means one message and no data
    // file left, anything else no message and the file still there.
    EXPECT_EQ(server.messages().size(), c.exitStatus == 0 ? 1u : 0u);
    EXPECT_EQ(fs::exists(dir / "a.dat"), c.exitStatus != 0);
    EXPECT_EQ((run.out + run.err).find(c.password), std::string::npos);
}

// 0644 opens the file to the group as well as to others, so 0640 is needed to show that the
// group's bit alone is enough to refuse it. WrongPassword has the right mode, so it gets past that
// check and fails at the login.
INSTANTIATE_TEST_SUITE_P(
    Files, MailAuth,
    testing::Values(AuthCase{"OwnersAlone", "s3cret-Pw", 0600, 0, ""},
                    AuthCase{"WorldReadable", "s3cret-Pw", 0644, 1, "may be read by others"},
                    AuthCase{"GroupReadable", "s3cret-Pw", 0640, 1, "may be read by others"},
                    AuthCase{"WrongPassword", "not-it-99", 0600, 1, "cannot be used"}),
    [](const testing::TestParamInfo<AuthCase>& info) { return info.param.name; });

// A message that went with its intent on the disk and no "sent" after it (refused here, as a
// kill between the two leaves it too): the rerun over the untouched data file sends it again
// with the same Message-ID; one whose "sent" is there sends nothing and lets its data file go.
TEST(MailRerun, SendsWhatHasNoSentLineAndNothingTwice) {
    TempDir dir;
    // One server serves both runs and its answers are not started over: 250 goes to a and 554 to b
    // in the first run, and the rerun finds the list used up and is accepted.
    ScriptedMailServer server(dir / "server",
                              MailScript{"250,554", {}, std::nullopt, std::nullopt});
    ASSERT_TRUE(server.available());
    writeFile(dir / "conf", mailSettings(server.port(), dir / "server/cert.pem"));
    writeFile(dir / "a.dat", mailedDataFile("0", "a@example.com"));
    writeFile(dir / "b.dat", mailedDataFile("1", "b@example.com"));
    writeFile(dir / "list", "a.dat\nb.dat\n");
    const std::vector<std::string> args = {"--config",  "conf",    "--email", "--jobs", "1",
                                           "--results", "r.jsonl", "--batch", "list"};
    runProgram(args, dir.path());
    // The first run's exit status is not looked at; these two checks make sure that it left the
    // state the rerun needs, with a sent and b kept.
    ASSERT_EQ(server.messages().size(), 1u);
    ASSERT_TRUE(fs::exists(dir / "b.dat"));
    std::string messageIdOfB;
    for (const nlohmann::json& line : resultLines(readFile(dir / "r.jsonl"))) {
        // The "sending" line is the intent, and it carries the Message-ID that the rerun has to
        // use again.
        if (line["data"] == "b.dat" && line["status"] == "sending") {
            messageIdOfB = line["message_id"];
        }
    }
    ASSERT_FALSE(messageIdOfB.empty());
    // The first run removed a.dat after sending it. Put back with the same content, it looks like
    // a run that ended after "sent" but before the removal.
    writeFile(dir / "a.dat", mailedDataFile("0", "a@example.com"));
    const RunResult rerun = runProgram(args, dir.path());
    EXPECT_EQ(rerun.exitStatus, 0) << rerun.err;
    const std::vector<fs::path> mails = server.messages();
    // One message from each run: a from the first, b from the rerun. A second copy of a would make
    // it three.
    ASSERT_EQ(mails.size(), 2u);
    const nlohmann::json again = readMail(mails[1], dir / "again.pdf");
    EXPECT_EQ(again["To"], "b@example.com");
    EXPECT_EQ(again["Message-ID"], messageIdOfB);
    EXPECT_FALSE(fs::exists(dir / "a.dat"));
    EXPECT_FALSE(fs::exists(dir / "b.dat"));
    std::size_t sentOfB = 0;
    for (const nlohmann::json& line : resultLines(readFile(dir / "r.jsonl"))) {
        // The condition counts as 0 or 1, so this adds up the "sent" lines of b.
        sentOfB += line["data"] == "b.dat" && line["status"] == "sent";
    }
    EXPECT_EQ(sentOfB, 1u);
}

}  // namespace
}  // namespace e2e
