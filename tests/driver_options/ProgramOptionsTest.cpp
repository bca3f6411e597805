#include "driver/ProgramOptions.h"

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
                    {"/tmp/a.dat", "--help"},
                    Action::RunJob,
                    std::nullopt,
                    {"/tmp/a.dat", "--help"}},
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

TEST(ProgramOptionsText, HelpStartsWithTheUsageLineAndNamesTheExitStatuses) {
    const std::string help = usageText();
    EXPECT_EQ(help.rfind("usage: ZediRararCY [--pdf FILE] DATAFILE [DELIMITER-CARRIER "
                         "[QUOTE-CARRIER]]\n",
                         0),
              0u);
    EXPECT_NE(help.find("exit status 0"), std::string::npos);
}

// ---- Archive copies and reprints.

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
                    "--reprint takes only --printer and --config"},
        RefusedCase{"ReprintWithBatch",
                    {"--batch", "l", "--reprint", "a.pdf"},
                    "--reprint takes only --printer and --config"},
        RefusedCase{"ReprintWithPdf",
                    {"--reprint", "--pdf", "o.pdf", "a.pdf"},
                    "--reprint takes only --printer and --config"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zedi
