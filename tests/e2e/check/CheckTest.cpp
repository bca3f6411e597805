// --check: what a run would print where, told without printing, writing or deleting anything,
// in words a person needs once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Each row drives one run of TellsWithoutDoing: data and settings become files in a fresh folder,
// the program runs there with --check ahead of the options, and the told lines are looked for in
// its output. A row names just the lines it is about, so output it does not mention passes
// unchecked. env comes last with a default so that rows without variables of their own can leave
// it off.
struct CheckCase {
    const char* name;
    // Even with no file written, c.dat is still named on the command line unless --test-page is
    // given; MissingDataFile relies on this.
    std::string data;      // the data file c.dat; none when empty
    std::string settings;  // z.conf, given with --config; none when empty
    std::vector<std::string> options;
    bool withSpooler;  // a private spooler with the queues PDF (default) and Forms
    int exitStatus;
    std::vector<std::string> told;  // lines of standard output, "@/" the run's folder
    EnvChanges env = {};
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CheckCase; without it a failing case would be shown as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, TellsWithoutDoing) {
    const CheckCase& c = GetParam();
    std::optional<PrivateSpooler> spooler;
    // A copy, because the row is const and the spooler's socket is known only once the spooler has
    // been started.
    EnvChanges env = c.env;
    if (c.withSpooler) {
        spooler.emplace();
        if (!spooler->available()) {
            GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
        }
        ASSERT_TRUE(spooler->addQueue("Forms"));
        env["CUPS_SERVER"] = spooler->socket();
    }
    TempDir dir;
    std::vector<std::string> args{"--check"};
    // The settings file is given by its full path and the data file by its bare name, which is why
    // the rows expect "@/z.conf" but plain "c.dat".
    if (!c.settings.empty()) {
        writeFile(dir / "z.conf", c.settings);
        args.push_back("--config=" + (dir / "z.conf").string());
    }
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (!c.data.empty()) {
        writeFile(dir / "c.dat", c.data);
    }
    // A calibration sheet needs no data file. The whole word is compared, so a row written with
    // --test-page=statement would still get c.dat added.
    if (std::find(c.options.begin(), c.options.end(), "--test-page") == c.options.end()) {
        args.push_back("c.dat");
    }
    const RunResult run = runProgram(args, dir.path(), env);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out << run.err;
    // Taken by value so that the placeholder can be replaced in the copy. With the folder /tmp/a,
    // "settings file: @/z.conf" becomes "settings file: /tmp/a/z.conf"; one "@/" per line is
    // replaced.
    for (std::string line : c.told) {
        if (const std::size_t at = line.find("@/"); at != std::string::npos) {
            line.replace(at, 2, dir.path().string() + "/");
        }
        // The newline ties the match to the end of a line: "pages: 3" is not satisfied by "pages:
        // 30". The start is not tied, so text in front of the match goes unnoticed.
        EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << line << "\nin\n" << run.out;
    }
    // A finished run deletes its data file, so its survival shows that nothing was really done;
    // where the row gave none, the check must not have made one.
    EXPECT_EQ(fs::exists(dir / "c.dat"), !c.data.empty());
    // x.pdf is the name the rows pass to --pdf.
    EXPECT_FALSE(fs::exists(dir / "x.pdf"));
    if (spooler) {
        EXPECT_TRUE(spooler->jobs().empty());
    }
}

// The printer is spelled "forms" while the queue is Forms: the rows expect the queue's own
// spelling back, so case must not matter. Only certificates are sent there, and a statement going
// to PDF must take neither the tray nor the offset of [printer.Forms].
const std::string kForms =
    "[certificate]\nprinter=forms\n[printer.Forms]\noffset_x_mm=1.5\ninput_slot=Upper\n";

// Rows that expect "would print: no" expect status 1, the others 0; a missing customer record
// alone does not prevent printing. A second argument of "1" to dataFile makes the run a preview,
// as in PreviewWithoutDisplay. The Chinese rows give LC_ALL no value because a set one would
// outrank LANG. The names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Runs, CheckTest,
    ::testing::Values(
        CheckCase{"CertificateToPdf",
                  dataFile("0", "0"),
                  "",
                  {"--pdf", "x.pdf"},
                  false,
                  0,
                  {"settings file: none", "data file: c.dat", "kind: certificate", "mode: PDF",
                   "customer record: line 4", "fields: 43, the certificate reads 22", "pages: 1",
                   "output: PDF file x.pdf", "offsets: 0.00 (PDF: designed positions)",
                   "would print: yes"}},
        CheckCase{"StatementOfThreePages",
                  statementFile(30),
                  "",
                  {"--pdf", "x.pdf"},
                  false,
                  0,
                  {"kind: statement", "fields: 43, the statement reads 43", "pages: 3"}},
        CheckCase{"NoCustomerRecord",
                  gbk("0\r\n0\r\n\r\n\r\n"),
                  "",
                  {"--pdf=x.pdf"},
                  false,
                  0,
                  {"customer record: not found", "pages: 1", "would print: yes"}},
        // Told to a person, in their language: the paths and messages as they are.
        CheckCase{"PdfUnderAChineseLocale",
                  dataFile("0", "0"),
                  "",
                  {"--pdf=x.pdf"},
                  false,
                  0,
                  {"数据文件：c.dat", "方式：PDF", "页数：1", "能否打印：是"},
                  {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", std::nullopt}}},
        CheckCase{"NoSpoolerUnderAChineseLocale",
                  dataFile("0", "0"),
                  "",
                  {},
                  false,
                  1,
                  {"方式：打印", "能否打印：否：cannot print: the print spooler is not running"},
                  {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", std::nullopt}}},
        CheckCase{
            "NoSpooler",
            dataFile("0", "0"),
            "",
            {},
            false,
            1,
            {"mode: print", "would print: no: cannot print: the print spooler is not running"}},
        CheckCase{"PreviewWithoutDisplay",
                  dataFile("0", "1"),
                  "",
                  {},
                  true,
                  1,
                  {"mode: preview",
                   "would print: no: preview needs a display; --pdf FILE writes the document "
                   "without one"}},
        CheckCase{"MissingDataFile",
                  "",
                  "",
                  {"--pdf", "x.pdf"},
                  false,
                  1,
                  {"would print: no: Cannot open file c.dat: No such file or directory"}},
        CheckCase{"SettingsAtFault",
                  dataFile("0", "0"),
                  "[General]\nprinter\n",
                  {},
                  false,
                  1,
                  {"would print: no: settings file @/z.conf, line 2: not a group, key or "
                   "comment"}},
        CheckCase{
            "TheSettingsInForce",
            dataFile("0", "0"),
            kForms,
            {},
            true,
            0,
            {"settings file: @/z.conf", "destination: Forms ([certificate] printer in @/z.conf)",
             "tray: Upper ([printer.Forms] input_slot in @/z.conf)",
             "offsets: x 1.50 mm, y 0.00 mm ([printer.Forms] in @/z.conf)", "would print: yes"}},
        CheckCase{"TheDefaultDestination",
                  statementFile(1),
                  kForms,
                  {},
                  true,
                  0,
                  {"destination: PDF (the spooler's default)", "tray: the destination's default",
                   "offsets: x 0.00 mm, y 0.00 mm (none set)"}},
        CheckCase{"ADestinationThatDoesNotExist",
                  dataFile("0", "0"),
                  "[General]\nprinter=Nowhere\n",
                  {},
                  true,
                  1,
                  {"would print: no: cannot print: no printer named \"Nowhere\" (named by "
                   "[General] printer in @/z.conf); lpstat -p lists the printers"}},
        CheckCase{"TestPageAlone",
                  "",
                  kForms,
                  {"--test-page", "--printer", "FORMS"},
                  true,
                  0,
                  {"kind: calibration sheet", "destination: Forms (--printer)",
                   "tray: Upper ([printer.Forms] input_slot in @/z.conf)", "would print: yes"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a default destination the check says so once; a calibration sheet names its form; a
// settings file at fault is named; the customer record's line is counted from line 0.
TEST(CheckWordingTest, SaysWhatAPersonNeedsOnce) {
    // One spooler and one folder serve all three runs below, which works because no check uses up
    // job.dat.
    PrivateSpooler spooler("--no-default");
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    TempDir dir;
    const EnvChanges env{{"CUPS_SERVER", spooler.socket()}};
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult noDefault = runProgram({"--check", "job.dat"}, dir.path(), env);
    // The newlines on both sides make this a whole line, so a queue name or a remark added to it
    // would fail the test.
    EXPECT_NE(noDefault.out.find("\ndestination: the spooler's default\n"), std::string::npos)
        << noDefault.out;
    EXPECT_NE(noDefault.out.find("\ncustomer record: line 4\n"), std::string::npos)
        << noDefault.out;
    // With no default and no --printer there is nowhere to print, so the answer is no.
    EXPECT_EQ(noDefault.exitStatus, 1);

    // The printer is named because this spooler has no default to fall back on.
    const RunResult sheet =
        runProgram({"--check", "--test-page=statement", "--printer", "PDF"}, dir.path(), env);
    // A single search text spans both lines, so the form has to come directly after the kind.
    EXPECT_NE(sheet.out.find("kind: calibration sheet\nform: statement\n"), std::string::npos)
        << sheet.out;

    // A bare "printer" without "=" is neither a group, a key nor a comment, the same fault as in
    // the SettingsAtFault row.
    writeFile(dir / "z.conf", "[General]\nprinter\n");
    const RunResult atFault =
        runProgram({"--check", "--config", (dir / "z.conf").string(), "job.dat"}, dir.path(), env);
    // The file is still named by its full path when it cannot be used, with the mark on the same
    // line.
    EXPECT_NE(atFault.out.find("settings file: " + (dir / "z.conf").string() + " (at fault)\n"),
              std::string::npos)
        << atFault.out;
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
}

}  // namespace
}  // namespace e2e
