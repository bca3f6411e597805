// The archive copy beside the paper: one for every printed document that is done and none for
// the others, at the designed positions, PDF/A, filed under its kind and fund account.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveChecks.h"
#include "JobFiles.h"
#include "PdfWords.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgramName = "澄屿基金单封打印";

#define NEED_SPOOLER(spooler)                                                    \
    if (!(spooler).available()) {                                                \
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)"; \
    }

// The spooler keeps every job: a stopped queue holds what it is sent.
void holdJobs(PrivateSpooler& spooler) {
    ASSERT_TRUE(spooler.tool("cupsdisable", "PDF"));
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// ---- One printed document.

struct KindCase {
    const char* name;
    std::string data;         // the data file (GBK)
    std::string kind;         // what the copy records
    std::string fundAccount;  // UTF-8, as the copy records it
    std::string accountPart;  // as the copy's name gives it
};
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class ArchivedPrintingTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ArchivedPrintingTest, TheCopyIsTheDesignedPagesUnderItsKindAndAccount) {
    const KindCase& c = GetParam();
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    holdJobs(spooler);
    TempDir dir;
    // The printer's offsets move the paper's pages, never the copy's.
    writeFile(dir / "office.conf", "[printer.PDF]\noffset_x_mm=3\noffset_y_mm=-2\n");
    writeFile(dir / "job.dat", c.data);
    const RunResult run = runProgram(
        {"--config", (dir / "office.conf").string(), "--archive-dir", "copies/2026", "job.dat"},
        dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir / "job.dat"));
    ASSERT_EQ(spooler.jobs().size(), 1U);

    const std::vector<std::string> copies = folderEntries(dir / "copies" / "2026");
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_TRUE(std::regex_match(
        copies[0], std::regex(c.kind + "-" + c.accountPart + "-20[0-9]{6}-[0-9]{6}\\.pdf")))
        << copies[0];
    const fs::path copy = dir / "copies" / "2026" / copies[0];

    writeFile(dir / "again.dat", c.data);
    ASSERT_EQ(runProgram({"--pdf", "designed.pdf", "again.dat"}, dir.path()).exitStatus, 0);
    expectSameWords(copy, dir / "designed.pdf");
    expectPdfA(copy);
    expectRecords(copy, c.kind, c.fundAccount);
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

std::string certificateWithAccount(const std::string& account) {
    std::vector<std::string> fields(43, "x");
    fields[0] = "1";
    fields[9] = account;  // field 10
    return dataFile("0", "0", recordLine(fields, ',', '"'));
}

std::string statementWithAccount(const std::string& account, int lowerRows) {
    std::vector<std::string> fields(43, "x");
    fields[0] = "1";
    fields[41] = account;  // field 42
    std::string rows;
    for (int i = 0; i < lowerRows; ++i) {
        std::vector<std::string> row(32, "");
        row[0] = "3";
        row[1] = "20260104";
        row[12] = std::to_string(10000 + i) + ".36";
        rows += "\r\n" + recordLine(row, ',', '"');
    }
    return dataFile("1", "0", recordLine(fields, ',', '"') + rows);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ArchivedPrintingTest,
    ::testing::Values(KindCase{"Certificate", certificateWithAccount("88/01.7 账"), "certificate",
                               "88/01.7 账", "88_01_7__"},
                      // Three pages: the copy holds every one.
                      KindCase{"StatementOfThreePages", statementWithAccount("S-0042", 30),
                               "statement", "S-0042", "S-0042"},
                      KindCase{"NoAccount", certificateWithAccount(""), "certificate", "",
                               "unknown"},
                      // 300 characters make a name longer than a folder takes: the account is
                      // shortened and its digest follows, the copy is made and the run succeeds.
                      KindCase{"AnAccountTooLongForAFileName",
                               certificateWithAccount(repeated("账", 150) + std::string(150, '8')),
                               "certificate", repeated("账", 150) + std::string(150, '8'),
                               std::string(150, '_') + std::string(56, '8') + "_[0-9a-f]{16}"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- No copy for a document that was not printed.

struct FailedCase {
    const char* name;
    std::vector<std::string> options;
    bool rejecting = false;  // the queue refuses jobs
    std::string message;     // how standard error starts
};
void PrintTo(const FailedCase& c, std::ostream* os) {
    *os << c.name;
}

class ArchiveOfAFailedPrintingTest : public ::testing::TestWithParam<FailedCase> {};

TEST_P(ArchiveOfAFailedPrintingTest, LeavesNoCopyAndKeepsTheDataFile) {
    const FailedCase& c = GetParam();
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    holdJobs(spooler);
    if (c.rejecting) {
        ASSERT_TRUE(spooler.tool("cupsreject", "PDF"));
    }
    TempDir dir;
    writeFile(dir / "job.dat", certificateWithAccount("8801"));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--archive-dir", (dir / "copies").string(), "job.dat"});
    const RunResult run = runProgram(args, dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err.rfind(std::string(kProgramName) + ": " + c.message, 0), 0U) << run.err;
    EXPECT_EQ(readFile(dir / "job.dat"), certificateWithAccount("8801"));
    EXPECT_TRUE(folderEntries(dir / "copies").empty());
    EXPECT_TRUE(spooler.jobs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Printings, ArchiveOfAFailedPrintingTest,
    ::testing::Values(FailedCase{"NoSuchPrinter",
                                 {"--printer", "Nowhere"},
                                 false,
                                 "cannot print: no printer named \"Nowhere\""},
                      FailedCase{"RefusedJob", {}, true, "cannot print: printer \"PDF\" refused"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A folder that cannot take the copy fails the document before anything is printed.

struct FolderCase {
    const char* name;
    std::string settings;  // the settings file; none when empty
    std::vector<std::string> options;
    std::string message;  // after the program's name; @ stands for the test's folder
};
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class UnusableArchiveFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UnusableArchiveFolderTest, FailsBeforeAnythingIsPrintedNamingTheOptionOrKey) {
    const FolderCase& c = GetParam();
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    holdJobs(spooler);
    TempDir dir;
    writeFile(dir / "plain", "a file, not a folder");
    writeFile(dir / "job.dat", certificateWithAccount("8801"));
    std::vector<std::string> args = c.options;
    if (!c.settings.empty()) {
        writeFile(dir / "office.conf", c.settings);
        args.insert(args.begin(), {"--config", (dir / "office.conf").string()});
    }
    args.push_back("job.dat");
    const RunResult run = runProgram(args, dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    EXPECT_EQ(run.exitStatus, 1);
    std::string message = c.message;
    for (std::size_t at = message.find('@'); at != std::string::npos; at = message.find('@', at)) {
        message.replace(at, 1, dir.path().string());
    }
    EXPECT_EQ(run.err, std::string(kProgramName) + ": " + message + "; the data file is kept\n");
    EXPECT_EQ(readFile(dir / "job.dat"), certificateWithAccount("8801"));
    EXPECT_EQ(readFile(dir / "plain"), "a file, not a folder");
    EXPECT_TRUE(spooler.jobs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableArchiveFolderTest,
    ::testing::Values(
        FolderCase{"OptionNamesAFile",
                   "",
                   {"--archive-dir", "plain"},
                   "cannot use the archive folder plain (--archive-dir): not a folder"},
        FolderCase{"OptionBelowAFile",
                   "",
                   {"--archive-dir=plain/copies"},
                   "cannot use the archive folder plain/copies (--archive-dir): not a folder"},
        // Relative to the settings file's folder.
        FolderCase{"KeyNamesAFile",
                   "[General]\narchive_dir=plain\n",
                   {},
                   "cannot use the archive folder @/plain (archive_dir in [General] of settings "
                   "file @/office.conf): not a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveFolderOptionTest, TheOptionOverTheSettingsKey) {
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    holdJobs(spooler);
    TempDir dir;
    writeFile(dir / "plain", "a file");
    writeFile(dir / "office.conf", "[General]\narchive_dir=plain\n");
    writeFile(dir / "job.dat", certificateWithAccount("8801"));
    const RunResult run = runProgram(
        {"--config", (dir / "office.conf").string(), "--archive-dir", "copies", "job.dat"},
        dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(folderEntries(dir / "copies").size(), 1U);
}

// ---- A printed batch.

TEST(ArchivedBatchTest, EveryDoneDocumentHasItsCopyNamedInItsLineAndNoOtherHasOne) {
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    holdJobs(spooler);
    TempDir dir;
    // Two of one account: printed in the same second they still get two names.
    writeFile(dir / "a.dat", certificateWithAccount("8801"));
    writeFile(dir / "b.dat", certificateWithAccount("8801"));
    writeFile(dir / "s.dat", statementWithAccount("S/9", 14));
    writeFile(dir / "list", "a.dat\nmissing.dat\nb.dat\ns.dat\n");
    const RunResult run = runProgram({"--archive-dir", "copies", "--jobs", "2", "--batch", "list"},
                                     dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    EXPECT_EQ(run.exitStatus, 1) << run.err;  // one document failed
    const std::vector<std::string> lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 4U) << run.out;

    std::vector<std::string> named;
    const std::regex archiveKey(R"re("archive": "([^"]*)"\}$)re");
    for (const std::string& line : lines) {
        std::smatch match;
        if (line.find("\"status\": \"done\"") != std::string::npos) {
            ASSERT_TRUE(std::regex_search(line, match, archiveKey)) << line;
            named.push_back(match[1]);
        } else {
            EXPECT_NE(line.find("\"data\": \"missing.dat\""), std::string::npos) << line;
            EXPECT_NE(line.find("\"archive\": null}"), std::string::npos) << line;
        }
    }
    ASSERT_EQ(named.size(), 3U);
    std::vector<std::string> files;
    for (const std::string& path : named) {
        EXPECT_EQ(fs::path(path).parent_path(), "copies");
        files.push_back(fs::path(path).filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(folderEntries(dir / "copies"), files);
    // Printed within one second, the second of the two gets "-2".
    for (const std::string& certificate : {files[0], files[1]}) {
        EXPECT_TRUE(std::regex_match(certificate,
                                     std::regex("certificate-8801-[0-9]{8}-[0-9]{6}(-2)?\\.pdf")))
            << certificate;
    }
    EXPECT_TRUE(std::regex_match(files[2], std::regex("statement-S_9-[0-9]{8}-[0-9]{6}\\.pdf")));

    writeFile(dir / "again.dat", statementWithAccount("S/9", 14));
    ASSERT_EQ(runProgram({"--pdf", "designed.pdf", "again.dat"}, dir.path()).exitStatus, 0);
    expectSameWords(dir / "copies" / files[2], dir / "designed.pdf");
    expectRecords(dir / "copies" / files[2], "statement", "S/9");
    expectPdfA(dir / "copies" / files[0]);
}

TEST(ArchivedBatchTest, AnUnusableFolderFailsEveryDocumentAndPrintsNothing) {
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    holdJobs(spooler);
    TempDir dir;
    writeFile(dir / "plain", "a file");
    writeFile(dir / "a.dat", certificateWithAccount("8801"));
    writeFile(dir / "list", "a.dat\n");
    const RunResult run = runProgram({"--archive-dir", "plain", "--batch", "list"}, dir.path(),
                                     {{"CUPS_SERVER", spooler.socket()}});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out,
              "{\"data\": \"a.dat\", \"status\": \"failed\", \"pages\": 0, \"output\": null, "
              "\"job\": null, \"error\": \"cannot use the archive folder plain (--archive-dir): "
              "not a folder\", \"archive\": null}\n");
    EXPECT_TRUE(fs::exists(dir / "a.dat"));
    EXPECT_TRUE(spooler.jobs().empty());
}

// ---- Printing from the preview.

TEST(ArchivedPreviewPrintingTest, ARefusedPrintingLeavesNoCopyTheNextOneLeavesOne) {
    VirtualDisplay display;
    if (!display.available()) {
        GTEST_SKIP() << "no Xvfb here";
    }
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    holdJobs(spooler);
    ASSERT_TRUE(spooler.tool("cupsreject", "PDF"));
    TempDir dir;
    std::vector<std::string> fields(43, "x");
    fields[0] = "1";
    fields[9] = "P-1";
    writeFile(dir / "job.dat", dataFile("0", "1", recordLine(fields, ',', '"')));
    RunningProgram program({"--archive-dir", "copies", "job.dat"}, dir.path(),
                           {{"DISPLAY", display.name()}, {"CUPS_SERVER", spooler.socket()}});
    const std::string onDisplay = "DISPLAY=" + display.name() + " LC_ALL=C.UTF-8 ";
    const auto window = waitForWindow(program, onDisplay, kCertificateTitle);
    ASSERT_TRUE(window) << program.finish().err;

    // The refused printing shows its error box; closing the box goes back to the preview.
    const std::string findBox = onDisplay + "xdotool search --onlyvisible --name " +
                                shellWord(kProgramName) + " 2>/dev/null";
    std::optional<std::string> box;
    for (int tries = 0; tries < 300 && program.running() && !box; ++tries) {
        typeInto(onDisplay, *window, "ctrl+p");
        ::usleep(100'000);
        box = shellOutput(findBox);
    }
    ASSERT_TRUE(box) << "no error box";
    EXPECT_TRUE(folderEntries(dir / "copies").empty());
    const std::string boxId = box->substr(0, box->find('\n'));
    for (int tries = 0; tries < 300 && shellOutput(findBox); ++tries) {
        typeInto(onDisplay, boxId, "Return");
        ::usleep(100'000);
    }

    ASSERT_TRUE(spooler.tool("cupsaccept", "PDF"));
    typeInto(onDisplay, *window, "ctrl+p");
    for (int tries = 0; tries < 300 && spooler.jobs().empty(); ++tries) {
        ::usleep(100'000);
    }
    for (int tries = 0; tries < 600 && program.running(); ++tries) {
        typeInto(onDisplay, *window, "Escape");
        ::usleep(50'000);
    }
    if (program.running()) {
        program.signal(SIGKILL);  // a failure, not a hung test run
    }
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(spooler.jobs().size(), 1U);
    const std::vector<std::string> copies = folderEntries(dir / "copies");
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_TRUE(std::regex_match(copies[0], std::regex("certificate-P-1-[0-9]{8}-[0-9]{6}\\.pdf")));
    expectRecords(dir / "copies" / copies[0], "certificate", "P-1");
}

}  // namespace
}  // namespace e2e
