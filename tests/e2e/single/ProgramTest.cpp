// The program as the calling system starts it: a data file, two carriers, and what is left
// behind: the document, the exit status, the message and the data file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <cctype>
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

// Every file and folder below dir, relative, sorted.
std::vector<std::string> tree(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        // Only names are listed, so comparing two listings shows files that were added, removed or
        // renamed, not files whose contents changed.
        names.push_back(fs::relative(e.path(), dir).string());
    }
    // The iterator gives entries in no specified order; without the sort, two listings of the same
    // unchanged folder could compare unequal.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- The report kind comes from control line 0; with --pdf, line 1 is not the output mode.

struct KindCase {
    // Becomes the last part of the test's name through the lambda at the instantiation, so it must
    // be unique in the suite and hold only letters, digits and underscores.
    const char* name;
    std::string content;
    std::string title;
};
// GoogleTest finds this by the argument's namespace and prints the short name; without it a
// failure would show the parameter as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class ReportKindTest : public ::testing::TestWithParam<KindCase> {};

// Each case runs in a fresh folder that holds nothing but the data file, so the final listing can
// be compared whole.
TEST_P(ReportKindTest, WritesThePdfOfTheChosenReportAndDeletesTheDataFile) {
    TempDir dir;
    writeFile(dir / "job.dat", GetParam().content);
    const RunResult run = runProgram({"--pdf", (dir / "out.pdf").string(), "job.dat"}, dir.path());
    // Stops here on failure, since the title and the listing mean nothing without a document.
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(pdfTitle(dir / "out.pdf"), GetParam().title);
    // Exactly one entry may remain: this checks both that job.dat is gone and that no temporary
    // file was left beside the PDF.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"out.pdf"});
}

// The cases expect a comparison of text after trimming blanks, not of numbers: " 1 " gives the
// statement, while "01", equal to 1 as a number, gives the certificate, as do "2" and an empty
// line.
INSTANTIATE_TEST_SUITE_P(
    ControlLine0, ReportKindTest,
    ::testing::Values(KindCase{"OneBetweenBlanks", dataFile(" 1 ", "1"), kStatementTitle},
                      KindCase{"One", dataFile("1", "0"), kStatementTitle},
                      KindCase{"ZeroOne", dataFile("01", "1"), kCertificateTitle},
                      KindCase{"Two", dataFile("2", ""), kCertificateTitle},
                      KindCase{"Empty", dataFile("", "1"), kCertificateTitle}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Delimiter and quote come from the 16th and 15th byte of arguments 2 and 3.

struct CarrierCase {
    const char* name;
    // Appended after the data file's name, as they are; an empty list leaves both arguments out,
    // so the program has to use its defaults.
    std::vector<std::string> carriers;
    char delimiter;  // what the data file is written with
    char quote;
};
void PrintTo(const CarrierCase& c, std::ostream* os) {
    *os << c.name;
}

class CarrierTest : public ::testing::TestWithParam<CarrierCase> {};

// The data file is written with the pair the case expects, while the program is told of it only
// through the carriers. The name comes out whole when both sides agree on how the record is split.
TEST_P(CarrierTest, TheCustomerNameArrivesWhole) {
    const CarrierCase& c = GetParam();
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0", customerRecord(c.delimiter, c.quote)));
    std::vector<std::string> args = {"--pdf", (dir / "out.pdf").string(), "job.dat"};
    args.insert(args.end(), c.carriers.begin(), c.carriers.end());
    const RunResult run = runProgram(args, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto text = pdfText(dir / "out.pdf");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(kCustomerName), std::string::npos) << *text;
}

// In "ABCDEFGHIJKLMNO|" fifteen letters put the bar at byte 16, and in "ABCDEFGHIJKLMN'" fourteen
// put the apostrophe at byte 15. One letter fewer leaves nothing at that position, so
// ShortCarriers expects comma and double quote. In the double-byte case three characters take 6
// bytes and nine letters 9 more, which again makes the bar byte 16.
INSTANTIATE_TEST_SUITE_P(
    Arguments2And3, CarrierTest,
    ::testing::Values(
        CarrierCase{"BarAndApostrophe", {"ABCDEFGHIJKLMNO|", "ABCDEFGHIJKLMN'"}, '|', '\''},
        CarrierCase{"Defaults", {}, ',', '"'},
        CarrierCase{"AtStandsForDoubleQuote", {"ABCDEFGHIJKLMNO;", "ABCDEFGHIJKLMN@"}, ';', '"'},
        CarrierCase{"ShortCarriers", {"ABCDEFGHIJKLMN|", "ABCDEFGHIJKLM'"}, ',', '"'},
        CarrierCase{"BlankAtThePosition", {"ABCDEFGHIJKLMNO |", "ABCDEFGHIJKLMN '"}, ',', '"'},
        CarrierCase{"OnlyThatPositionCounts", {"|||||||||||||||#", "''''''''''''''*"}, '#', '*'},
        // A GBK character takes two positions.
        CarrierCase{
            "DoubleByteCharacters", {gbk("中文字ABCDEFGHI|"), gbk("中文字ABCDEFGH'")}, '|', '\''}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Runs that produce no document: the exit status says why, nothing is deleted or left.

struct NoDocumentCase {
    const char* name;
    std::vector<std::string> args;  // "@" in an argument stands for the test folder
    // The cases use 1 for a run that could not do its work, 2 for a command line that is not
    // understood, and 0 for help and version. No arguments at all counts as 1, an empty path that
    // cannot be opened.
    int exitStatus;
    // Searched for anywhere in the output, so a case may give just the part that matters, such as
    // the path without the reason that follows it.
    std::string err;  // expected in standard error ("@" for the folder)
    std::string out;  // what standard output starts with
    // The last two members have defaults, so most cases can leave them out. Cases that set LANG
    // also name LC_ALL, because LC_ALL outranks LANG and would otherwise decide the language.
    EnvChanges env = {};
    // Set where the failure comes from file permissions, which do not stop root; the test is then
    // skipped for root.
    bool rootIgnoresIt = false;
};
void PrintTo(const NoDocumentCase& c, std::ostream* os) {
    *os << c.name;
}

class NoDocumentTest : public ::testing::TestWithParam<NoDocumentCase> {};

// Replaces every "@", so "@/out.pdf" becomes the path of out.pdf in the test folder. The search
// starts again from the front after each replacement, so the folder's own path must hold no "@",
// or the loop would not end.
std::string expand(std::string text, const fs::path& dir) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) {
        text.replace(at, 1, dir.string());
    }
    return text;
}

// Every case gets the same set of files, whichever of them it uses, so one comparison of the
// folder before and after the run covers them all.
TEST_P(NoDocumentTest, KeepsEverythingInPlace) {
    const NoDocumentCase& c = GetParam();
    if (c.rootIgnoresIt && ::geteuid() == 0) {
        GTEST_SKIP() << "root reads and writes whatever the permissions say";
    }
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    writeFile(dir / "preview.dat", dataFile("1", " 1 "));
    writeFile(dir / "nul.dat", std::string("0\r\n0\r\n\0\r\n", 7));
    // One byte more than the line store takes; sparse, so it costs no disk.
    writeFile(dir / "huge.dat", dataFile("0", "0"));
    // Growing the file fills it with zero bytes up to 67,108,865, one past 64 MiB. Those are NUL
    // bytes too, yet the case expects the message about capacity, so the size has to be judged
    // before the contents.
    fs::resize_file(dir / "huge.dat", 64 * 1024 * 1024 + 1);
    writeFile(dir / "private.dat", dataFile("0", "0"));
    fs::permissions(dir / "private.dat", fs::perms::none);
    fs::create_directory(dir / "folder");
    fs::create_directory(dir / "readonly");
    // Read and search permission let tree() list the folder, while the missing write permission
    // stops a PDF from being created in it.
    fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    // Taken after all the files are made and directly before the run, so any difference later is
    // the program's doing.
    const std::vector<std::string> before = tree(dir.path());

    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        args.push_back(expand(a, dir.path()));
    }
    const RunResult run = runProgram(args, dir.path(), c.env);

    EXPECT_EQ(run.exitStatus, c.exitStatus);
    // The expected text goes through expand() as well, because messages quote the full path and
    // the folder's name differs from run to run.
    EXPECT_NE(run.err.find(expand(c.err, dir.path())), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.starts_with(c.out)) << run.out;
    // Checks in one step that the data file is still there and that no partial PDF or temporary
    // file was left.
    EXPECT_EQ(tree(dir.path()), before);
}

// The language follows the kind of message: under the Chinese locale a file that cannot be opened
// is still reported in English, system reason included, while usage errors and the help text are
// Chinese. Option names and paths stay as typed in both.
INSTANTIATE_TEST_SUITE_P(
    Runs, NoDocumentTest,
    ::testing::Values(
        // "Cannot open file " and the empty path, no full stop added after the blank.
        NoDocumentCase{"NoArguments", {}, 1, ": Cannot open file \n", ""},
        NoDocumentCase{"MissingFile",
                       {"@/missing.dat"},
                       1,
                       "Cannot open file @/missing.dat: No such file or directory\n",
                       ""},
        // strerror would follow the locale Qt takes from the environment.
        NoDocumentCase{"MissingFileUnderAChineseLocale",
                       {"@/missing.dat"},
                       1,
                       "Cannot open file @/missing.dat: No such file or directory\n",
                       "",
                       {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", std::nullopt}}},
        NoDocumentCase{"MissingListUnderAChineseLocale",
                       {"--pdf-dir", "@/folder", "--batch", "@/missing.txt"},
                       1,
                       "cannot read the list @/missing.txt: No such file or directory\n",
                       "",
                       {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", std::nullopt}}},
        NoDocumentCase{"Directory",
                       {"@/folder"},
                       1,
                       "Cannot open file @/folder: is a folder; the data file is kept\n",
                       ""},
        // Opened, but every read fails (EIO): the file cannot be read, whoever runs the test.
        NoDocumentCase{"ReadFails",
                       {"/proc/self/mem"},
                       1,
                       "Cannot open file /proc/self/mem: Input/output error; the data file is "
                       "kept\n",
                       ""},
        NoDocumentCase{"NoReadPermission",
                       {"@/private.dat"},
                       1,
                       "Cannot open file @/private.dat: Permission denied; the data file is kept\n",
                       "",
                       {},
                       true},
        NoDocumentCase{"NulByte", {"@/nul.dat"}, 1, "NUL byte in line 3", ""},
        NoDocumentCase{"OverTheSizeLimit",
                       {"@/huge.dat"},
                       1,
                       "Text exceeds memo capacity; the data file is kept\n",
                       ""},
        NoDocumentCase{
            "PreviewWithoutDisplay", {"@/preview.dat"}, 1, "preview needs a display", ""},
        // The spooler socket of every run is one where nothing listens.
        NoDocumentCase{
            "NoSpooler", {"@/job.dat"}, 1, "cannot print: the print spooler is not running", ""},
        NoDocumentCase{"PdfIntoMissingFolder",
                       {"--pdf", "@/nowhere/out.pdf", "@/job.dat"},
                       1,
                       "@/nowhere/out.pdf",
                       ""},
        NoDocumentCase{"PdfOntoFolder", {"--pdf", "@/folder", "@/job.dat"}, 1, "@/folder", ""},
        NoDocumentCase{"PdfIntoReadOnlyFolder",
                       {"--pdf", "@/readonly/out.pdf", "@/job.dat"},
                       1,
                       "@/readonly/out.pdf",
                       "",
                       {},
                       true},
        NoDocumentCase{"PdfWhereNobodyWrites",
                       {"--pdf", "/proc/zedi-e2e.pdf", "@/job.dat"},
                       1,
                       "/proc/zedi-e2e.pdf",
                       ""},
        NoDocumentCase{"UnknownOption",
                       {"--bogus", "@/job.dat"},
                       2,
                       ": unknown option --bogus\nTry 'ZediRararCY --help'.\n",
                       ""},
        NoDocumentCase{"PdfWithoutFileName", {"--pdf"}, 2, "--pdf", ""},
        // The person who typed the command line reads their own language; the parts from the
        // command line stay as typed.
        NoDocumentCase{"UnknownOptionUnderAChineseLocale",
                       {"--bogus", "@/job.dat"},
                       2,
                       ": 未知选项 --bogus\n请试用“ZediRararCY --help”。\n",
                       "",
                       {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", std::nullopt}}},
        NoDocumentCase{"MissingValueUnderAChineseLocale",
                       {"--pdf"},
                       2,
                       ": 选项 --pdf 需要一个文件名\n",
                       "",
                       {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", std::nullopt}}},
        NoDocumentCase{"LateOptionUnderAChineseLocale",
                       {"@/job.dat", "--printer"},
                       2,
                       ": 选项要写在数据文件之前：--printer\n",
                       "",
                       {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", std::nullopt}}},
        NoDocumentCase{"HelpUnderAChineseLocale",
                       {"--help"},
                       0,
                       "",
                       "用法：ZediRararCY [--pdf FILE] DATAFILE [DELIMITER-CARRIER "
                       "[QUOTE-CARRIER]]\n",
                       {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", std::nullopt}}},
        NoDocumentCase{"Help",
                       {"--help", "@/job.dat"},
                       0,
                       "",
                       "usage: ZediRararCY [--pdf FILE] DATAFILE [DELIMITER-CARRIER "
                       "[QUOTE-CARRIER]]\n"},
        NoDocumentCase{"Version", {"--version", "@/job.dat"}, 0, "", "ZediRararCY "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Output mode from control line 1 without --pdf.

struct ModeCase {
    const char* name;
    std::string content;
    std::string err;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

// Neither a display nor a spooler can be reached in these runs, so both output modes fail. The
// message tells which mode was chosen.
class OutputModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(OutputModeTest, PreviewOnlyForOne) {
    TempDir dir;
    writeFile(dir / "job.dat", GetParam().content);
    const RunResult run = runProgram({"job.dat"}, dir.path());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(GetParam().err), std::string::npos) << run.err;
    // Since no document came out, the data file must survive in either mode.
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
}

INSTANTIATE_TEST_SUITE_P(ControlLine1, OutputModeTest,
                         ::testing::Values(ModeCase{"One", dataFile("0", "1"),
                                                    "preview needs a display"},
                                           ModeCase{"OneBetweenBlanks", dataFile("1", "\t1 "),
                                                    "preview needs a display"},
                                           ModeCase{"Zero", dataFile("0", "0"), "cannot print"},
                                           ModeCase{"ZeroOne", dataFile("1", "01"), "cannot print"},
                                           ModeCase{"Missing", gbk("0"), "cannot print"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- What a successful run leaves.

TEST(ProgramRunTest, PathIsTrimmedAndAnExistingPdfIsReplacedWhole) {
    // The options end at "--", and the data file's path follows with a blank and a tab in front
    // and a blank behind. The run succeeds only if these are trimmed off, since no file has that
    // literal name.
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    writeFile(dir / "out.pdf", "an older document");
    const RunResult run = runProgram(
        {"--pdf", "out.pdf", "--", " \t" + (dir / "job.dat").string() + " "}, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    // The file at this path was plain text before the run, so a readable title shows that a PDF
    // has taken its place.
    EXPECT_EQ(pdfTitle(dir / "out.pdf"), kCertificateTitle);
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"out.pdf"});
    // A customer's document is the owner's alone, whatever the file it replaced allowed.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The mask can be read only by setting it, which is why it is set to 0 and put straight back
    // above. With a mask of 0022 the expected mode is 0600 & ~0022 = 0600, not the 0644 a newly
    // created file commonly gets.
    EXPECT_EQ(fs::status(dir / "out.pdf").permissions(), fs::perms(0600 & ~mask));
}

// ---- The calibration sheet's notes are read on paper, in the operator's language.

struct SheetNotesCase {
    const char* name;
    EnvChanges env;
    // Separate pieces of text, each of which must appear; what stands between them is left
    // unchecked.
    std::vector<std::string> notes;  // in the sheet's text
};
void PrintTo(const SheetNotesCase& c, std::ostream* os) {
    *os << c.name;
}

class SheetNotesTest : public ::testing::TestWithParam<SheetNotesCase> {};

TEST_P(SheetNotesTest, SpeakTheInterfaceLanguage) {
    TempDir dir;
    // The sheet needs no data file, so the command line ends after the PDF's name.
    ASSERT_EQ(runProgram({"--test-page", "--pdf", "t.pdf"}, dir.path(), GetParam().env).exitStatus,
              0);
    const std::optional<std::string> text = pdfText(dir / "t.pdf");
    ASSERT_TRUE(text);
    for (const std::string& note : GetParam().notes) {
        EXPECT_NE(text->find(note), std::string::npos) << note << "\nin\n" << *text;
    }
}

// The settings key offset_x_mm stays the same in both languages, since that is how it is spelled
// in the settings file; only the words around it and the punctuation change.
INSTANTIATE_TEST_SUITE_P(
    Locales, SheetNotesTest,
    ::testing::Values(SheetNotesCase{"C",
                                     {{"LANG", "C"}, {"LC_ALL", std::nullopt}},
                                     {"ZediRararCY calibration sheet - ", " - destination: ",
                                      "offset_x_mm=0.00 (PDF: designed positions)"}},
                      SheetNotesCase{"Chinese",
                                     {{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", std::nullopt}},
                                     {"ZediRararCY 校准页 - ", " - 目标：",
                                      "offset_x_mm=0.00（PDF：设计位置）"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Every PDF is PDF/A-1b for the archive, its fonts embedded.

TEST(PdfArchiveTest, EveryPdfIsPdfA1bWithItsFontsEmbedded) {
    // Covers the three kinds of document separately: certificate, statement and calibration sheet.
    TempDir dir;
    writeFile(dir / "c.dat", dataFile("0", "0"));
    writeFile(dir / "s.dat", statementFile(20));
    ASSERT_EQ(runProgram({"--pdf", "c.pdf", "c.dat"}, dir.path()).exitStatus, 0);
    ASSERT_EQ(runProgram({"--pdf", "s.pdf", "s.dat"}, dir.path()).exitStatus, 0);
    ASSERT_EQ(runProgram({"--test-page", "--pdf", "t.pdf"}, dir.path()).exitStatus, 0);
    for (const char* name : {"c.pdf", "s.pdf", "t.pdf"}) {
        SCOPED_TRACE(name);
        const std::string pdf = shellWord((dir / name).string());
        // Prints the document's XMP metadata, where a PDF/A file declares its part and conformance
        // level. This checks the declaration only; the fonts are looked at below.
        const auto meta = shellOutput("pdfinfo -meta " + pdf);
        ASSERT_TRUE(meta);
        EXPECT_NE(meta->find("pdfaid:part=\"1\""), std::string::npos) << *meta;
        EXPECT_NE(meta->find("pdfaid:conformance=\"B\""), std::string::npos) << *meta;
        // pdffonts: two heading lines, then one line a font whose "emb" column is the fifth
        // from the end (emb, sub, uni, object number, generation).
        const auto embedded =
            shellOutput("pdffonts " + pdf + " | tail -n +3 | awk '{print $(NF-4)}'");
        ASSERT_TRUE(embedded);
        // An empty list would pass the loop below without a single check, so at least one font is
        // required first.
        ASSERT_FALSE(embedded->empty());
        // Steps from line start to line start: for "yes\nyes\n" the positions are 0, 4 and then 8,
        // the size, which ends it. This relies on awk ending every line with a newline; without
        // one, find would return npos and npos + 1 is 0 again.
        for (std::size_t at = 0; at < embedded->size(); at = embedded->find('\n', at) + 1) {
            EXPECT_EQ(embedded->substr(at, 4), "yes\n") << *embedded;
        }
    }
}

// Serves twice below: as the window title by which the error box is found, and as the prefix of
// the message on standard error.
constexpr const char* kProgramName = "澄屿基金单封打印";

// ---- Through a private spooler: the job is accepted, the data file goes.

TEST(SpoolerTest, PrintsTheCertificateAsOneJobAndDeletesTheDataFile) {
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    // A stopped queue holds the job, so the document can be read back from the spool and
    // nothing reaches the printer's output folder.
    ASSERT_TRUE(spooler.tool("cupsdisable", "PDF"));
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    // CUPS_SERVER points the program at the private spooler's socket; other runs get one where
    // nothing listens.
    const RunResult run = runProgram({"job.dat"}, dir.path(), {{"CUPS_SERVER", spooler.socket()}});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir / "job.dat"));

    const auto jobs = spooler.tool("lpstat", "-o PDF");
    ASSERT_TRUE(jobs);
    // lpstat writes one line per job, so counting line ends counts jobs.
    EXPECT_EQ(std::count(jobs->begin(), jobs->end(), '\n'), 1) << *jobs;
    // CUPS names a spooled document by its job number in five digits and its place in the job in
    // three. This is the first document of the first job in a new spooler.
    const fs::path document = spooler.folder() / "spool" / "d00001-001";
    EXPECT_EQ(pdfTitle(document), kCertificateTitle);
    const auto text = pdfText(document);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(kCustomerName), std::string::npos);
}

// Quiet on success, as lp -s; with --verbose the destination and job id as lp says them.
TEST(SpoolerTest, AVerboseRunSaysTheRequestIdAsLpDoes) {
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    ASSERT_TRUE(spooler.tool("cupsdisable", "PDF"));
    TempDir dir;
    const EnvChanges env{{"CUPS_SERVER", spooler.socket()}};
    // Each run deletes its data file on success, so the second run needs a file of its own.
    writeFile(dir / "quiet.dat", dataFile("0", "0"));
    const RunResult quiet = runProgram({"quiet.dat"}, dir.path(), env);
    ASSERT_EQ(quiet.exitStatus, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    writeFile(dir / "told.dat", dataFile("0", "0"));
    const RunResult told = runProgram({"--verbose", "told.dat"}, dir.path(), env);
    ASSERT_EQ(told.exitStatus, 0) << told.err;
    const std::vector<SpooledJob> jobs = spooler.jobs();
    ASSERT_EQ(jobs.size(), 2U);
    // The verbose run came second and so has the higher number, whatever order the list is in.
    // With jobs 1 and 2 the expected line is "request id is PDF-2 (1 file(s))".
    const int last = std::max(jobs[0].id, jobs[1].id);
    EXPECT_EQ(told.out, "request id is PDF-" + std::to_string(last) + " (1 file(s))\n");
}

// ---- The error box in the interface's language.

const EnvChanges kChinese = {{"LANG", "zh_CN.UTF-8"},
                             {"LC_ALL", std::nullopt},
                             {"LC_MESSAGES", std::nullopt},
                             {"LANGUAGE", std::nullopt}};

// Runs the program on display under a Chinese locale with the style that writes down the text
// of every message box it shows (tests/support/boxwatch) into boxText.
EnvChanges watchedInChinese(const VirtualDisplay& display, const fs::path& boxText) {
    EnvChanges env = kChinese;
    env["DISPLAY"] = display.name();
    // Qt loads the style by this name from the plugin folder set on the next line; both are
    // needed, or the program would run with an ordinary style and nothing would be written down.
    env["QT_STYLE_OVERRIDE"] = "boxwatch";
    env["QT_PLUGIN_PATH"] = BOXWATCH_PLUGIN_DIR;
    env["ZEDI_BOX_TEXT_FILE"] = boxText.string();
    return env;
}

// The message of the first error box the program shows on display, once the box is up; the
// box is closed afterwards.
std::optional<std::string> errorBoxMessage(RunningProgram& program, const std::string& onDisplay,
                                           const fs::path& boxText) {
    // onDisplay is put directly before the command as its environment settings, so it must end
    // with a blank. The search fails while no visible window has this title, which is how both
    // loops below tell whether the box is up.
    const std::string find = onDisplay + "xdotool search --onlyvisible --name " +
                             shellWord(kProgramName) + " 2>/dev/null";
    std::optional<std::string> box;
    // Waits up to 600 times 50 ms, about 30 seconds plus the time of the searches, and gives up
    // early if the program ends without showing a box.
    for (int tries = 0; tries < 600 && program.running() && !box; ++tries) {
        box = shellOutput(find);
        if (!box) {
            ::usleep(50'000);
        }
    }
    if (!box) {
        return std::nullopt;
    }
    // The search prints one window number per line; the first is used if several match.
    const std::string id = box->substr(0, box->find('\n'));
    // Read before the box is closed, so that nothing a later box writes can be mixed in.
    const std::string written = fs::exists(boxText) ? readFile(boxText) : "";
    // Return is sent again until the window is gone, because a key sent before the box takes input
    // may be lost. After 300 tries the loop stops anyway.
    for (int tries = 0; tries < 300 && shellOutput(find); ++tries) {
        typeInto(onDisplay, id, "Return");
        ::usleep(100'000);
    }
    // A NUL ends each message in the file, so the part before the first one is the first box's
    // text. With no NUL there is no complete message, and the caller gets nothing instead of a
    // fragment.
    const std::size_t end = written.find('\0');
    if (end == std::string::npos) {
        return std::nullopt;
    }
    return written.substr(0, end);
}

// The text with every word of names removed: what is left holds no English word.
bool holdsAnEnglishWordBesides(std::string text, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // Searches from the front after each removal, so every occurrence goes, even one formed by
        // joining the text around an earlier one. A name must not be empty, since an empty one is
        // found forever.
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
            text.erase(at, name.size());
        }
    }
    // Two ASCII letters side by side count as a word; a single letter does not. Writing i + 1 <
    // size keeps an empty text from wrapping below zero.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        // The cast is required because isalpha is undefined for negative values, and the bytes of
        // Chinese characters in UTF-8 are negative where char is signed.
        if (std::isalpha(static_cast<unsigned char>(text[i])) != 0 &&
            std::isalpha(static_cast<unsigned char>(text[i + 1])) != 0) {
            return true;
        }
    }
    return false;
}

TEST(ChineseErrorBoxTest, ADataFileThatStaysIsToldInChinese) {
    VirtualDisplay display;
    if (!display.available()) {
        GTEST_SKIP() << "no Xvfb here";
    }
    TempDir dir;
    // /proc/version can be read and never deleted, whoever runs the test.
    RunningProgram program({"--pdf", "v.pdf", "/proc/version"}, dir.path(),
                           watchedInChinese(display, dir / "box.txt"));
    const std::optional<std::string> message =
        errorBoxMessage(program, "DISPLAY=" + display.name() + " LC_ALL=C.UTF-8 ", dir / "box.txt");
    // Called after errorBoxMessage() has closed the box, because the program does not end while
    // the box is open.
    const RunResult run = program.finish();
    // Status 3 is kept apart from 1: the document did come out, so the caller must not print it
    // again.
    EXPECT_EQ(run.exitStatus, 3) << run.err;
    EXPECT_NE(run.err.find("the document is out, but its data file could not be deleted: "),
              std::string::npos)
        << run.err;
    ASSERT_TRUE(message) << "no error box";
    // Start and end are fixed, and the reason between them is left open; the check for English
    // words below covers that part.
    EXPECT_TRUE(message->starts_with("单据已输出，但无法删除其数据文件：")) << *message;
    EXPECT_TRUE(message->ends_with("；请勿再次打印。")) << *message;
    // No names are excepted here, so neither the path /proc/version nor an English system reason
    // may appear in the box.
    EXPECT_FALSE(holdsAnEnglishWordBesides(*message, {})) << *message;
}

TEST(ChineseErrorBoxTest, ARefusedJobIsToldInChinese) {
    VirtualDisplay display;
    if (!display.available()) {
        GTEST_SKIP() << "no Xvfb here";
    }
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    // A rejecting queue turns new jobs away, unlike the disabled one in the tests above, which
    // accepts and holds them.
    ASSERT_TRUE(spooler.tool("cupsreject", "PDF"));
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    EnvChanges env = watchedInChinese(display, dir / "box.txt");
    env["CUPS_SERVER"] = spooler.socket();
    RunningProgram program({"job.dat"}, dir.path(), env);
    const std::optional<std::string> message =
        errorBoxMessage(program, "DISPLAY=" + display.name() + " LC_ALL=C.UTF-8 ", dir / "box.txt");
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find(std::string(kProgramName) +
                           ": cannot print: printer \"PDF\" refused the job: "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("; the data file is kept\n"), std::string::npos) << run.err;
    ASSERT_TRUE(message) << "no error box";
    EXPECT_TRUE(message->starts_with("无法打印：打印机“PDF”拒绝了作业：")) << *message;
    EXPECT_TRUE(message->ends_with("；数据文件已保留。")) << *message;
    // The queue's name is the one Latin word allowed; if it were not removed first, its letters
    // would count as English.
    EXPECT_FALSE(holdsAnEnglishWordBesides(*message, {"PDF"})) << *message;
    // Compares the contents too, so a file that was kept but altered would also fail.
    EXPECT_EQ(readFile(dir / "job.dat"), dataFile("0", "0"));
}

// A path is shown as the characters it is: markup in it draws nothing of its own.
TEST(PlainTextBoxTest, MarkupInAPathIsShownAsText) {
    VirtualDisplay display;
    if (!display.available()) {
        GTEST_SKIP() << "no Xvfb here";
    }
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    // The text has no slash, so it is a single folder name. No such folder exists, so writing the
    // PDF fails and the error box has to show the path.
    const std::string folder = "<font size=7>All 1000 documents printed<br><img src=x>";
    EnvChanges env = watchedInChinese(display, dir / "box.txt");
    env["ZEDI_BOX_FORMAT_FILE"] = (dir / "format.txt").string();
    RunningProgram program({"--pdf", folder + "/v.pdf", "job.dat"}, dir.path(), env);
    const std::optional<std::string> message =
        errorBoxMessage(program, "DISPLAY=" + display.name() + " LC_ALL=C.UTF-8 ", dir / "box.txt");
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    ASSERT_TRUE(message) << "no error box";
    EXPECT_NE(message->find(folder), std::string::npos) << *message;
    // The message would hold the tags whether or not the box rendered them, so the text format the
    // box was given is checked separately.
    EXPECT_EQ(readFile(dir / "format.txt"), "text\n");
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
}

// ---- Standard error shows control characters from paths and names escaped, never raw.

struct ControlCase {
    const char* name;
    std::vector<std::string> args;
    std::string settings;  // written to office.conf when not empty
    std::string told;      // what standard error holds, escaped
};

class ControlCharacterTest : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlCharacterTest, NoControlByteReachesStandardError) {
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("0", "0"));
    if (!GetParam().settings.empty()) {
        // Written only for the case that passes --config; the other cases run without this file.
        writeFile(dir / "office.conf", GetParam().settings);
    }
    const RunResult run = runProgram(GetParam().args, dir.path());
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_NE(run.err.find(GetParam().told), std::string::npos) << run.err;
    // Every line ends as it should; none holds another control byte.
    for (const char c : run.err) {
        // Compared as unsigned, so bytes from 0x80 up in UTF-8 text are not taken for values below
        // 0x20. A control character encoded as two such bytes passes here and is covered by the
        // escaped text expected above.
        EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
            << "byte " << int(c) << " in " << run.err;
    }
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
}

// Expected texts hold a real backslash, so a carriage return and line feed must appear as the
// eight characters \x0d\x0a. In UsageError the literal is split after \x1b because a hex escape
// takes in every hex digit that follows, and the f would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Sources, ControlCharacterTest,
    testing::Values(ControlCase{"PdfPath",
                                {"--pdf", "\x1b]0;owned\x07\x1b[2J/v.pdf", "job.dat"},
                                "",
                                "Cannot write the PDF file \\x1b]0;owned\\x07\\x1b[2J/v.pdf: "},
                    ControlCase{"DataFilePath",
                                {"--pdf", "v.pdf", "no\x1b[31mfile\r\ndone"},
                                "",
                                "Cannot open file no\\x1b[31mfile\\x0d\\x0adone"},
                    ControlCase{"SettingsKey",
                                {"--config", "office.conf", "--pdf", "v.pdf", "job.dat"},
                                "[General]\n\x1b[8mkey\xc2\x9b=1\n",
                                "[General] \\x1b[8mkey\\xc2\\x9b: unknown key"},
                    ControlCase{"UsageError",
                                {"--pd\x1b"
                                 "f",
                                 "job.dat"},
                                "",
                                "\\x1b"}),
    [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
