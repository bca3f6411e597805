// A batch of certificates and statements by e-mail to a private Postfix: every message reaches
// its record's address once, decodes to the templates' Chinese, and its attachment opens with
// that customer's password alone and holds the pages of its archive copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "MailServers.h"
#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Returns qpdf's exit status, 0 when the password opened the file, or -1 when the shell gave no
// answer. The decrypted copy is written to out.
int qpdfDecrypt(const fs::path& pdf, const std::string& password, const fs::path& out) {
    const std::optional<std::string> status = shellOutput(
        "qpdf --password=" + shellWord(password) + " --decrypt " + shellWord(pdf.string()) + " " +
        shellWord(out.string()) + " >/dev/null 2>&1; echo $?");
    return status ? std::stoi(*status) : -1;
}

// The parameter is the locale the whole batch runs in.
class PostfixBatch : public testing::TestWithParam<const char*> {};

TEST_P(PostfixBatch, EveryCustomerGetsTheirOwnDocumentOnceOpenedByTheirPassword) {
    TempDir dir;
    // Postfix's own user passes through to its queue, and reads nothing on the way.
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    PrivatePostfix postfix(dir / "postfix");
    if (!postfix.available()) {
        GTEST_SKIP() << "a private Postfix needs root and Debian's postfix";
    }
    // Every third document is a statement, so 24 give 8 statements and 16 certificates.
    constexpr int kDocuments = 24;
    writeFile(dir / "conf", mailSettings(postfix.port(), postfix.caFile()));
    std::string list;
    // By address: the fund account (which names its archive copy), the password, the kind.
    struct Sent {
        std::string account, password, title;
    };
    // Messages arrive in no fixed order, so what each must hold is found by its address.
    std::map<std::string, Sent> expected;
    for (int i = 0; i < kDocuments; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", i);
        const std::string address = "c" + std::string(number) + "@example.com";
        const std::string account = "00" + std::string(number);
        // 13 fixed digits, four from the number and an X make the 18 characters of an ID number.
        // For 7 the last six are "30007X", so each customer has a different password.
        const std::string id = "1101051949123" + std::string(number) + "X";
        const bool statement = i % 3 == 0;
        const std::string name = "d" + std::string(number) + ".dat";
        writeFile(dir / name, mailedDataFile(statement ? "1" : "0", address, account, id));
        list += name + "\n";
        expected[address] = {account, id.substr(id.size() - 6),
                             statement ? kStatementTitle : kCertificateTitle};
    }
    writeFile(dir / "list", list);
    const RunResult run = runProgram({"--config", "conf", "--email", "--archive-dir", "archive",
                                      "--jobs", "3", "--results", "r.jsonl", "--batch", "list"},
                                     dir.path(), {{"LANG", GetParam()}, {"LC_ALL", GetParam()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    // Equal ids fall together in a set, so a size of 24 below means 24 different ones.
    std::set<std::string> queueIds;
    for (const nlohmann::json& line : resultLines(readFile(dir / "r.jsonl"))) {
        if (line["status"] == "sent") {
            EXPECT_TRUE(line["queue_id"].is_string()) << line;
            // Asking a JSON value that is not a string for one would throw, so a missing id,
            // reported just above, goes in as an empty string and the loop goes on.
            queueIds.insert(line["queue_id"].is_string() ? line["queue_id"].get<std::string>()
                                                         : "");
        } else {
            // Any other status, "failed" for one, is an error here.
            EXPECT_EQ(line["status"], "sending") << line;
        }
    }
    EXPECT_EQ(queueIds.size(), static_cast<std::size_t>(kDocuments));
    // Postfix delivers on its own time once it has queued them.
    ASSERT_TRUE(waitFor([&] { return postfix.delivered().size() >= kDocuments; },
                        std::chrono::seconds(120)))
        << postfix.delivered().size() << " delivered";

    std::map<std::string, fs::path> copies;  // by fund account
    for (const std::string& copy : folderEntries(dir / "archive")) {
        for (const auto& [address, sent] : expected) {
            // The hyphens on both sides make the account match as a whole part of the file name,
            // not as a piece of a longer number.
            if (copy.find("-" + sent.account + "-") != std::string::npos) {
                copies[sent.account] = dir / "archive" / copy;
            }
        }
    }
    std::set<std::string> reached;
    int n = 0;
    for (const fs::path& message : postfix.delivered()) {
        const fs::path attachment = dir / ("a" + std::to_string(n) + ".pdf");
        // The increment waits for the second name, so an attachment and its opened copy share a
        // number: a0.pdf and o0.pdf.
        const fs::path opened = dir / ("o" + std::to_string(n++) + ".pdf");
        const nlohmann::json mail = readMail(message, attachment);
        ASSERT_TRUE(mail.is_object());
        // Postfix adds this header on delivery, so it tells whose mailbox the message reached,
        // whatever To says.
        const std::string to = mail["Delivered-To"];
        // Checked first because the lookup in expected below would add an empty entry for an
        // unknown address.
        ASSERT_TRUE(expected.contains(to)) << to;
        // insert reports false for an address already in the set, which is how a second message to
        // one customer shows.
        EXPECT_TRUE(reached.insert(to).second) << to << " got two messages";
        const Sent& sent = expected[to];
        EXPECT_EQ(mail["To"], to);
        EXPECT_EQ(mail["Subject"], kCustomerName + "的" + sent.title);
        EXPECT_EQ(mail["filename"], sent.title + " " + sent.account + ".pdf");
        // Every password here ends in X, so "000000" belongs to no customer.
        EXPECT_NE(qpdfDecrypt(attachment, "000000", dir / "wrong.pdf"), 0) << to;
        ASSERT_EQ(qpdfDecrypt(attachment, sent.password, opened), 0) << to;
        // Here too the check comes before a lookup that would add an empty path.
        ASSERT_TRUE(copies.contains(sent.account)) << sent.account;
        const std::optional<std::string> text = pdfText(opened);
        ASSERT_TRUE(text);
        EXPECT_NE(text->find(kCustomerName), std::string::npos);
        EXPECT_EQ(text, pdfText(copies[sent.account])) << to;
    }
    // With strangers and second messages ruled out in the loop, 24 addresses reached means that
    // nobody was left out.
    EXPECT_EQ(reached.size(), static_cast<std::size_t>(kDocuments));
}

INSTANTIATE_TEST_SUITE_P(Locales, PostfixBatch, testing::Values("C", "zh_CN.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // locale's dot and hyphen are left out.
                             return std::string(info.param) == "C" ? "C" : "zh_CN";
                         });

}  // namespace
}  // namespace e2e
