// The office's own printers: a chosen queue, the settings file's destinations and trays, the
// job options read back from the spooler, and the calibration sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "PdfWords.h"
#include "ProgramRun.h"
#include "driver/Text.h"
#include "reports/CalibrationSheet.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using test_support::PdfWord;

// Messages on standard error open with this name. The tests below match it from the first
// character, so a change of the program's name has to be made here too.
constexpr const char* kProgramName = "澄屿基金单封打印";

// A spooler with the default queue "PDF" and the queues "Forms" and "Cert", all holding their
// jobs so that what was sent can be read back.
class OfficeSpooler {
public:
    // Without a private spooler nothing is set up and ready_ stays false. Otherwise the two queues
    // are added first, since cupsdisable names them together with "PDF", and the first step that
    // fails leaves ready_ false. A disabled queue still accepts jobs but does not print them, so
    // they stay in the spool folder with their attributes for the tests to read.
    OfficeSpooler() {
        if (!spooler_.available()) {
            return;
        }
        ready_ = spooler_.addQueue("Forms") && spooler_.addQueue("Cert") &&
                 spooler_.tool("cupsdisable", "PDF Forms Cert").has_value();
    }
    // Kept apart from ready(): a machine that cannot run a spooler skips the test, while a spooler
    // that runs but could not be set up fails it.
    bool available() const { return spooler_.available(); }
    bool ready() const { return ready_; }
    PrivateSpooler& spooler() { return spooler_; }

private:
    PrivateSpooler spooler_;
    bool ready_ = false;
};

// A macro and not a function, because GTEST_SKIP and ASSERT_TRUE return from the function they are
// written in, which has to be the test body itself. It expands to several statements, so it cannot
// be the unbraced body of an if. The caller's semicolon ends the last one.
#define NEED_OFFICE_SPOOLER(office)                                              \
    if (!(office).available()) {                                                 \
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)"; \
    }                                                                            \
    ASSERT_TRUE((office).ready())

// ---- Which queue and which tray: --printer, the document's group, [General], the default.

struct ChoiceCase {
    const char* name;
    std::string settings;  // the settings file; none when empty
    std::vector<std::string> options;
    std::string kindLine;  // "0": certificate, "1": statement
    std::string queue;
    // nullopt means that the job must carry no InputSlot at all, which is not the same as an empty
    // one.
    std::optional<std::string> inputSlot;
};
// googletest finds this overload through the type's namespace, so it has to stay beside
// ChoiceCase. Failures then show the case's name instead of its bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

// Each group that sets a tray sets a different one, so the tray of the job tells which group it
// came from: Tray1 from [certificate], Tray2 from the destination Forms, Tray3 from [statement].
const std::string kOffice =
    "[General]\nprinter=Forms\n"
    "[printer.Forms]\ninput_slot=Tray2\n"
    "[certificate]\nprinter=Cert\ninput_slot=Tray1\n"
    "[statement]\ninput_slot=Tray3\n";

class DestinationTest : public ::testing::TestWithParam<ChoiceCase> {};

// One document goes through a fresh spooler for each case, and the single job found there is
// compared with the expected queue and tray. Expecting exactly one job also rules out a second
// copy on another queue.
TEST_P(DestinationTest, TheJobReachesTheChosenQueueWithItsTray) {
    const ChoiceCase& c = GetParam();
    OfficeSpooler office;
    NEED_OFFICE_SPOOLER(office);
    TempDir dir;
    writeFile(dir / "job.dat", dataFile(c.kindLine, "0"));
    std::vector<std::string> args = c.options;
    if (!c.settings.empty()) {
        writeFile(dir / "office.conf", c.settings);
        // The settings go in front of the case's own options, and the data file is added last,
        // after both.
        args.insert(args.begin(), {"--config", (dir / "office.conf").string()});
    }
    args.push_back("job.dat");
    // CUPS_SERVER points the program at the private spooler's socket, so the job does not go to
    // the machine's own print system.
    const RunResult run =
        runProgram(args, dir.path(), {{"CUPS_SERVER", office.spooler().socket()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // Without --wait the run succeeds once the spooler has the job, so the data file is deleted
    // although the stopped queue has printed nothing yet.
    EXPECT_FALSE(fs::exists(dir / "job.dat"));

    const std::vector<SpooledJob> jobs = office.spooler().jobs();
    ASSERT_EQ(jobs.size(), 1U);
    EXPECT_EQ(jobs[0].queue, c.queue);
    const auto& attributes = jobs[0].attributes;
    const auto slot = attributes.find("InputSlot");
    // A missing attribute is turned into nullopt, so a single comparison covers both an unexpected
    // tray and one that was left out.
    EXPECT_EQ(slot == attributes.end() ? std::nullopt : std::optional(slot->second), c.inputSlot);
}

// Queue and tray are chosen separately. With kOffice and --printer PDF, a certificate goes to
// "PDF" but keeps Tray1 from its own group. A statement gets Forms from [General], and its own
// Tray3 wins over the Tray2 of [printer.Forms]. In the last case neither "forms" nor "FORMS" is
// spelled like the queue, yet both have to match it, and Tray2 applies because the statement sets
// none.
INSTANTIATE_TEST_SUITE_P(
    Precedence, DestinationTest,
    ::testing::Values(
        ChoiceCase{"NoSettingsTheDefault", "", {}, "0", "PDF", std::nullopt},
        ChoiceCase{"PrinterOption", "", {"--printer", "Forms"}, "0", "Forms", std::nullopt},
        ChoiceCase{"PrinterOptionWithoutRegardToCase",
                   "",
                   {"--printer=forms"},
                   "0",
                   "Forms",
                   std::nullopt},
        ChoiceCase{"TheDocumentsPrinterAndTray", kOffice, {}, "0", "Cert", "Tray1"},
        // The statement has no printer of its own: [General]'s, with the statement's tray.
        ChoiceCase{"GeneralPrinterDocumentsTray", kOffice, {}, "1", "Forms", "Tray3"},
        ChoiceCase{"TheOptionOverTheSettings", kOffice, {"--printer", "PDF"}, "0", "PDF", "Tray1"},
        ChoiceCase{"TheDestinationsTray",
                   "[General]\nprinter=forms\n[printer.FORMS]\ninput_slot=Tray2\n",
                   {},
                   "1",
                   "Forms",
                   "Tray2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The queue's defaults are set to the opposite of what the program wants. An option that the
// program left out would be filled in from them and show up in the job, so the test proves that
// each is sent explicitly.
TEST(JobOptionsTest, NothingThatScalesOrMovesAValueEvenAgainstTheQueuesDefaults) {
    OfficeSpooler office;
    NEED_OFFICE_SPOOLER(office);
    // A queue set up to shrink everything onto its printable area.
    ASSERT_TRUE(
        office.spooler().tool("lpadmin",
                              "-p Forms -o fit-to-page-default=true -o print-scaling-default=fit "
                              "-o number-up-default=2 -o sides-default=two-sided-long-edge"));
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("1", "0"));
    const RunResult run = runProgram({"--printer", "Forms", "job.dat"}, dir.path(),
                                     {{"CUPS_SERVER", office.spooler().socket()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<SpooledJob> jobs = office.spooler().jobs();
    ASSERT_EQ(jobs.size(), 1U);
    const auto& attributes = jobs[0].attributes;
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"print-scaling", "none"},
                                                          {"media", "iso_a4_210x297mm"},
                                                          {"sides", "one-sided"},
                                                          {"copies", "1"},
                                                          {"number-up", "1"},
                                                          {"orientation-requested", "portrait"},
                                                          {"job-sheets", "none,none"}}) {
        const auto found = attributes.find(name);
        // This has to be an ASSERT: the next line dereferences the iterator, which must not be the
        // end.
        ASSERT_NE(found, attributes.end()) << name;
        EXPECT_EQ(found->second, value) << name;
    }
    // No tray was asked for, so the job must not name one.
    EXPECT_EQ(attributes.count("InputSlot"), 0U);
}

TEST(JobOptionsTest, ANamedQueueThatDoesNotExistFailsTheJob) {
    OfficeSpooler office;
    NEED_OFFICE_SPOOLER(office);
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const RunResult run = runProgram({"--printer", "Nowhere", "job.dat"}, dir.path(),
                                     {{"CUPS_SERVER", office.spooler().socket()}});
    EXPECT_EQ(run.exitStatus, 1);
    // rfind with position 0 looks only at the start of the text, so this checks that the error
    // output begins with the message. More output may follow it.
    EXPECT_EQ(
        run.err.rfind(
            std::string(kProgramName) +
                ": cannot print: no printer named \"Nowhere\"; lpstat -p lists the printers; the "
                "data file is kept\n",
            0),
        0U)
        << run.err;
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
    // The job must not fall back on the default queue when the named one is missing.
    EXPECT_TRUE(office.spooler().jobs().empty());
}

// ---- A settings file at fault ends the run before anything is printed or deleted.

TEST(SettingsFileTest, AFaultNamesFileGroupAndKeyAndKeepsTheDataFile) {
    // No spooler is needed here, because the settings are refused before the program has anything
    // to print. The same data file serves all three runs, so it must outlive each of them.
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    writeFile(dir / "office.conf", "[printer.Forms]\noffset_y_mm=25\n");
    const std::string conf = (dir / "office.conf").string();
    // A run with a data file says it is kept; a calibration sheet reads none.
    for (const auto& [args, end] :
         {std::pair<std::vector<std::string>, std::string>{{"--config", conf, "job.dat"},
                                                           "; the data file is kept\n"},
          std::pair<std::vector<std::string>, std::string>{
              {"--config", conf, "--pdf", "o.pdf", "job.dat"}, "; the data file is kept\n"},
          std::pair<std::vector<std::string>, std::string>{{"--config", conf, "--test-page"},
                                                           "\n"}}) {
        const RunResult run = runProgram(args, dir.path());
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(
            run.err.rfind(std::string(kProgramName) + ": settings file " + conf +
                              ", line 2, [printer.Forms] offset_y_mm: 25 is beyond ±20 mm" + end,
                          0),
            0U)
            << run.err;
    }
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
    EXPECT_FALSE(fs::exists(dir / "o.pdf"));
}

TEST(SettingsFileTest, TheUsersFileIsFoundAndAMissingConfigFileIsAnError) {
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    fs::create_directories(dir / "home" / "ZediRararCY");
    // The unknown group is there on purpose: a faulty file makes the run fail, which shows that
    // the file was found and read. A valid one could be overlooked without a trace.
    writeFile(dir / "home" / "ZediRararCY" / "ZediRararCY.conf", "[nonsense]\n");
    const RunResult found = runProgram({"--pdf", "o.pdf", "job.dat"}, dir.path(),
                                       {{"XDG_CONFIG_HOME", (dir / "home").string()}});
    EXPECT_EQ(found.exitStatus, 1);
    EXPECT_NE(found.err.find("[nonsense]: unknown group"), std::string::npos) << found.err;

    // A file named with --config has to exist, whereas other tests here run without any settings
    // file and succeed.
    const RunResult missing =
        runProgram({"--config", "missing.conf", "--pdf", "o.pdf", "job.dat"}, dir.path());
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("settings file missing.conf: cannot be read: No such file"),
              std::string::npos)
        << missing.err;
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
}

// ---- The calibration sheet.

std::optional<PdfWord> onlyWord(const std::vector<PdfWord>& words, const std::string& text) {
    const auto found = test_support::wordsOnPage(words, 1, text);
    // A word that is missing and one that appears twice both give nullopt, so a test that expects
    // a value checks for exactly one occurrence on the first page.
    return found.size() == 1 ? std::optional(found.front()) : std::nullopt;
}

// Whether the page shows text starting at (left, top), within tolerance.
bool wordAt(const std::vector<PdfWord>& words, const std::string& text, double leftMm, double topMm,
            double toleranceMm) {
    // The same text can stand in several places, as "10" does on both rulers, so every occurrence
    // is tried and one in the right place is enough.
    for (const PdfWord& word : test_support::wordsOnPage(words, 1, text)) {
        if (std::fabs(word.leftMm - leftMm) <= toleranceMm &&
            std::fabs(word.topMm - topMm) <= toleranceMm) {
            return true;
        }
    }
    return false;
}

// The top of a text line as pdftotext reads it lies a little below the line's top.
constexpr double kLineTopToleranceMm = 0.6;

TEST(TestPageTest, RulersAndCrosshairNamesStandWhereTheySay) {
    TempDir dir;
    const RunResult run = runProgram({"--test-page", "--pdf", "sheet.pdf"}, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The sheet needs no data file, and the run may leave nothing but the PDF in the folder.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"sheet.pdf"});
    const std::vector<PdfWord> words = test_support::readPdfWords((dir / "sheet.pdf").string());

    // The top ruler's numbers start just right of their tick, the left ruler's just below.
    using namespace zedi::calibration;
    for (const int mm : {10, 50, 200}) {
        EXPECT_TRUE(wordAt(words, std::to_string(mm), mm + kRulerNumberGapMm, kRulerNumbersAtMm,
                           kLineTopToleranceMm))
            << mm;
    }
    // The left ruler is the top one with the axes exchanged: 150 stands at kRulerNumbersAtMm from
    // the left and at 150 + kRulerNumberGapMm from the top.
    for (const int mm : {10, 150, 290}) {
        EXPECT_TRUE(wordAt(words, std::to_string(mm), kRulerNumbersAtMm, mm + kRulerNumberGapMm,
                           kLineTopToleranceMm))
            << mm;
    }

    // A certificate's values start at their fields' corners; the sheet names those corners with
    // the paper form's words, beside them (the postcode is printed twice: the mailing block's
    // comes first).
    fs::copy_file(fs::path(EXAMPLES_DIR) / "certificate.dat", dir / "job.dat");
    ASSERT_EQ(runProgram({"--pdf", "cert.pdf", "job.dat"}, dir.path()).exitStatus, 0);
    const auto certificate = test_support::readPdfWords((dir / "cert.pdf").string());
    // The expected position comes from a real certificate, not from the sheet's own constants. If
    // a field moved in the certificate but not on the sheet, this would fail.
    for (const auto& [value, field] :
         {std::pair<std::string, std::string>{"张伟", "客户名称"}, {"518057", "邮寄邮编"}}) {
        const auto printed = test_support::wordsOnPage(certificate, 1, value);
        ASSERT_FALSE(printed.empty()) << value;
        EXPECT_TRUE(wordAt(words, field, printed[0].leftMm + kNameGapMm,
                           printed[0].topMm + kNameGapMm, kLineTopToleranceMm))
            << field;
    }

    // Every field's name stands where the sheet placed it, once; the plain sheet is the
    // certificate's, and a PDF shows the designed positions.
    for (const zedi::CalibrationAnchor& anchor :
         zedi::calibrationAnchors(zedi::ReportKind::Certificate)) {
        const std::string name = zedi::toUtf8(anchor.caption);
        EXPECT_EQ(test_support::wordsOnPage(words, 1, name).size(), 1U) << name;
        EXPECT_TRUE(
            wordAt(words, name, anchor.label.leftMm, anchor.label.topMm, kLineTopToleranceMm))
            << name;
    }
    // This name belongs to the statement's sheet, so it must be absent from the plain one.
    EXPECT_TRUE(test_support::wordsOnPage(words, 1, "上栏1").empty());
    EXPECT_TRUE(onlyWord(words, "none"));
    EXPECT_TRUE(onlyWord(words, "offset_x_mm=0.00"));
    EXPECT_EQ(test_support::wordsOnPage(words, 1, "designed").size(), 2U);
}

// A PDF of a form's sheet: the form's names, and for each offset "0.00 (PDF: designed
// positions)" whatever the settings give the destination, since a PDF is never moved.
struct SheetPdfCase {
    const char* name;
    std::vector<std::string> options;
    std::string someField;
    std::string otherFormsField;
};

class TestPagePdfTest : public ::testing::TestWithParam<SheetPdfCase> {};

TEST_P(TestPagePdfTest, ShowsOneFormAtTheDesignedPositions) {
    const SheetPdfCase& c = GetParam();
    TempDir dir;
    // Both offsets differ from zero, so if either reached the PDF, its text or its ruler would
    // show it.
    writeFile(dir / "office.conf",
              "[General]\nprinter=Forms\n[printer.Forms]\noffset_x_mm=3\noffset_y_mm=-2\n");
    std::vector<std::string> args{"--config", (dir / "office.conf").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--pdf", "sheet.pdf"});
    const RunResult run = runProgram(args, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto words = test_support::readPdfWords((dir / "sheet.pdf").string());
    EXPECT_EQ(test_support::wordsOnPage(words, 1, c.someField).size(), 1U);
    EXPECT_TRUE(test_support::wordsOnPage(words, 1, c.otherFormsField).empty());
    EXPECT_TRUE(onlyWord(words, "offset_x_mm=0.00"));
    EXPECT_TRUE(onlyWord(words, "offset_y_mm=0.00"));
    EXPECT_TRUE(test_support::wordsOnPage(words, 1, "offset_x_mm=3.00").empty());
    EXPECT_EQ(test_support::wordsOnPage(words, 1, "(PDF:").size(), 2U);
    // The rulers are not moved either.
    using namespace zedi::calibration;
    // Moved by the 3 mm of the settings, the number would stand at 53 + kRulerNumberGapMm, well
    // outside the 0.6 mm tolerance.
    EXPECT_TRUE(
        wordAt(words, "50", 50 + kRulerNumberGapMm, kRulerNumbersAtMm, kLineTopToleranceMm));
}

// The plain sheet is expected to show a certificate field and no statement field, like the
// certificate's own. Each case names one field that must appear once and one that must not appear.
INSTANTIATE_TEST_SUITE_P(
    Forms, TestPagePdfTest,
    ::testing::Values(SheetPdfCase{"Plain", {"--test-page"}, "证件号码", "下栏8"},
                      SheetPdfCase{
                          "Certificate", {"--test-page=certificate"}, "经办人证件号码", "上栏1"},
                      SheetPdfCase{"Statement", {"--test-page=statement"}, "下栏8", "证件号码"}),
    [](const ::testing::TestParamInfo<SheetPdfCase>& info) {
        return std::string(info.param.name);
    });

TEST(TestPageTest, AFormsSheetGoesWhereThatFormsDocumentsGo) {
    OfficeSpooler office;
    NEED_OFFICE_SPOOLER(office);
    TempDir dir;
    // The two forms have different printers, so a sheet sent by the wrong group would land on
    // Cert. Only the x offset is set, and the sheet has to show the other as 0.00.
    writeFile(dir / "office.conf",
              "[certificate]\nprinter=Cert\n[statement]\nprinter=Forms\ninput_slot=Tray3\n"
              "[printer.Forms]\noffset_x_mm=1.25\n");
    const RunResult run =
        runProgram({"--config", (dir / "office.conf").string(), "--test-page=statement"},
                   dir.path(), {{"CUPS_SERVER", office.spooler().socket()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<SpooledJob> jobs = office.spooler().jobs();
    ASSERT_EQ(jobs.size(), 1U);
    EXPECT_EQ(jobs[0].queue, "Forms");
    EXPECT_EQ(jobs[0].attributes.at("InputSlot"), "Tray3");
    // CUPS names a spooled document by job and document number, here job 1 and document 1. That
    // holds because the spooler is new and this is its first job.
    const fs::path spooled = office.spooler().folder() / "spool" / "d00001-001";
    const auto words = test_support::readPdfWords(spooled.string());
    EXPECT_TRUE(onlyWord(words, "Forms"));
    EXPECT_EQ(test_support::wordsOnPage(words, 1, "上栏1").size(), 1U);
    EXPECT_TRUE(onlyWord(words, "offset_x_mm=1.25"));
    EXPECT_TRUE(onlyWord(words, "offset_y_mm=0.00"));
}

// The counterpart of the PDF case: a sheet that goes to a printer is moved by that destination's
// offsets and states them, so that what is measured on paper can be set against the values in
// force.
TEST(TestPageTest, PrintedOnTheChosenDestinationItNamesItAndItsOffsets) {
    OfficeSpooler office;
    NEED_OFFICE_SPOOLER(office);
    TempDir dir;
    writeFile(dir / "office.conf",
              "[General]\nprinter=Forms\n[printer.Forms]\noffset_x_mm=2\n"
              "offset_y_mm=-1.5\ninput_slot=Tray2\n");
    const RunResult run = runProgram({"--config", (dir / "office.conf").string(), "--test-page"},
                                     dir.path(), {{"CUPS_SERVER", office.spooler().socket()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<SpooledJob> jobs = office.spooler().jobs();
    ASSERT_EQ(jobs.size(), 1U);
    EXPECT_EQ(jobs[0].queue, "Forms");
    EXPECT_EQ(jobs[0].attributes.at("InputSlot"), "Tray2");
    // The spooled document is the sheet as sent, moved by the offsets.
    const fs::path spooled = office.spooler().folder() / "spool" / "d00001-001";
    const auto words = test_support::readPdfWords(spooled.string());
    EXPECT_TRUE(onlyWord(words, "Forms"));
    EXPECT_TRUE(onlyWord(words, "offset_x_mm=2.00"));
    EXPECT_TRUE(onlyWord(words, "offset_y_mm=-1.50"));
    using namespace zedi::calibration;
    // A positive x moves the page to the right and a negative y moves it up: the number 50 is
    // expected 2 mm further right and 1.5 mm higher than on an unmoved sheet. Both shifts exceed
    // the tolerance, so a sheet that was not moved fails.
    EXPECT_TRUE(wordAt(words, "50", 50 + kRulerNumberGapMm + 2.0, kRulerNumbersAtMm - 1.5,
                       kLineTopToleranceMm));
}

}  // namespace
}  // namespace e2e
