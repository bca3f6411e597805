#include "office/ProgramOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zedi {
namespace {

using Action = ProgramOptions::Action;
using Args = std::vector<std::string>;

struct OptionsCase {
    const char* name;
    Args args;
    Action action;
    std::optional<std::string> pdfPath;
    Args jobArguments;
    std::optional<std::string> printer = std::nullopt;
    std::optional<std::string> configPath = std::nullopt;
    bool testPage = false;
};

class ProgramOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ProgramOptionsTest, ReadsOptionsInFrontOfTheClassicArguments) {
    const OptionsCase& c = GetParam();
    const ProgramOptions options = parseProgramOptions(c.args);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.pdfPath, c.pdfPath);
    EXPECT_EQ(options.jobArguments, c.jobArguments);
    EXPECT_EQ(options.printer, c.printer);
    EXPECT_EQ(options.configPath, c.configPath);
    EXPECT_EQ(options.testPage, c.testPage);
    EXPECT_EQ(options.error.empty(), c.action != Action::UsageError) << options.error;
}

const std::string kCarrier2 = "123456789012345|";
const std::string kCarrier3 = "12345678901234'";

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ProgramOptionsTest,
    ::testing::Values(
        OptionsCase{"NoArguments", {}, Action::RunJob, std::nullopt, {}},
        // A classic call is passed through untouched, untrimmed, options-looking carriers too.
        OptionsCase{"ClassicCall",
                    {" /tmp/a.dat ", kCarrier2, kCarrier3},
                    Action::RunJob,
                    std::nullopt,
                    {" /tmp/a.dat ", kCarrier2, kCarrier3}},
        OptionsCase{"CarrierLooksLikeOption",
                    {"/tmp/a.dat", "--helpful", "--pdfs=x"},
                    Action::RunJob,
                    std::nullopt,
                    {"/tmp/a.dat", "--helpful", "--pdfs=x"}},
        OptionsCase{"OptionAfterDoubleDashIsACarrier",
                    {"--", "a.dat", "--pdf", "--printer=Q"},
                    Action::RunJob,
                    std::nullopt,
                    {"a.dat", "--pdf", "--printer=Q"}},
        OptionsCase{"SingleDashIsAPath", {"-x"}, Action::RunJob, std::nullopt, {"-x"}},
        OptionsCase{"Pdf",
                    {"--pdf", "out.pdf", "/tmp/a.dat", kCarrier2},
                    Action::RunJob,
                    "out.pdf",
                    {"/tmp/a.dat", kCarrier2}},
        OptionsCase{
            "PdfWithEquals", {"--pdf=out.pdf", "a.dat"}, Action::RunJob, "out.pdf", {"a.dat"}},
        OptionsCase{"LastPdfWins",
                    {"--pdf", "1.pdf", "--pdf", "2.pdf", "a.dat"},
                    Action::RunJob,
                    "2.pdf",
                    {"a.dat"}},
        OptionsCase{"DoubleDashEndsOptions",
                    {"--pdf", "o.pdf", "--", "--odd.dat"},
                    Action::RunJob,
                    "o.pdf",
                    {"--odd.dat"}},
        OptionsCase{"Help", {"--help", "a.dat"}, Action::ShowHelp, std::nullopt, {}},
        OptionsCase{"Version", {"--version"}, Action::ShowVersion, std::nullopt, {}},
        OptionsCase{"UnknownOption", {"--print", "a.dat"}, Action::UsageError, std::nullopt, {}},
        OptionsCase{"UnknownBeforeHelp", {"--x", "--help"}, Action::UsageError, std::nullopt, {}},
        OptionsCase{"PdfWithoutFile", {"--pdf"}, Action::UsageError, std::nullopt, {}},
        OptionsCase{
            "PdfWithEmptyFile", {"--pdf", "", "a.dat"}, Action::UsageError, std::nullopt, {}},
        OptionsCase{"PdfEqualsEmpty", {"--pdf=", "a.dat"}, Action::UsageError, std::nullopt, {}},
        OptionsCase{"PrinterAndConfigInAnyOrder",
                    {"--config=/etc/z.conf", "--printer", "Forms", "--pdf", "o.pdf", "a.dat"},
                    Action::RunJob,
                    "o.pdf",
                    {"a.dat"},
                    "Forms",
                    "/etc/z.conf"},
        OptionsCase{"PrinterWithEquals",
                    {"--printer=Forms-Cert", "a.dat"},
                    Action::RunJob,
                    std::nullopt,
                    {"a.dat"},
                    "Forms-Cert"},
        OptionsCase{"PrinterWithoutName", {"--printer"}, Action::UsageError, std::nullopt, {}},
        OptionsCase{"ConfigEmpty", {"--config=", "a.dat"}, Action::UsageError, std::nullopt, {}},
        OptionsCase{"NotAPrefixOfAnOption",
                    {"--printers=Q", "a.dat"},
                    Action::UsageError,
                    std::nullopt,
                    {}},
        OptionsCase{"TestPage",
                    {"--test-page", "--printer", "Forms"},
                    Action::RunJob,
                    std::nullopt,
                    {},
                    "Forms",
                    std::nullopt,
                    true},
        OptionsCase{"WithBackgroundNeedsAPdf",
                    {"--with-background", "a.dat"},
                    Action::UsageError,
                    std::nullopt,
                    {}},
        OptionsCase{"TestPageTakesNoDataFile",
                    {"--test-page", "a.dat"},
                    Action::UsageError,
                    std::nullopt,
                    {}}),
    [](const ::testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

struct WaitCase {
    const char* name;
    Args args;
    std::optional<int> waitSeconds;  // nullopt: refused when error is set, else not given
    std::string error;
};
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class WaitOptionTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitOptionTest, TakesSecondsOnlyAfterAnEqualsSign) {
    const WaitCase& c = GetParam();
    const ProgramOptions options = parseProgramOptions(c.args);
    EXPECT_EQ(options.waitSeconds, c.waitSeconds);
    EXPECT_EQ(options.error, c.error);
    EXPECT_EQ(options.action, c.error.empty() ? Action::RunJob : Action::UsageError);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, WaitOptionTest,
    ::testing::Values(
        WaitCase{"NotGiven", {"a.dat"}, std::nullopt, ""},
        WaitCase{"DefaultTenMinutes", {"--wait", "a.dat"}, 600, ""},
        // The seconds follow "=" only: a number as an argument of its own would be taken for
        // the data file while the caller meant seconds.
        WaitCase{"SecondsAfterABlank",
                 {"--wait", "5", "a.dat"},
                 std::nullopt,
                 "--wait takes its seconds after \"=\" (--wait=5); a data file named 5 goes "
                 "after --"},
        WaitCase{"ANumberAfterABlankAlone",
                 {"--wait", "5"},
                 std::nullopt,
                 "--wait takes its seconds after \"=\" (--wait=5); a data file named 5 goes "
                 "after --"},
        WaitCase{"ADataFileNamedLikeANumberAfterTheEnd", {"--wait", "--", "5"}, 600, ""},
        WaitCase{"ADataFileNamedLikeANumberBesideOtherText", {"--wait", "5.dat"}, 600, ""},
        WaitCase{"Seconds", {"--wait=45", "a.dat"}, 45, ""},
        WaitCase{"ZeroIsOff", {"--wait=0", "a.dat"}, 0, ""},
        WaitCase{"InABatch", {"--wait=3", "--batch", "list"}, 3, ""},
        WaitCase{"Negative",
                 {"--wait=-1", "a.dat"},
                 std::nullopt,
                 "--wait needs a number of seconds from 0 to 1000000: --wait=-1"},
        WaitCase{"NotANumber",
                 {"--wait=ten", "a.dat"},
                 std::nullopt,
                 "--wait needs a number of seconds from 0 to 1000000: --wait=ten"},
        WaitCase{"Empty",
                 {"--wait=", "a.dat"},
                 std::nullopt,
                 "--wait needs a number of seconds from 0 to 1000000: --wait="},
        WaitCase{"Fraction",
                 {"--wait=1.5", "a.dat"},
                 std::nullopt,
                 "--wait needs a number of seconds from 0 to 1000000: --wait=1.5"},
        WaitCase{"TooLarge",
                 {"--wait=99999999999999999999", "a.dat"},
                 std::nullopt,
                 "--wait needs a number of seconds from 0 to 1000000: --wait=99999999999999999999"},
        WaitCase{"NotWithAPdf",
                 {"--wait", "--pdf", "o.pdf", "a.dat"},
                 std::nullopt,
                 "--wait belongs to printing, not to --pdf or --pdf-dir"},
        WaitCase{"NotWithAPdfFolder",
                 {"--wait", "--pdf-dir", "out", "--batch", "list"},
                 std::nullopt,
                 "--wait belongs to printing, not to --pdf or --pdf-dir"}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// An option written after the data file: it would be taken for a carrier and silently not
// apply, so the call is refused with the argument named.
struct LateOptionCase {
    const char* name;
    Args args;
    std::string late;
};

class LateOptionTest : public ::testing::TestWithParam<LateOptionCase> {};

TEST_P(LateOptionTest, IsAUsageErrorNamingIt) {
    const ProgramOptions options = parseProgramOptions(GetParam().args);
    EXPECT_EQ(options.action, Action::UsageError);
    EXPECT_EQ(options.error, "options go before the data file: " + GetParam().late);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, LateOptionTest,
    ::testing::Values(
        LateOptionCase{"PdfWithItsFile", {"late.dat", "--pdf", "late.pdf"}, "--pdf"},
        LateOptionCase{"PdfEquals", {"late.dat", "--pdf=late.pdf"}, "--pdf=late.pdf"},
        LateOptionCase{"PrinterAsQuoteCarrier", {"a.dat", kCarrier2, "--printer"}, "--printer"},
        LateOptionCase{
            "ConfigAfterOptions", {"--pdf", "o.pdf", "a.dat", "--config=x"}, "--config=x"},
        LateOptionCase{"Help", {"a.dat", "--help"}, "--help"},
        LateOptionCase{"Version", {"a.dat", "--version"}, "--version"},
        LateOptionCase{"TestPage", {"a.dat", "--test-page"}, "--test-page"},
        LateOptionCase{"WithBackground", {"a.dat", "--with-background"}, "--with-background"},
        LateOptionCase{"NoErrorBox", {"a.dat", "--no-error-box"}, "--no-error-box"},
        LateOptionCase{"Check", {"a.dat", "--check"}, "--check"},
        LateOptionCase{"Batch", {"a.dat", "--batch", "-"}, "--batch"},
        LateOptionCase{
            "PdfDirInABatch", {"--batch", "l.txt", kCarrier2, "--pdf-dir=out"}, "--pdf-dir=out"},
        LateOptionCase{"JobsAsTheBatchsCarrier", {"--batch=-", ",", "--jobs=2"}, "--jobs=2"}),
    [](const ::testing::TestParamInfo<LateOptionCase>& info) {
        return std::string(info.param.name);
    });

TEST(ProgramOptionsTest, NewFlagsAreRead) {
    const ProgramOptions options =
        parseProgramOptions({"--no-error-box", "--check", "--print-again", "a.dat"});
    EXPECT_EQ(options.action, Action::RunJob);
    EXPECT_TRUE(options.noErrorBox);
    EXPECT_TRUE(options.check);
    EXPECT_TRUE(options.printAgain);
    EXPECT_EQ(options.jobArguments, Args{"a.dat"});
}

// The usage lines name every way to run.
TEST(ProgramOptionsText, HelpsUsageLinesNameEveryMode) {
    const std::string help = usageText();
    const std::string usage = help.substr(0, help.find("\nPrints "));
    for (const char* option : {"--archive-dir", "--check", "--batch", "--reprint", "--test-page",
                               "--pdf-dir", "--wait", "--verbose", "--print-again"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

TEST(ProgramOptionsText, VersionNamesCopyrightLicenceAndWhereToReport) {
    const std::string version = versionText();
    EXPECT_EQ(version.rfind("ZediRararCY ", 0), 0u);
    EXPECT_NE(version.find("Copyright (C) 2026 ZediRararCY maintainers"), std::string::npos);
    EXPECT_NE(version.find("License: proprietary"), std::string::npos);
    EXPECT_NE(version.find("<maintainers@zedirararcy.example>"), std::string::npos);
}

TEST(ProgramOptionsText, HelpStartsWithTheUsageLineAndNamesTheExitStatuses) {
    const std::string help = usageText();
    EXPECT_EQ(help.rfind("usage: ZediRararCY [--pdf FILE] DATAFILE [DELIMITER-CARRIER "
                         "[QUOTE-CARRIER]]\n",
                         0),
              0u);
    EXPECT_NE(help.find("exit status 0"), std::string::npos);
}

// ---- Archive copies and reprints.

TEST(ProgramOptionsTest, ABatchTakesAResultsFileAndAShare) {
    const ProgramOptions options = parseProgramOptions(
        {"--results", "r.jsonl", "--shard=slurm", "--pdf-dir", "o", "--batch", "-"});
    EXPECT_EQ(options.action, Action::RunJob) << options.error;
    EXPECT_EQ(options.resultsPath, "r.jsonl");
    EXPECT_EQ(options.shardText, "slurm");
    // Written after the list's carriers, they are not taken for carriers.
    EXPECT_EQ(parseProgramOptions({"--batch", "l", "123456789012345|", "--shard", "1/2"}).action,
              Action::UsageError);
}

TEST(ArchiveAndReprintOptions, TheArchiveFolderGoesWithAPrintingRunOrABatch) {
    const ProgramOptions single = parseProgramOptions({"--archive-dir", "/srv/copies", "a.dat"});
    EXPECT_EQ(single.action, Action::RunJob);
    EXPECT_EQ(single.archiveDir, "/srv/copies");
    EXPECT_EQ(single.jobArguments, Args{"a.dat"});
    const ProgramOptions batch = parseProgramOptions({"--archive-dir=a", "--batch", "list"});
    EXPECT_EQ(batch.action, Action::RunJob);
    EXPECT_EQ(batch.archiveDir, "a");
}

TEST(ArchiveAndReprintOptions, AReprintTakesPdfFilesWithPrinterAndConfig) {
    const ProgramOptions options = parseProgramOptions(
        {"--reprint", "--printer", "Forms", "--config=o.conf", "--", "--a.pdf", "b.pdf"});
    EXPECT_EQ(options.action, Action::RunJob);
    EXPECT_TRUE(options.reprint);
    EXPECT_EQ(options.printer, "Forms");
    EXPECT_EQ(options.configPath, "o.conf");
    EXPECT_EQ(options.jobArguments, (Args{"--a.pdf", "b.pdf"}));
}

struct RefusedCase {
    const char* name;
    Args args;
    std::string error;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class ArchiveAndReprintRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ArchiveAndReprintRefused, NamesTheOption) {
    const ProgramOptions options = parseProgramOptions(GetParam().args);
    EXPECT_EQ(options.action, Action::UsageError);
    EXPECT_EQ(options.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArchiveAndReprintRefused,
    ::testing::Values(
        RefusedCase{
            "ArchiveDirWithoutFolder", {"--archive-dir"}, "option --archive-dir needs a folder"},
        RefusedCase{
            "ArchiveDirEmpty", {"--archive-dir=", "a.dat"}, "option --archive-dir needs a folder"},
        RefusedCase{"ArchiveDirWithPdf",
                    {"--archive-dir", "d", "--pdf", "a.pdf", "a.dat"},
                    "--archive-dir belongs to printing, not to --pdf, --pdf-dir or --test-page"},
        RefusedCase{"ArchiveDirWithPdfDir",
                    {"--archive-dir", "d", "--pdf-dir", "o", "--batch", "l"},
                    "--archive-dir belongs to printing, not to --pdf, --pdf-dir or --test-page"},
        RefusedCase{"ArchiveDirWithTestPage",
                    {"--archive-dir", "d", "--test-page"},
                    "--archive-dir belongs to printing, not to --pdf, --pdf-dir or --test-page"},
        RefusedCase{"ReprintWithoutFiles",
                    {"--reprint", "--printer", "Q"},
                    "--reprint needs at least one PDF file"},
        RefusedCase{"ReprintWithArchiveDir",
                    {"--reprint", "--archive-dir", "d", "a.pdf"},
                    "--reprint takes only --printer, --config and --wait"},
        RefusedCase{"ReprintWithBatch",
                    {"--batch", "l", "--reprint", "a.pdf"},
                    "--reprint takes only --printer, --config and --wait"},
        RefusedCase{"ReprintWithPdf",
                    {"--reprint", "--pdf", "o.pdf", "a.pdf"},
                    "--reprint takes only --printer, --config and --wait"},
        RefusedCase{"ResultsWithoutBatch",
                    {"--results", "r.jsonl", "a.dat"},
                    "--results and --shard belong to --batch"},
        RefusedCase{"ShardWithoutBatch",
                    {"--shard=1/2", "a.dat"},
                    "--results and --shard belong to --batch"},
        RefusedCase{"ResultsWithoutFile",
                    {"--batch", "l", "--results"},
                    "option --results needs a file name"},
        RefusedCase{
            "ShardEmpty", {"--shard=", "--batch", "l"}, "option --shard needs K/N or slurm"},
        RefusedCase{"ReprintWithResults",
                    {"--reprint", "--results", "r.jsonl", "a.pdf"},
                    "--reprint takes only --printer, --config and --wait"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zedi

namespace zedi {
namespace {

// --email is an output of its own: the other outputs and what belongs to printing stand apart.
class EmailRefused : public ::testing::TestWithParam<Args> {};

TEST_P(EmailRefused, SaysWhatItTakesNot) {
    const ProgramOptions options = parseProgramOptions(GetParam());
    EXPECT_EQ(options.action, Action::UsageError);
    EXPECT_EQ(options.error,
              "--email takes none of --pdf, --pdf-dir, --printer, --wait, --test-page, "
              "--with-background and --check");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, EmailRefused,
                         ::testing::Values(Args{"--email", "--pdf", "a.pdf", "a.dat"},
                                           Args{"--email", "--pdf-dir", "o", "--batch", "l"},
                                           Args{"--email", "--printer", "Q", "a.dat"},
                                           Args{"--email", "--wait=5", "a.dat"},
                                           Args{"--email", "--check", "a.dat"}));

TEST(EmailOptions, GoWithTheArchiveAndTheBatchsOwn) {
    const ProgramOptions options = parseProgramOptions(
        {"--email", "--archive-dir", "d", "--results", "r", "--jobs", "2", "--batch", "l"});
    EXPECT_EQ(options.action, Action::RunJob) << options.error;
    EXPECT_TRUE(options.email);
    EXPECT_EQ(parseProgramOptions({"--reprint", "--email", "a.pdf"}).action, Action::UsageError);
}

}  // namespace
}  // namespace zedi
