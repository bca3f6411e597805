// The one print plan: which destination, tray, offsets and wait a document gets, and which
// option or settings key named each.
#include "office/PrintPlan.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace zedi {
namespace {

const std::string kPath = "/etc/xdg/ZediRararCY/ZediRararCY.conf";

struct PlanCase {
    const char* name;
    std::string settings;
    std::optional<std::string> printerOption;
    std::optional<int> waitOption;
    const char* group;
    std::optional<std::string> destination;
    std::string told;     // where the destination came from
    std::string namedBy;  // appended to a message about a destination that does not exist
    std::optional<std::string> tray, trayFrom;
    double offsetXMm;
    std::optional<std::string> offsetsFrom;
    int waitSeconds;
};
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PrintPlanTest, NamesWhatItChoseAndWhereFrom) {
    const PlanCase& c = GetParam();
    Settings settings = parseSettings(c.settings, kPath);
    settings.sourcePath = kPath;
    ProgramOptions options;
    options.printer = c.printerOption;
    options.waitSeconds = c.waitOption;
    const PrintPlan plan(options, settings, c.group);
    EXPECT_EQ(plan.destination(), c.destination);
    EXPECT_EQ(plan.destinationTold(), c.told);
    EXPECT_EQ(plan.namedBy(), c.namedBy);
    EXPECT_EQ(plan.waitSeconds(), c.waitSeconds);
    // The spooler gives the destination's real name; the settings' groups are found by it
    // without regard to case.
    const DestinationPlan at = plan.at(c.destination.value_or("DEFAULT"));
    EXPECT_EQ(at.tray, c.tray);
    EXPECT_EQ(at.trayFrom, c.trayFrom);
    EXPECT_DOUBLE_EQ(at.offsetXMm, c.offsetXMm);
    EXPECT_EQ(at.offsetsFrom, c.offsetsFrom);
}

const std::string kOffice =
    "[General]\nprinter=Front\nwait_for_printer=30\n"
    "[printer.Front]\noffset_x_mm=1.5\ninput_slot=Upper\n"
    "[printer.Default]\ninput_slot=Lower\n"
    "[statement]\nprinter=Back\ninput_slot=Manual\n";

INSTANTIATE_TEST_SUITE_P(
    Plans, PrintPlanTest,
    ::testing::Values(PlanCase{"NothingSet",
                               "",
                               {},
                               {},
                               "certificate",
                               {},
                               "the spooler's default",
                               "",
                               {},
                               {},
                               0,
                               {},
                               0},
                      PlanCase{"TheDefaultsOwnGroup",
                               "[printer.default]\noffset_x_mm=-2\ninput_slot=Lower\n",
                               {},
                               {},
                               "certificate",
                               {},
                               "the spooler's default",
                               "",
                               "Lower",
                               "[printer.default] input_slot",
                               -2,
                               "[printer.default]",
                               0},
                      PlanCase{"TheGeneralPrinter",
                               kOffice,
                               {},
                               {},
                               "certificate",
                               "Front",
                               "[General] printer in " + kPath,
                               " (named by [General] printer in " + kPath + ")",
                               "Upper",
                               "[printer.Front] input_slot",
                               1.5,
                               "[printer.Front]",
                               30},
                      PlanCase{"TheDocumentsOwn",
                               kOffice,
                               {},
                               {},
                               "statement",
                               "Back",
                               "[statement] printer in " + kPath,
                               " (named by [statement] printer in " + kPath + ")",
                               "Manual",
                               "[statement] input_slot",
                               0,
                               {},
                               30},
                      PlanCase{"TheOptionWins", kOffice, "front", 0, "statement", "front",
                               "--printer", "", "Manual", "[statement] input_slot", 1.5,
                               "[printer.Front]", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zedi
