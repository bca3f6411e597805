// One plan for where a document goes: a single run, the preview, a batch, a reprint and a check
// given the same settings go to the same destination, name the same settings key when it does
// not exist, and warn of the same tray.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"
#include "VirtualDisplay.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A cups-pdf PPD that lists the trays Upper and Lower.
std::string traysPpd() {
    return readFile("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd") +
           "\n*OpenUI *InputSlot/Media Source: PickOne\n"
           "*OrderDependency: 20 AnySetup *InputSlot\n*DefaultInputSlot: Upper\n"
           "*InputSlot Upper/Upper Tray: \"\"\n*InputSlot Lower/Lower Tray: \"\"\n"
           "*CloseUI: *InputSlot\n";
}

std::string asJson(const std::string& text) {
    return std::regex_replace(text, std::regex("\""), std::string("\\\""));
}

// The preview of job.dat, printed once with Ctrl+P; an error box the printing raises is closed,
// then the preview. What the run told.
RunResult previewAndPrint(const fs::path& dir, const std::vector<std::string>& options,
                          const EnvChanges& spoolerEnv, const PrivateSpooler& spooler) {
    VirtualDisplay display;
    if (!display.available()) {
        return {};
    }
    EnvChanges env = spoolerEnv;
    env["DISPLAY"] = display.name();
    std::vector<std::string> args = options;
    args.push_back("preview.dat");
    RunningProgram program(args, dir, env);
    const std::string onDisplay = "DISPLAY=" + display.name() + " LC_ALL=C.UTF-8 ";
    const auto find = [&](const std::string& title) {
        const auto found = shellOutput(onDisplay + "xdotool search --onlyvisible --name " +
                                       shellWord(title) + " 2>/dev/null");
        return found ? std::optional(found->substr(0, found->find('\n'))) : std::nullopt;
    };
    const auto type = [&](const std::string& window, const std::string& key) {
        shellOutput(onDisplay + "xdotool windowfocus " + window + " key " + key + " 2>/dev/null");
    };
    std::optional<std::string> window;
    for (int tries = 0; tries < 600 && program.running() && !window; ++tries) {
        window = find(kCertificateTitle);
        ::usleep(50'000);
    }
    if (window) {
        // Printed once: a job at the spooler, or the box that says why there is none. The first
        // keys may come before the window takes them.
        const std::size_t jobsBefore = spooler.jobs().size();
        std::optional<std::string> box;
        for (int tries = 0;
             tries < 300 && program.running() && !box && spooler.jobs().size() == jobsBefore;
             ++tries) {
            type(*window, "ctrl+p");
            ::usleep(100'000);
            box = find("澄屿基金单封打印");
        }
        for (int tries = 0; tries < 300 && box && find("澄屿基金单封打印"); ++tries) {
            type(*box, "Return");
            ::usleep(100'000);
        }
        for (int tries = 0; tries < 600 && program.running(); ++tries) {
            type(*window, "Escape");
            ::usleep(50'000);
        }
    }
    if (program.running()) {
        program.signal(SIGKILL);  // a failure, not a hung test run
    }
    return program.finish();
}

struct PlanCase {
    const char* name;
    std::string settings;              // z.conf, "@/" the run's folder
    std::vector<std::string> options;  // before the data file or list
    std::string told;                  // what every way tells, "@/" the run's folder
    std::string untold;                // what none tells; empty: no such text
};
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PrintPlanTest, EveryWayOfPrintingTellsTheSame) {
    const PlanCase& c = GetParam();
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    TempDir dir;
    writeFile(dir / "trays.ppd", traysPpd());
    ASSERT_TRUE(spooler.addQueue("Trays", (dir / "trays.ppd").string()));
    const EnvChanges env{{"CUPS_SERVER", spooler.socket()}};

    // The archive copy to print again, printed on the default destination without settings.
    std::vector<std::string> fields(43, "x");
    fields[0] = "1";
    fields[9] = "P-1";
    writeFile(dir / "archived.dat", dataFile("0", "0", recordLine(fields, ',', '"')));
    const RunResult archived =
        runProgram({"--archive-dir", "copies", "archived.dat"}, dir.path(), env);
    ASSERT_EQ(archived.exitStatus, 0) << archived.err;
    const std::vector<std::string> copies = folderEntries(dir / "copies");
    ASSERT_EQ(copies.size(), 1U);

    writeFile(dir / "z.conf", c.settings);
    std::vector<std::string> options{"--config=" + (dir / "z.conf").string()};
    options.insert(options.end(), c.options.begin(), c.options.end());
    std::string told = c.told;
    if (const std::size_t at = told.find("@/"); at != std::string::npos) {
        told.replace(at, 2, dir.path().string() + "/");
    }

    const auto expectTold = [&](const char* way, const RunResult& run) {
        EXPECT_TRUE(run.err.find(told) != std::string::npos ||
                    run.out.find(told) != std::string::npos ||
                    run.out.find(asJson(told)) != std::string::npos)
            << way << ":\n"
            << run.err << run.out;
        if (!c.untold.empty()) {
            EXPECT_EQ((run.err + run.out).find(c.untold), std::string::npos) << way << ":\n"
                                                                             << run.err << run.out;
        }
    };
    const auto withOptions = [&](std::vector<std::string> more) {
        std::vector<std::string> args = options;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    writeFile(dir / "c.dat", dataFile("0", "0"));
    const RunResult single = runProgram(withOptions({"c.dat"}), dir.path(), env);
    expectTold("single run", single);

    writeFile(dir / "c.dat", dataFile("0", "0"));
    writeFile(dir / "list.txt", "c.dat\n");
    const RunResult batch = runProgram(withOptions({"--batch", "list.txt"}), dir.path(), env);
    expectTold("batch", batch);

    const RunResult reprint = runProgram(
        withOptions({"--reprint", (dir / "copies" / copies[0]).string()}), dir.path(), env);
    expectTold("reprint", reprint);

    writeFile(dir / "c.dat", dataFile("0", "0"));
    const RunResult check = runProgram(withOptions({"--check", "c.dat"}), dir.path(), env);
    expectTold("check", check);

    writeFile(dir / "preview.dat", dataFile("0", "1"));
    const RunResult preview = previewAndPrint(dir.path(), options, env, spooler);
    if (preview.exitStatus != -1 || !preview.err.empty()) {  // -1: no private X server
        expectTold("preview", preview);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PrintPlanTest,
    ::testing::Values(
        PlanCase{"ADocumentsMissingDestination",
                 "[certificate]\nprinter=Nope\n",
                 {},
                 "cannot print: no printer named \"Nope\" (named by [certificate] printer in "
                 "@/z.conf); lpstat -p lists the printers",
                 {}},
        PlanCase{"TheGeneralMissingDestination",
                 "[General]\nprinter=Nope\n",
                 {},
                 "cannot print: no printer named \"Nope\" (named by [General] printer in "
                 "@/z.conf); lpstat -p lists the printers",
                 {}},
        PlanCase{"AMissingDestinationOfTheCommandLine",
                 "[certificate]\nprinter=Trays\n",
                 {"--printer", "Nope"},
                 "cannot print: no printer named \"Nope\"; lpstat -p lists the printers",
                 "named by"},
        PlanCase{"ATrayTheDestinationDoesNotList",
                 "[General]\nprinter=trays\n[printer.Trays]\ninput_slot=Middle\n",
                 {},
                 "warning: the PPD of Trays lists no tray \"Middle\" (its trays: Upper, Lower",
                 {}},
        PlanCase{"ADocumentsTrayTheDestinationDoesNotList",
                 "[certificate]\nprinter=Trays\ninput_slot=Side\n",
                 {},
                 "warning: the PPD of Trays lists no tray \"Side\" (its trays: Upper, Lower",
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
