// Printing through an IPP Everywhere queue to a real IPP printer (ippeveprinter): what the
// printer receives (its tray, no scaling, the page at the positions of the program's own PDF),
// a printer that dies, and a class with a dead member.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "PdfWords.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using test_support::PdfWord;

const std::string kPrinterScript = std::string(TEST_SUPPORT_DIR) + "/ipp-printer.sh";

// One ippeveprinter (tests/support/ipp-printer.sh) in its own folder, stopped at the end.
class IppPrinter {
public:
    // A printer that takes printSeconds for each job (0: prints at once).
    explicit IppPrinter(const std::string& name, int printSeconds = 0) {
        const auto status = shellOutput("bash " + shellWord(kPrinterScript) + " start " +
                                        shellWord(dir_.path().string()) + " " + shellWord(name) +
                                        " --print-seconds " + std::to_string(printSeconds) +
                                        " >/dev/null 2>&1; echo $?");
        status_ = status ? std::stoi(*status) : 1;
        if (status_ == 0) {
            const std::string env = readFile(dir_ / "printer.env");
            const auto at = env.find("PRINTER_URI=");
            uri_ = env.substr(at + 12, env.find('\n', at) - at - 12);
        }
    }
    ~IppPrinter() { shellOutput("bash " + shellWord(kPrinterScript) + " stop " + folder()); }
    IppPrinter(const IppPrinter&) = delete;
    IppPrinter& operator=(const IppPrinter&) = delete;

    // The script exits 3 where ippeveprinter cannot run.
    bool available() const { return status_ != 3; }
    bool started() const { return status_ == 0; }
    // An IPP Everywhere queue for this printer in spooler.
    bool addQueue(const PrivateSpooler& spooler, const std::string& queue) const {
        const auto status = shellOutput(
            "bash " + shellWord(kPrinterScript) + " queue " + shellWord(spooler.folder().string()) +
            " " + shellWord(queue) + " " + shellWord(uri_) + " >/dev/null 2>&1; echo $?");
        return status && *status == "0\n";
    }
    // Whether it has taken a whole document (and so prints it).
    bool tookADocument() const {
        return readFile(dir_ / "printer.log").find("Send-Document successful-ok") !=
               std::string::npos;
    }
    void kill() const { shellOutput("bash " + shellWord(kPrinterScript) + " kill " + folder()); }
    // The documents received, one file a job, by name (the job id first).
    std::vector<fs::path> documents() const {
        std::vector<fs::path> found;
        for (const std::string& name : folderEntries(dir_ / "jobs")) {
            // Beside each, the print command's output (.prn), which is empty.
            if (fs::path(name).extension() != ".prn") {
                found.push_back(dir_ / "jobs" / name);
            }
        }
        return found;
    }
    // The job attributes of each Create-Job (or Print-Job) it was sent, as its log shows them.
    std::vector<std::string> jobRequests() const {
        std::vector<std::string> found;
        const std::string log = readFile(dir_ / "printer.log");
        for (const std::string op : {"operation-id=Create-Job", "operation-id=Print-Job"}) {
            for (auto at = log.find(op); at != std::string::npos; at = log.find(op, at + 1)) {
                const auto begin = log.find("job-attributes-tag", at);
                const auto end = log.find("\nlocalhost ", at);
                if (begin != std::string::npos && begin < end) {
                    found.push_back(log.substr(begin, end - begin));
                }
            }
        }
        return found;
    }

private:
    std::string folder() const { return shellWord(dir_.path().string()); }

    TempDir dir_;
    int status_ = 1;
    std::string uri_;
};

#define NEED_IPP_PRINTER(spooler, printer)                                         \
    if (!(spooler).available()) {                                                  \
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";   \
    }                                                                              \
    if (!(printer).available()) {                                                  \
        GTEST_SKIP() << "no IPP printer here (ippeveprinter, dbus-daemon, [::1])"; \
    }                                                                              \
    ASSERT_TRUE((printer).started())

// ---- What the printer receives.

struct TrayCase {
    const char* name;
    std::string inputSlot;    // the settings' input_slot
    std::string mediaSource;  // what the printer is asked for
};
void PrintTo(const TrayCase& c, std::ostream* os) {
    *os << c.name;
}

class IppTrayTest : public ::testing::TestWithParam<TrayCase> {};

TEST_P(IppTrayTest, TheJobAtThePrinterTakesTheSettingsTrayAndIsNotScaled) {
    PrivateSpooler spooler;
    IppPrinter printer("Office");
    NEED_IPP_PRINTER(spooler, printer);
    ASSERT_TRUE(printer.addQueue(spooler, "Office"));
    TempDir dir;
    writeFile(dir / "office.conf", "[General]\nprinter=Office\n[printer.Office]\ninput_slot=" +
                                       GetParam().inputSlot + "\n");
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult run =
        runProgram({"--config", (dir / "office.conf").string(), "--wait=120", "job.dat"},
                   dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir / "job.dat"));

    const std::vector<std::string> requests = printer.jobRequests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_NE(requests[0].find("media-source=" + GetParam().mediaSource), std::string::npos)
        << requests[0];
    EXPECT_NE(requests[0].find("x-dimension=21000 y-dimension=29700"), std::string::npos)
        << requests[0];
    EXPECT_NE(requests[0].find("print-scaling (keyword) none"), std::string::npos) << requests[0];
    EXPECT_EQ(printer.documents().size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Trays, IppTrayTest,
                         ::testing::Values(TrayCase{"First", "Tray1", "tray-1"},
                                           TrayCase{"Second", "Tray2", "tray-2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The page the printer receives is the program's own PDF page: the A4 box exactly, and every
// word where the PDF has it. A page box of whole points, or a scaling on the way, moves them.
TEST(IppPrinterTest, ThePrintedPageHoldsEveryWordWhereTheProgramsPdfHasIt) {
    PrivateSpooler spooler;
    IppPrinter printer("Office");
    NEED_IPP_PRINTER(spooler, printer);
    ASSERT_TRUE(printer.addQueue(spooler, "Office"));
    TempDir dir;
    fs::copy_file(fs::path(EXAMPLES_DIR) / "statement.dat", dir / "pdf.dat");
    fs::copy_file(fs::path(EXAMPLES_DIR) / "statement.dat", dir / "print.dat");
    ASSERT_EQ(runProgram({"--pdf", "own.pdf", "pdf.dat"}, dir.path()).exitStatus, 0);
    const RunResult run = runProgram({"--printer", "Office", "--wait=120", "print.dat"}, dir.path(),
                                     {{"CUPS_SERVER", spooler.socket()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<fs::path> received = printer.documents();
    ASSERT_EQ(received.size(), 1U);

    for (const fs::path& pdf : {dir / "own.pdf", received[0]}) {
        const auto info = shellOutput("pdfinfo " + shellWord(pdf.string()));
        ASSERT_TRUE(info.has_value());
        EXPECT_NE(info->find("595.276 x 841.89 pts (A4)"), std::string::npos) << *info;
    }
    const std::vector<PdfWord> own = test_support::readPdfWords((dir / "own.pdf").string());
    const std::vector<PdfWord> printed = test_support::readPdfWords(received[0].string());
    ASSERT_FALSE(own.empty());
    ASSERT_EQ(printed.size(), own.size());
    constexpr double kToleranceMm = 0.2;
    for (std::size_t i = 0; i < own.size(); ++i) {
        ASSERT_EQ(printed[i].text, own[i].text) << i;
        EXPECT_NEAR(printed[i].leftMm, own[i].leftMm, kToleranceMm) << own[i].text;
        EXPECT_NEAR(printed[i].topMm, own[i].topMm, kToleranceMm) << own[i].text;
        EXPECT_NEAR(printed[i].rightMm, own[i].rightMm, kToleranceMm) << own[i].text;
        EXPECT_NEAR(printed[i].bottomMm, own[i].bottomMm, kToleranceMm) << own[i].text;
    }
}

// ---- A printer that is gone.

struct DeathCase {
    const char* name;
    bool whilePrinting;  // killed once it has the whole document, else before the job
};
void PrintTo(const DeathCase& c, std::ostream* os) {
    *os << c.name;
}

class DeadPrinterTest : public ::testing::TestWithParam<DeathCase> {};

TEST_P(DeadPrinterTest, AWaitedJobFailsKeepsItsFileAndIsCancelled) {
    PrivateSpooler spooler;
    // A printer that takes its time, so that it dies with the job on it.
    IppPrinter printer("Office", 600);
    NEED_IPP_PRINTER(spooler, printer);
    ASSERT_TRUE(printer.addQueue(spooler, "Office"));
    if (!GetParam().whilePrinting) {
        printer.kill();
    }
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    RunningProgram program({"--printer", "Office", "--wait=30", "job.dat"}, dir.path(),
                           {{"CUPS_SERVER", spooler.socket()}});
    if (GetParam().whilePrinting) {
        // Should the document not arrive in the waiting time, the run fails all the same.
        waitFor([&] { return printer.tookADocument() || !program.running(); },
                std::chrono::seconds(30));
        printer.kill();
    }
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("did not print job 1: not completed after 30 s"), std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
    const std::vector<SpooledJob> jobs = spooler.jobs();
    ASSERT_EQ(jobs.size(), 1U);
    EXPECT_EQ(jobs[0].attributes.at("job-state"), "canceled");
}

INSTANTIATE_TEST_SUITE_P(Deaths, DeadPrinterTest,
                         ::testing::Values(DeathCase{"BeforeTheJob", false},
                                           DeathCase{"WhilePrinting", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IppPrinterTest, AClassWithADeadMemberPrintsEveryDocumentOnTheOther) {
    PrivateSpooler spooler;
    IppPrinter alive("Alive");
    IppPrinter dead("Dead");
    NEED_IPP_PRINTER(spooler, alive);
    ASSERT_TRUE(dead.started());
    ASSERT_TRUE(alive.addQueue(spooler, "Alive"));
    ASSERT_TRUE(dead.addQueue(spooler, "Dead"));
    ASSERT_TRUE(spooler.tool("lpadmin", "-p Dead -c Both >/dev/null").has_value());
    ASSERT_TRUE(spooler.tool("lpadmin", "-p Alive -c Both >/dev/null").has_value());
    ASSERT_TRUE(spooler.tool("cupsenable", "Both").has_value());
    ASSERT_TRUE(spooler.tool("cupsaccept", "Both").has_value());
    dead.kill();

    TempDir dir;
    constexpr int kDocuments = 4;
    std::string list;
    for (int i = 1; i <= kDocuments; ++i) {
        const std::string name = "doc" + std::to_string(i) + ".dat";
        writeFile(dir / name, dataFile(i % 2 == 0 ? "1" : "0", "0"));
        list += name + "\n";
    }
    writeFile(dir / "list", list);
    const RunResult run =
        runProgram({"--printer", "Both", "--wait=300", "--results", "results", "--batch", "list"},
                   dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (int i = 1; i <= kDocuments; ++i) {
        EXPECT_FALSE(fs::exists(dir / ("doc" + std::to_string(i) + ".dat"))) << i;
    }
    EXPECT_EQ(alive.documents().size(), static_cast<std::size_t>(kDocuments));
    EXPECT_TRUE(dead.documents().empty());
}

}  // namespace
}  // namespace e2e
