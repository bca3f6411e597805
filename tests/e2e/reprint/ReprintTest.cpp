// Printing an archive copy again: the archived pages moved by the destination's offsets, as
// pictures; files that are not archive copies, or copies changed since, refused; the copy never
// changed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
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

// What a refused file is made of: a copy of another customer's certificate (other) and this
// one's (copy), both archived, turned into the file at bad.
struct BadCopy {
    const char* name;
    std::function<bool(const fs::path& copy, const fs::path& other, const fs::path& bad)> make;
    std::string why;  // what the message says after the file's name
};
void PrintTo(const BadCopy& c, std::ostream* os) {
    *os << c.name;
}

bool qpdf(const std::string& arguments) {
    return shellOutput("qpdf --warning-exit-0 " + arguments).has_value();
}

// The number of the object that choose picks out of the copy's first page.
int objectNumber(const fs::path& pdfPath,
                 const std::function<QPDFObjectHandle(QPDFPageObjectHelper&)>& choose) {
    QPDF pdf;
    pdf.processFile(pdfPath.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    return choose(pages.at(0)).getObjectID();
}

// The copy with 16 bytes of one stream's stored data inverted, the file's layout unchanged.
bool flipStreamBytes(const fs::path& copy, const fs::path& bad,
                     const std::function<QPDFObjectHandle(QPDFPageObjectHelper&)>& choose) {
    std::string bytes = readFile(copy);
    const std::string head = "\n" + std::to_string(objectNumber(copy, choose)) + " 0 obj";
    const std::size_t object = bytes.find(head);
    const std::size_t data = bytes.find("stream\n", object);
    if (object == std::string::npos || data == std::string::npos || data + 40 > bytes.size()) {
        return false;
    }
    for (std::size_t i = data + 7 + 8; i < data + 7 + 24; ++i) {
        bytes[i] = static_cast<char>(~bytes[i]);
    }
    writeFile(bad, bytes);
    return true;
}

QPDFObjectHandle firstContent(QPDFPageObjectHelper& page) {
    return page.getPageContents().at(0);
}

QPDFObjectHandle firstFontProgram(QPDFPageObjectHelper& page) {
    QPDFObjectHandle fonts = page.getObjectHandle().getKey("/Resources").getKey("/Font");
    QPDFObjectHandle font = fonts.getKey(*fonts.getKeys().begin());
    return font.getKey("/DescendantFonts")
        .getArrayItem(0)
        .getKey("/FontDescriptor")
        .getKey("/FontFile2");
}

// Waits for the run, killing it when it takes longer than any reprint could.
RunResult finishWithin(RunningProgram& program, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (program.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (program.running()) {
        ADD_FAILURE() << "the reprint still runs after " << bound.count() << " s";
        program.signal(SIGKILL);
    }
    return program.finish();
}

class ReprintCheckTest : public ::testing::TestWithParam<BadCopy> {};

TEST_P(ReprintCheckTest, AChangedOrForeignCopyIsRefusedNamingItAndTheOthersStillPrint) {
    const BadCopy& c = GetParam();
    HoldingSpooler office;
    NEED_SPOOLER(office);
    ASSERT_TRUE(office.ready());
    TempDir dir;
    TempDir otherDir;
    const fs::path copy = archivedCertificate(office, dir, "8801");
    const fs::path other = archivedCertificate(office, otherDir, "8802");
    ASSERT_FALSE(copy.empty());
    ASSERT_FALSE(other.empty());
    const fs::path bad = dir / "bad.pdf";
    ASSERT_TRUE(c.make(copy, other, bad));
    const std::size_t printed = office.spooler().jobs().size();

    RunningProgram program({"--reprint", bad.string(), copy.string()}, dir.path(),
                           {{"CUPS_SERVER", office.spooler().socket()}});
    const RunResult run = finishWithin(program, std::chrono::seconds(120));
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 2U) << run.out;
    EXPECT_EQ(lines[0].rfind("{\"data\": \"" + bad.string() +
                                 "\", \"status\": \"failed\", \"pages\": 0, \"output\": null, "
                                 "\"job\": null, \"error\": \"" +
                                 bad.string() + " " + c.why,
                             0),
              0U)
        << lines[0];
    EXPECT_NE(lines[1].find("\"status\": \"done\""), std::string::npos) << lines[1];
    // Only the good copy reached the spooler.
    EXPECT_EQ(office.spooler().jobs().size(), printed + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReprintCheckTest,
    ::testing::Values(
        BadCopy{"AnotherDocumentsPageUnderTheCopysRecords",
                [](const fs::path& copy, const fs::path&, const fs::path& bad) {
                    const fs::path foreign = bad.parent_path() / "foreign.pdf";
                    writeFile(bad.parent_path() / "again.dat", dataFile("0", "0"));
                    return runProgram({"--pdf", foreign.string(), "again.dat"}, bad.parent_path())
                                   .exitStatus == 0 &&
                           qpdf(shellWord(copy.string()) + " --pages " +
                                shellWord(foreign.string()) + " 1 -- " + shellWord(bad.string()));
                },
                "was changed after it was archived: its pages do not match their digest"},
        BadCopy{"AForeignPageWithOnlyTheKind",
                [](const fs::path&, const fs::path&, const fs::path& bad) {
                    // A page of someone else's, its Info saying it is a certificate.
                    const fs::path draft = bad.parent_path() / "draft.pdf";
                    writeFile(draft,
                              "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                              "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                              "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                              "/Contents 4 0 R /Resources << >> >> endobj\n"
                              "4 0 obj << /Length 18 >> stream\n0 0 m 595 842 l S\nendstream "
                              "endobj\n5 0 obj << /ZediRararCY.kind (certificate) >> endobj\n"
                              "trailer << /Size 6 /Root 1 0 R /Info 5 0 R >>\n%%EOF\n");
                    // qpdf writes its cross-references.
                    return qpdf(shellWord(draft.string()) + " " + shellWord(bad.string()));
                },
                "carries no page digest: it was archived by an older version"},
        BadCopy{"AnotherCustomersPageLaidOver",
                [](const fs::path& copy, const fs::path& other, const fs::path& bad) {
                    return qpdf(shellWord(copy.string()) + " --overlay " +
                                shellWord(other.string()) + " -- " + shellWord(bad.string()));
                },
                "was changed after it was archived: its pages do not match their digest"},
        BadCopy{"AHundredThousandPagesCertificate",
                [](const fs::path& copy, const fs::path&, const fs::path& bad) {
                    // qpdf takes its arguments from a file: the copy's page 100,000 times.
                    const fs::path arguments = bad.parent_path() / "pages.args";
                    std::ofstream out(arguments);
                    out << copy.string() << "\n--pages\n";
                    for (int i = 0; i < 100000; ++i) {
                        out << copy.string() << "\n1\n";
                    }
                    out << "--\n" << bad.string() << "\n";
                    out.close();
                    return qpdf("@" + shellWord(arguments.string()));
                },
                "has 100000 pages, more than a certificate can have (1)"},
        BadCopy{"SixteenBytesFlippedInTheContent",
                [](const fs::path& copy, const fs::path&, const fs::path& bad) {
                    return flipStreamBytes(copy, bad, firstContent);
                },
                "was changed after it was archived: its pages do not match their digest"},
        BadCopy{"DamagedFonts",
                [](const fs::path& copy, const fs::path&, const fs::path& bad) {
                    return flipStreamBytes(copy, bad, firstFontProgram);
                },
                "was changed after it was archived: its pages do not match their digest"},
        BadCopy{"Encrypted",
                [](const fs::path& copy, const fs::path&, const fs::path& bad) {
                    // Opens without a password, as any reader would print it.
                    return qpdf("--encrypt '' owner 256 -- " + shellWord(copy.string()) + " " +
                                shellWord(bad.string()));
                },
                "is encrypted: no archive copy written by this program is"},
        BadCopy{"AFifo",
                [](const fs::path&, const fs::path&, const fs::path& bad) {
                    // Nobody ever writes into it: opening it for reading would wait forever.
                    return ::mkfifo(bad.c_str(), 0600) == 0;
                },
                "is not a regular file"},
        BadCopy{"LargerThanAnyCertificateCanBe",
                [](const fs::path& copy, const fs::path&, const fs::path& bad) {
                    // 40 MiB that do not compress, attached: no page changes.
                    const fs::path big = bad.parent_path() / "big.bin";
                    return shellOutput("head -c 41943040 /dev/urandom > " + shellWord(big.string()))
                               .has_value() &&
                           qpdf(shellWord(copy.string()) + " --add-attachment " +
                                shellWord(big.string()) + " -- " + shellWord(bad.string()));
                },
                "is larger than any archive copy of 1 page can be"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
