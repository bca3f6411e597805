// What the program does with a bad data file, a printer that is not there, or a run that is
// killed: a whole document or a clear error, never a crash, and the data file kept whenever no
// document came out.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// GBK bytes with every '~' replaced by the given byte (one that is not GBK on its own).
std::string withByte(std::string bytes, char byte) {
    std::replace(bytes.begin(), bytes.end(), '~', byte);
    return bytes;
}

// A customer record whose field 8 (not printed) is long enough to make the line 10,000 bytes,
// followed by the fund account in field 10.
std::string longRecord() {
    std::vector<std::string> fields(43, "");
    fields[0] = "1";
    fields[6] = kCustomerName;
    fields[7] = std::string(10000, 'x');
    fields[9] = "F000123456";
    return recordLine(fields, ',', '"');
}

// Captions the certificate prints where no record gave a value.
const std::vector<std::string> kInitialCaptions = {"客户名称", "基金账号", "开户机构",
                                                   "联系电话", "手机号码", "电子邮件"};

// ---- Odd content: the documented result on paper.

struct ContentCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> printed;  // texts the PDF's text layer holds (UTF-8)
};
void PrintTo(const ContentCase& c, std::ostream* os) {
    *os << c.name;
}

class ContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ContentTest, PrintsTheCertificateAndDeletesTheDataFile) {
    TempDir dir;
    writeFile(dir / "job.dat", GetParam().bytes);
    const RunResult run = runProgram({"--pdf", "out.pdf", "job.dat"}, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"out.pdf"});
    EXPECT_EQ(pdfTitle(dir / "out.pdf"), kCertificateTitle);
    const auto text = pdfText(dir / "out.pdf");
    ASSERT_TRUE(text);
    for (const std::string& expected : GetParam().printed) {
        EXPECT_NE(text->find(expected), std::string::npos) << expected << " not in:\n" << *text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    DataFile, ContentTest,
    ::testing::Values(
        // A byte that is not GBK prints as the mark for a missing character, and only that
        // byte.
        ContentCase{
            "InvalidGbk",
            withByte(dataFile("0", "0",
                              recordLine({"1", "", "", "", "", "", "张~三丰", ""}, ',', '"')),
                     '\xff'),
            {"张〓三丰"}},
        ContentCase{
            "LineOf10000Bytes", dataFile("0", "0", longRecord()), {kCustomerName, "F000123456"}},
        ContentCase{"EmptyFile", "", kInitialCaptions},
        ContentCase{"OnlyControlLines", gbk("0\r\n0\r\n20240101\r\n20240131\r\n"),
                    kInitialCaptions}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A spooler that cannot take the job: the cause named, the data file kept.

enum class Fault { None, SpoolerStopped, QueueRejects };

struct SpoolerCase {
    const char* name;
    std::string startOption;  // of tests/support/spooler.sh
    Fault fault;
    std::string err;
};
void PrintTo(const SpoolerCase& c, std::ostream* os) {
    *os << c.name;
}

class SpoolerFaultTest : public ::testing::TestWithParam<SpoolerCase> {};

TEST_P(SpoolerFaultTest, NamesTheCauseAndKeepsTheDataFile) {
    const SpoolerCase& c = GetParam();
    PrivateSpooler spooler(c.startOption);
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    if (c.fault == Fault::SpoolerStopped) {
        spooler.stop();
    } else if (c.fault == Fault::QueueRejects) {
        ASSERT_TRUE(spooler.tool("cupsreject", "PDF"));
    }
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult run = runProgram({"job.dat"}, dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"job.dat"});
    if (spooler.available()) {
        EXPECT_EQ(spooler.tool("lpstat", "-W all -o"), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spooler, SpoolerFaultTest,
    ::testing::Values(
        SpoolerCase{"NoPrinterInstalled", "--no-printer", Fault::None,
                    "cannot print: no printer is installed; the data file is kept\n"},
        SpoolerCase{"NoDefaultPrinter", "--no-default", Fault::None,
                    "cannot print: no default printer is set; the data file is kept\n"},
        SpoolerCase{"SpoolerStopped", "", Fault::SpoolerStopped,
                    "cannot print: the print spooler is not running; the data file is kept\n"},
        SpoolerCase{"QueueRejectsJobs", "", Fault::QueueRejects,
                    "cannot print: printer \"PDF\" refused the job: "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Killed while it writes the PDF: no partial document, no stray file, whatever the moment.

TEST(KilledRunTest, LeavesNoPdfOrAWholeOneAndNothingElse) {
    TempDir dir;
    // Long enough that a kill often lands while the pages are being written.
    const std::string data = statementFile(20000);
    bool completed = false;
    // Later and later kills until a run ends before its kill comes; the moments are not what
    // is checked, only what every one of them leaves.
    for (int waitMs = 0; !completed; waitMs = waitMs * 2 + 25) {
        SCOPED_TRACE("kill after " + std::to_string(waitMs) + " ms");
        fs::remove(dir / "out.pdf");
        writeFile(dir / "job.dat", data);
        RunningProgram program({"--pdf", "out.pdf", "job.dat"}, dir.path());
        ::usleep(static_cast<useconds_t>(waitMs) * 1000);
        program.signal(SIGKILL);
        const RunResult run = program.finish();
        completed = run.exitStatus == 0;

        const std::vector<std::string> left = folderEntries(dir.path());
        const bool wholePdf = pdfTitle(dir / "out.pdf") == kStatementTitle;
        if (completed) {
            EXPECT_EQ(left, std::vector<std::string>{"out.pdf"});
            EXPECT_TRUE(wholePdf);
        } else {
            ASSERT_EQ(run.exitStatus, -1) << run.err;
            // Killed after the PDF got its name but before the data file went: both stay. A kill
            // after the data file went, while the process was ending, leaves the finished state.
            if (wholePdf && left == std::vector<std::string>{"out.pdf"}) {
                continue;
            }
            const std::vector<std::string> expected =
                wholePdf ? std::vector<std::string>{"job.dat", "out.pdf"}
                         : std::vector<std::string>{"job.dat"};
            EXPECT_EQ(left, expected);
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

}  // namespace
}  // namespace e2e
