// Printing an archive copy again: the archived pages moved by the destination's offsets, as
// pictures; files that are not archive copies refused; the copy never changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveChecks.h"
#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

#define NEED_SPOOLER(spooler)                                                    \
    if (!(spooler).available()) {                                                \
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)"; \
    }

// What the picture comparison allows: a little more than a dot at 300 dpi.
constexpr double kShiftToleranceMm = 0.2;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A spooler whose queues PDF (the default), Cert and Forms hold their jobs, so that what was
// sent is read back from the spool.
class HoldingSpooler {
public:
    HoldingSpooler() {
        if (spooler_.available()) {
            ready_ = spooler_.addQueue("Cert") && spooler_.addQueue("Forms") &&
                     spooler_.tool("cupsdisable", "PDF Cert Forms").has_value();
        }
    }
    PrivateSpooler& spooler() { return spooler_; }
    bool available() const { return spooler_.available(); }
    bool ready() const { return ready_; }
    fs::path spooled(int job) const {
        char name[32];
        std::snprintf(name, sizeof name, "d%05d-001", job);
        return spooler_.folder() / "spool" / name;
    }

private:
    PrivateSpooler spooler_;
    bool ready_ = false;
};

// Prints a certificate of that account with an archive folder; the copy's path.
fs::path archivedCertificate(HoldingSpooler& office, const TempDir& dir,
                             const std::string& account) {
    std::vector<std::string> fields(43, "x");
    fields[0] = "1";
    fields[9] = account;
    writeFile(dir / "job.dat", dataFile("0", "0", recordLine(fields, ',', '"')));
    const RunResult run = runProgram({"--archive-dir", "copies", "job.dat"}, dir.path(),
                                     {{"CUPS_SERVER", office.spooler().socket()}});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<std::string> copies = folderEntries(dir / "copies");
    if (copies.size() != 1) {
        ADD_FAILURE() << "no archive copy";
        return {};
    }
    return dir / "copies" / copies[0];
}

struct ShiftCase {
    const char* name;
    std::string settings;
    std::vector<std::string> options;
    std::string queue;
    double offsetXMm, offsetYMm;
    std::string inputSlot;  // "" for none
};
void PrintTo(const ShiftCase& c, std::ostream* os) {
    *os << c.name;
}

class ReprintTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ReprintTest, ThePrintedPageIsTheArchivedPageMovedByTheDestinationsOffsets) {
    const ShiftCase& c = GetParam();
    HoldingSpooler office;
    NEED_SPOOLER(office);
    ASSERT_TRUE(office.ready());
    TempDir dir;
    const fs::path copy = archivedCertificate(office, dir, "8801");
    ASSERT_FALSE(copy.empty());
    const std::string archived = readFile(copy);

    writeFile(dir / "office.conf", c.settings);
    std::vector<std::string> args = {"--reprint", "--config", (dir / "office.conf").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(copy.string());
    const RunResult run =
        runProgram(args, dir.path(), {{"CUPS_SERVER", office.spooler().socket()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err << run.out;
    // cups-pdf's PPD lists no tray: one asked for is warned of, as a printing warns of it.
    EXPECT_EQ(run.err, c.inputSlot.empty()
                           ? std::string()
                           : "澄屿基金单封打印: warning: the PPD of " + c.queue +
                                 " lists no tray \"" + c.inputSlot +
                                 "\" (it lists none); the job is sent all the same\n");

    const std::vector<SpooledJob> jobs = office.spooler().jobs();
    ASSERT_EQ(jobs.size(), 2U);  // the printing, then the reprint
    const SpooledJob& job = jobs[1];
    EXPECT_EQ(job.queue, c.queue);
    EXPECT_EQ(job.attributes.at("job-name"), kCertificateTitle);
    if (!c.inputSlot.empty()) {
        EXPECT_EQ(job.attributes.at("InputSlot"), c.inputSlot);
    }
    EXPECT_EQ(run.out, "{\"data\": \"" + copy.string() +
                           "\", \"status\": \"done\", \"pages\": 1, \"output\": \"" + c.queue +
                           "\", \"job\": " + std::to_string(job.id) + ", \"error\": null}\n");

    const std::vector<InkBox> before = inkBoxes(copy);
    const std::vector<InkBox> after = inkBoxes(office.spooled(job.id));
    ASSERT_EQ(before.size(), 1U);
    ASSERT_EQ(after.size(), 1U);
    ASSERT_FALSE(before[0].empty);
    EXPECT_NEAR(after[0].leftMm - before[0].leftMm, c.offsetXMm, kShiftToleranceMm);
    EXPECT_NEAR(after[0].rightMm - before[0].rightMm, c.offsetXMm, kShiftToleranceMm);
    EXPECT_NEAR(after[0].topMm - before[0].topMm, c.offsetYMm, kShiftToleranceMm);
    EXPECT_NEAR(after[0].bottomMm - before[0].bottomMm, c.offsetYMm, kShiftToleranceMm);
    // The copy stays as it was.
    EXPECT_EQ(readFile(copy), archived);
    EXPECT_EQ(folderEntries(dir / "copies").size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, ReprintTest,
    ::testing::Values(ShiftCase{"TheKindsPrinterWithItsOffsetsAndTray",
                                "[certificate]\nprinter=Cert\n[printer.Cert]\noffset_x_mm=2.0\n"
                                "offset_y_mm=-1.5\ninput_slot=Tray2\n",
                                {},
                                "Cert",
                                2.0,
                                -1.5,
                                "Tray2"},
                      ShiftCase{"ThePrinterOptionWithThatDestinationsOffsets",
                                "[certificate]\nprinter=Cert\n[printer.Forms]\noffset_x_mm=-1\n"
                                "offset_y_mm=3\n",
                                {"--printer", "forms"},
                                "Forms",
                                -1.0,
                                3.0,
                                ""},
                      ShiftCase{"NoOffsetsTheSamePage", "", {}, "PDF", 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReprintRefusalTest, WhatIsNotAnArchiveCopyIsRefusedNamingItAndNothingIsPrintedForIt) {
    HoldingSpooler office;
    NEED_SPOOLER(office);
    ASSERT_TRUE(office.ready());
    TempDir dir;
    const fs::path copy = archivedCertificate(office, dir, "8801");
    ASSERT_FALSE(copy.empty());
    const std::string archived = readFile(copy);

    // The same pages without the copy's records.
    ASSERT_TRUE(shellOutput("qpdf --empty --pages " + shellWord(copy.string()) + " -- " +
                            shellWord((dir / "foreign.pdf").string())));
    // The document as --pdf writes it: this program's, but no archive copy.
    writeFile(dir / "again.dat", dataFile("0", "0"));
    ASSERT_EQ(runProgram({"--pdf", "plain.pdf", "again.dat"}, dir.path()).exitStatus, 0);
    writeFile(dir / "cut.pdf", archived.substr(0, archived.size() / 2));
    writeFile(dir / "text.pdf", "not a PDF at all\n");

    const std::vector<std::string> files = {"foreign.pdf", "plain.pdf",   "cut.pdf",
                                            "text.pdf",    "missing.pdf", copy.string()};
    std::vector<std::string> args = {"--reprint"};
    args.insert(args.end(), files.begin(), files.end());
    const RunResult run =
        runProgram(args, dir.path(), {{"CUPS_SERVER", office.spooler().socket()}});
    EXPECT_EQ(run.exitStatus, 1);
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), files.size()) << run.out;
    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(lines[i].rfind("{\"data\": \"" + files[i] +
                                     "\", \"status\": \"failed\", \"pages\": 0, \"output\": "
                                     "null, \"job\": null, \"error\": \"" +
                                     files[i],
                                 0),
                  0U)
            << lines[i];
    }
    EXPECT_NE(lines.back().find("\"status\": \"done\""), std::string::npos) << lines.back();
    // The printing and the one copy that is an archive copy: nothing for the others.
    EXPECT_EQ(office.spooler().jobs().size(), 2U);
    EXPECT_EQ(readFile(copy), archived);
}

}  // namespace
}  // namespace e2e
