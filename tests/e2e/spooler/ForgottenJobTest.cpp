// A spooler that keeps no history forgets a job the moment it has ended; the notice of the job's
// end that it keeps for a subscriber still tells how it ended. A followed job it forgot is done
// when that notice says completed and failed when it says aborted; where the spooler keeps no
// notice the paper may be out or not, and the document is unknown. No subscription outlives the
// run.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"
#include "ResultLines.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave only the helper and the test would run on without a spooler.
#define NEED_SPOOLER(spooler)                                                    \
    if (!(spooler).available()) {                                                \
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)"; \
    }

// The subscriptions the spooler holds now (of anyone, on any destination).
int subscriptionsAt(const PrivateSpooler& spooler) {
    // Connects straight to the private spooler's socket, since the tests here hand CUPS_SERVER
    // only to the program they run. The connection is blocking, and connecting may take up to
    // 30,000 ms.
    http_t* http = httpConnect2(spooler.socket().c_str(), ippPort(), nullptr, AF_UNSPEC,
                                HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
    if (http == nullptr) {
        // No count can be -1, so a spooler that cannot be reached fails the callers' comparison
        // with 0 instead of passing for one without subscriptions.
        return -1;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_SUBSCRIPTIONS);
    // The URI names the server and no queue, and no "my-subscriptions" attribute is added, so the
    // answer is narrowed neither to a destination nor to the requesting user.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // cupsDoRequest frees the request, which leaves only the response and the connection to
    // release below.
    ipp_t* response = cupsDoRequest(http, request, "/");
    int count = 0;
    for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute != nullptr;
         attribute = ippNextAttribute(response)) {
        // The response is one flat list in which nameless separators stand between the groups. The
        // null check must come first, because a std::string cannot be built from a null name. Each
        // subscription carries its id once, so two subscriptions count as 2.
        if (ippGetName(attribute) != nullptr &&
            std::string(ippGetName(attribute)) == "notify-subscription-id") {
            ++count;
        }
    }
    ippDelete(response);
    httpClose(http);
    return count;
}

// LC_ALL overrides LANG, so both are set; an LC_ALL inherited from the caller's environment would
// otherwise decide the language.
EnvChanges spoolerEnv(const PrivateSpooler& spooler, const char* language) {
    return {{"CUPS_SERVER", spooler.socket()}, {"LANG", language}, {"LC_ALL", language}};
}

// The parameter is the locale the program runs under. The expected messages and states are the
// same for each locale, so how a job ended must be found out independently of the language.
class ForgottenJobTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ForgottenJobTest, AWaitedSingleRunIsDoneWhenTheSpoolerToldItCompleted) {
    PrivateSpooler spooler("--no-history");
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult run = runProgram({"--wait", "--printer", "Q", "job.dat"}, dir.path(),
                                     spoolerEnv(spooler, GetParam()));
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(fs::exists(dir / "job.dat"));
    EXPECT_TRUE(spooler.jobs().empty());  // forgotten indeed
    EXPECT_EQ(subscriptionsAt(spooler), 0);
}

// cupsd tells a class's job under the member printer that printed it.
TEST(ForgottenClassJobTest, IsDoneWhenTheSpoolerToldItCompleted) {
    PrivateSpooler spooler("--no-history");
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    // Q must exist before it can become the class's member. The class then has to accept jobs
    // (cupsaccept) and process them (cupsenable) before one sent to it can complete.
    ASSERT_TRUE(spooler.tool("lpadmin", "-p Q -c Pool"));
    ASSERT_TRUE(spooler.tool("cupsaccept", "Pool"));
    ASSERT_TRUE(spooler.tool("cupsenable", "Pool"));
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult run = runProgram({"--wait", "--printer", "Pool", "job.dat"}, dir.path(),
                                     spoolerEnv(spooler, "C"));
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir / "job.dat"));
    EXPECT_EQ(subscriptionsAt(spooler), 0);
}

TEST_P(ForgottenJobTest, AWaitedBatchIsDoneDocumentByDocument) {
    constexpr int kDocuments = 4;
    PrivateSpooler spooler("--no-history");
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    TempDir dir;
    const std::vector<std::string> names = writeCertificates(dir.path(), kDocuments);
    const RunResult run = runProgram({"--wait", "--printer", "Q", "--batch", "list"}, dir.path(),
                                     spoolerEnv(spooler, GetParam()));
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Without --results the result lines are read from standard output, one for each document.
    const std::vector<nlohmann::json> lines = resultLines(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDocuments)) << run.out;
    for (const nlohmann::json& line : lines) {
        // The default "" makes a missing key fail the comparison and show the whole line, where
        // at() would throw.
        EXPECT_EQ(line.value("status", ""), "done") << line.dump();
        EXPECT_EQ(line.value("job_state", ""), "completed") << line.dump();
    }
    for (const std::string& name : names) {
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
    EXPECT_EQ(subscriptionsAt(spooler), 0);
}

TEST_P(ForgottenJobTest, AJobForgottenAfterItWasAbortedFailsItsDocument) {
    PrivateSpooler spooler("--no-history");
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addJammedQueue("Jam"));
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult single = runProgram({"--wait", "--printer", "Jam", "--no-error-box", "job.dat"},
                                        dir.path(), spoolerEnv(spooler, GetParam()));
    EXPECT_EQ(single.exitStatus, 1) << single.err;
    EXPECT_NE(single.err.find("printer \"Jam\" did not print job"), std::string::npos)
        << single.err;
    // "may have printed" is the wording for an unknown end. An aborted job is known to have
    // failed, so the message must not leave that open.
    EXPECT_EQ(single.err.find("may have printed"), std::string::npos) << single.err;
    EXPECT_TRUE(fs::exists(dir / "job.dat"));

    const std::vector<std::string> names = writeCertificates(dir.path(), 2);
    const RunResult batch = runProgram({"--wait", "--printer", "Jam", "--batch", "list"},
                                       dir.path(), spoolerEnv(spooler, GetParam()));
    EXPECT_EQ(batch.exitStatus, 1) << batch.err;
    const std::vector<nlohmann::json> lines = resultLines(batch.out);
    ASSERT_EQ(lines.size(), names.size()) << batch.out;
    for (const nlohmann::json& line : lines) {
        EXPECT_EQ(line.value("status", ""), "failed") << line.dump();
        EXPECT_EQ(line.value("job_state", ""), "aborted") << line.dump();
    }
    // A failed document keeps its data file, in a batch as in the single run above.
    for (const std::string& name : names) {
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
    EXPECT_EQ(subscriptionsAt(spooler), 0);
}

// cupsd with MaxEvents 0 takes the subscription and keeps no notice at all: what became of a
// forgotten job is not known, as with a spooler that has no notices.
TEST_P(ForgottenJobTest, WithoutANoticeTheDocumentIsUnknown) {
    PrivateSpooler spooler("--no-history --max-events 0");
    NEED_SPOOLER(spooler);
    ASSERT_TRUE(spooler.addNullQueue("Q"));
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult single = runProgram({"--wait", "--printer", "Q", "--no-error-box", "job.dat"},
                                        dir.path(), spoolerEnv(spooler, GetParam()));
    // Either end is right here, depending on whether the program sees the job completed before the
    // spooler drops it. What must hold is that exit status and data file agree: 0 with the file
    // gone, or 1 with the file kept.
    if (single.exitStatus == 0) {
        // Seen completed by a look in the moment before it was forgotten.
        EXPECT_FALSE(fs::exists(dir / "job.dat"));
    } else {
        EXPECT_EQ(single.exitStatus, 1);
        EXPECT_NE(single.err.find("may have printed job"), std::string::npos) << single.err;
        // The message also gives the command that lists the queue's completed jobs, so that the
        // user can look for the job.
        EXPECT_NE(single.err.find("lpstat -W completed -o Q"), std::string::npos) << single.err;
        EXPECT_TRUE(fs::exists(dir / "job.dat"));
    }

    const std::vector<std::string> names = writeCertificates(dir.path(), 3);
    const RunResult batch = runProgram({"--wait", "--printer", "Q", "--batch", "list"}, dir.path(),
                                       spoolerEnv(spooler, GetParam()));
    const std::vector<nlohmann::json> lines = resultLines(batch.out);
    ASSERT_EQ(lines.size(), names.size()) << batch.out;
    bool anyUnknown = false;
    for (const nlohmann::json& line : lines) {
        const std::string status = line.value("status", "");
        EXPECT_TRUE(status == "unknown" || status == "done") << line.dump();
        anyUnknown = anyUnknown || status == "unknown";
    }
    // One unknown document is enough to fail the batch: done, unknown, done gives 1, while three
    // times done gives 0.
    EXPECT_EQ(batch.exitStatus, anyUnknown ? 1 : 0) << batch.err;
    // The subscription is taken even though it yields no notice, so it has to be gone after the
    // run here too.
    EXPECT_EQ(subscriptionsAt(spooler), 0);
}

INSTANTIATE_TEST_SUITE_P(Language, ForgottenJobTest, ::testing::Values("C", "zh_CN.UTF-8"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, which rules out "zh_CN.UTF-8" itself. Index 0 is "C" and any
                             // other index is "Chinese", so a third locale needs a name of its own
                             // here, as duplicate names are rejected.
                             return std::string(info.index == 0 ? "C" : "Chinese");
                         });

}  // namespace
}  // namespace e2e
