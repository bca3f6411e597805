// The settings file: what it reads, every fault it refuses with file, group and key named, and
// which file a run reads.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "office/Settings.h"

namespace zedi {
namespace {

namespace fs = std::filesystem;

const std::string kPath = "/etc/xdg/ZediRararCY/ZediRararCY.conf";

TEST(SettingsTest, ReadsEveryKeyWithCommentsBlanksAndQuotes) {
    const Settings settings = parseSettings(
        "\xEF\xBB\xBF; the office's forms printer\r\n"
        "[General]\n"
        "printer=Forms          ; the destination when no --printer is given\n"
        "\n"
        "  [printer.Forms]   # one group per destination\n"
        "offset_x_mm = 2.0\n"
        "offset_y_mm=-1.5\n"
        "input_slot=Tray#2\n"
        "[printer.Plain]\n"
        "offset_x_mm=+.5\n"
        "[certificate]\n"
        "printer=Forms-Cert\n"
        "input_slot=\" Tray 1 ; upper \"  ; kept exactly inside the quotes\n"
        "[statement]\n"
        "input_slot=Tray3",
        kPath);
    EXPECT_EQ(settings.printer, "Forms");
    ASSERT_EQ(settings.printers.size(), 2U);
    EXPECT_EQ(settings.printers[0].destination, "Forms");
    EXPECT_EQ(settings.printers[0].offsetXMm, 2.0);
    EXPECT_EQ(settings.printers[0].offsetYMm, -1.5);
    EXPECT_EQ(settings.printers[0].inputSlot, "Tray#2");
    EXPECT_EQ(settings.printers[1].offsetXMm, 0.5);
    EXPECT_EQ(settings.printers[1].offsetYMm, std::nullopt);
    EXPECT_EQ(settings.certificate.printer, "Forms-Cert");
    EXPECT_EQ(settings.certificate.inputSlot, " Tray 1 ; upper ");
    EXPECT_EQ(settings.statement.printer, std::nullopt);
    EXPECT_EQ(settings.statement.inputSlot, "Tray3");
    EXPECT_EQ(settings.sourcePath, std::nullopt);
}

TEST(SettingsTest, DestinationsMatchWithoutRegardToCase) {
    const Settings settings =
        parseSettings("[printer.Forms]\noffset_x_mm=1\n[printer.FORMS]\noffset_y_mm=2\n", kPath);
    ASSERT_EQ(settings.printers.size(), 1U);
    const PrinterSettings* forms = settings.printerNamed("forms");
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(forms->offsetXMm, 1.0);
    EXPECT_EQ(forms->offsetYMm, 2.0);
    EXPECT_EQ(settings.printerNamed("Forms-Cert"), nullptr);
}

TEST(SettingsTest, TheErrorBoxIsYesOrNo) {
    EXPECT_EQ(parseSettings("[General]\nerror_box=no\n", kPath).errorBox, false);
    EXPECT_EQ(parseSettings("error_box = yes ; shown\n", kPath).errorBox, true);
    EXPECT_EQ(parseSettings("[General]\nprinter=P\n", kPath).errorBox, std::nullopt);
}

TEST(SettingsTest, ACustomerFileModeIsOctalAndUnsetMeansTheOwnersAlone) {
    EXPECT_EQ(customerFileMode(parseSettings("[General]\ncustomer_file_mode=0640\n", kPath)),
              0640U);
    EXPECT_EQ(customerFileMode(parseSettings("customer_file_mode=666\n", kPath)), 0666U);
    EXPECT_EQ(customerFileMode(parseSettings("[General]\nprinter=P\n", kPath)), 0600U);
}

TEST(SettingsTest, EveryKindOfLineEndEndsALine) {
    const Settings settings = parseSettings(
        "[General]\rprinter=Forms\r\n[printer.Forms]\noffset_x_mm=1\r\roffset_y_mm=2", kPath);
    EXPECT_EQ(settings.printer, "Forms");
    ASSERT_EQ(settings.printers.size(), 1U);
    EXPECT_EQ(settings.printers[0].offsetXMm, 1.0);
    EXPECT_EQ(settings.printers[0].offsetYMm, 2.0);
}

// A file of a great many destinations: each group keeps its own values, a group reopened under
// another case of its name is the same group.
TEST(SettingsTest, AHundredThousandPrinterGroups) {
    constexpr int kGroups = 100'000;
    std::string text;
    for (int i = 0; i < kGroups; ++i) {
        text +=
            "[printer.Q" + std::to_string(i) + "]\noffset_x_mm=" + std::to_string(i % 20) + "\n";
    }
    text += "[printer.q77777]\noffset_y_mm=-3\n";
    const Settings settings = parseSettings(text, kPath);
    ASSERT_EQ(settings.printers.size(), static_cast<std::size_t>(kGroups));
    EXPECT_EQ(settings.printers[12345].destination, "Q12345");
    EXPECT_EQ(settings.printers[12345].offsetXMm, 5.0);
    const PrinterSettings* reopened = settings.printerNamed("Q77777");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->offsetXMm, 17.0);
    EXPECT_EQ(reopened->offsetYMm, -3.0);
}

TEST(SettingsTest, OffsetsUpToTwentyMillimetresEitherWay) {
    const Settings settings =
        parseSettings("[printer.P]\noffset_x_mm=20\noffset_y_mm=-20.000\n", kPath);
    EXPECT_EQ(settings.printers.at(0).offsetXMm, 20.0);
    EXPECT_EQ(settings.printers.at(0).offsetYMm, -20.0);
}

TEST(SettingsTest, ReadsHowLongToWaitForThePrinterAndHowManyJobsToQueue) {
    const Settings none = parseSettings("[General]\nprinter=Forms\n", kPath);
    EXPECT_EQ(none.waitForPrinterSeconds, std::nullopt);
    EXPECT_EQ(none.maxQueuedJobs, std::nullopt);
    const Settings settings =
        parseSettings("[General]\nwait_for_printer = 0 ; off\nmax_queued_jobs=\"250\"\n", kPath);
    EXPECT_EQ(settings.waitForPrinterSeconds, 0);
    EXPECT_EQ(settings.maxQueuedJobs, 250);
    EXPECT_EQ(
        parseSettings("wait_for_printer=1000000\nmax_queued_jobs=1\n", kPath).waitForPrinterSeconds,
        1000000);
    EXPECT_EQ(none.spoolerWaitSeconds, std::nullopt);
    EXPECT_EQ(parseSettings("[General]\nspooler_wait=5\n", kPath).spoolerWaitSeconds, 5);
}

TEST(SettingsTest, ReadsTheMailGroupWithItsTemplatesKeptAsWritten) {
    const Settings settings = parseSettings(
        "[Mail]\nserver = smtps://mail.example.com:465\nfrom = 澄屿基金 <s@example.com>\n"
        "subject = \"{name}的{document} ; 月结\"\nretry_seconds = 60\nper_minute = 600\n",
        kPath);
    EXPECT_EQ(settings.mail.server, "smtps://mail.example.com:465");
    EXPECT_EQ(settings.mail.from, "澄屿基金 <s@example.com>");
    EXPECT_EQ(settings.mail.subject, "{name}的{document} ; 月结");
    EXPECT_EQ(settings.mail.retrySeconds, 60);
    EXPECT_EQ(settings.mail.perMinute, 600);
    EXPECT_EQ(settings.mail.passwordRule, std::nullopt);
    EXPECT_THROW(parseSettings("[Mail]\nper_minute=0\n", kPath), SettingsError);
    EXPECT_THROW(parseSettings("[Mail]\npassword=x\n", kPath), SettingsError);
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

struct FaultCase {
    const char* name;
    std::string text;
    std::string message;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SettingsFaultTest, NamesTheFileTheGroupAndTheKey) {
    try {
        parseSettings(GetParam().text, kPath);
        FAIL() << "accepted";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error.what(), "settings file " + kPath + ", " + GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refused, SettingsFaultTest,
    ::testing::Values(
        FaultCase{"Word", "[printer.P]\noffset_x_mm=two\n",
                  "line 2, [printer.P] offset_x_mm: \"two\" is not a number"},
        FaultCase{"Exponent", "[printer.P]\noffset_y_mm=1e1\n",
                  "line 2, [printer.P] offset_y_mm: \"1e1\" is not a number"},
        FaultCase{"DecimalComma", "[printer.P]\noffset_x_mm=1,5\n",
                  "line 2, [printer.P] offset_x_mm: \"1,5\" is not a number"},
        FaultCase{"NotANumber", "[printer.P]\noffset_x_mm=nan\n",
                  "line 2, [printer.P] offset_x_mm: \"nan\" is not a number"},
        FaultCase{"SignAlone", "[printer.P]\noffset_x_mm=-\n",
                  "line 2, [printer.P] offset_x_mm: \"-\" is not a number"},
        FaultCase{"BeyondTwenty", "[printer.P]\noffset_x_mm=20.01\n",
                  "line 2, [printer.P] offset_x_mm: 20.01 is beyond ±20 mm"},
        FaultCase{
            "FarBeyond", "[printer.P]\noffset_y_mm=-1" + std::string(400, '0') + "\n",
            "line 2, [printer.P] offset_y_mm: -1" + std::string(400, '0') + " is beyond ±20 mm"},
        FaultCase{
            "NegativeWait", "[General]\nwait_for_printer=-5\n",
            "line 2, [General] wait_for_printer: \"-5\" is not a whole number from 0 to 1000000"},
        FaultCase{
            "WaitInWords", "[General]\nwait_for_printer=ten\n",
            "line 2, [General] wait_for_printer: \"ten\" is not a whole number from 0 to 1000000"},
        FaultCase{
            "WaitWithAUnit", "[General]\nwait_for_printer=60s\n",
            "line 2, [General] wait_for_printer: \"60s\" is not a whole number from 0 to 1000000"},
        FaultCase{
            "WaitWithAPlus", "[General]\nwait_for_printer=+60\n",
            "line 2, [General] wait_for_printer: \"+60\" is not a whole number from 0 to 1000000"},
        FaultCase{
            "NoQueue", "[General]\nmax_queued_jobs=0\n",
            "line 2, [General] max_queued_jobs: \"0\" is not a whole number from 1 to 100000"},
        FaultCase{
            "QueueBeyondALong", "[General]\nmax_queued_jobs=99999999999999999999999\n",
            "line 2, [General] max_queued_jobs: \"99999999999999999999999\" is not a whole number "
            "from 1 to 100000"},
        FaultCase{"NoSpoolerWait", "[General]\nspooler_wait=0\n",
                  "line 2, [General] spooler_wait: \"0\" is not a whole number from 1 to 86400"},
        FaultCase{"WaitIsGenerals", "[statement]\nwait_for_printer=5\n",
                  "line 2, [statement] wait_for_printer: unknown key (it belongs in [General])"},
        FaultCase{"UnknownGroup", "[printers.P]\n", "line 1, [printers.P]: unknown group"},
        FaultCase{"GroupCaseMatters", "[Certificate]\n", "line 1, [Certificate]: unknown group"},
        FaultCase{"NoDestination", "[printer.]\n",
                  "line 1, [printer.]: the destination name is empty"},
        FaultCase{"UnknownKey", "[certificate]\noffset_x_mm=1\n",
                  "line 2, [certificate] offset_x_mm: unknown key (it belongs in "
                  "[printer.<destination>])"},
        FaultCase{"KeyBeforeAnyGroupIsGenerals", "input_slot=Tray1\n",
                  "line 1, [General] input_slot: unknown key (it belongs in "
                  "[printer.<destination>], [certificate] or [statement])"},
        FaultCase{"GivenTwice", "[statement]\ninput_slot=A\n\ninput_slot=B\n",
                  "line 4, [statement] input_slot: given twice (lines 2 and 4)"},
        FaultCase{"GivenTwiceInAReopenedGroup",
                  "[printer.Forms]\ninput_slot=A\n[General]\n[printer.forms]\ninput_slot=B\n",
                  "line 5, [printer.forms] input_slot: given twice (lines 2 and 5)"},
        FaultCase{"EmptyValue", "[General]\nprinter=   ; none\n",
                  "line 2, [General] printer: the value is empty"},
        FaultCase{"EmptyQuotes", "[General]\nprinter=\"\"\n",
                  "line 2, [General] printer: the value is empty"},
        FaultCase{"UnclosedQuote", "[General]\nprinter=\"Forms\n",
                  "line 2, [General] printer: the quoted value has no closing quote"},
        FaultCase{"TextAfterQuote", "[General]\nprinter=\"Forms\" Cert\n",
                  "line 2, [General] printer: text follows the closing quote"},
        FaultCase{"ErrorBoxNeitherYesNorNo", "[General]\nerror_box=off\n",
                  "line 2, [General] error_box: \"off\" is neither yes nor no"},
        // Read and write bits alone, the owner's kept: no execute, set-id or sticky bit.
        FaultCase{"ModeWithExecute", "[General]\ncustomer_file_mode=0750\n",
                  "line 2, [General] customer_file_mode: \"0750\" is not a file mode of read "
                  "and write bits that keeps the owner's (0600 to 0666)"},
        FaultCase{"ModeSetId", "[General]\ncustomer_file_mode=4600\n",
                  "line 2, [General] customer_file_mode: \"4600\" is not a file mode of read "
                  "and write bits that keeps the owner's (0600 to 0666)"},
        FaultCase{"ModeOwnerCannotRead", "[General]\ncustomer_file_mode=0266\n",
                  "line 2, [General] customer_file_mode: \"0266\" is not a file mode of read "
                  "and write bits that keeps the owner's (0600 to 0666)"},
        FaultCase{"ModeNotOctal", "[General]\ncustomer_file_mode=0698\n",
                  "line 2, [General] customer_file_mode: \"0698\" is not a file mode of read "
                  "and write bits that keeps the owner's (0600 to 0666)"},
        FaultCase{"NoEquals", "[General]\nprinter Forms\n", "line 2: not a group, key or comment"},
        FaultCase{"UnclosedGroup", "[General\n", "line 1: not a group, key or comment"},
        // A lone CR ends a line: the fault is counted on the line it is on.
        FaultCase{"CrOnlyLineEnds", "[General]\rprinter=A\r\rprinter=B\r",
                  "line 4, [General] printer: given twice (lines 2 and 4)"},
        FaultCase{"MixedLineEnds", "[General]\r\n\n\rprinter Forms\n",
                  "line 4: not a group, key or comment"},
        FaultCase{
            "NulInAValue",
            "[General]\nprinter=Forms\n[certificate]\nprinter=A" + std::string(1, '\0') + "B\n",
            "line 4: holds a NUL byte"},
        FaultCase{"NulInAComment", "; comment\n#" + std::string(1, '\0') + "\n",
                  "line 2: holds a NUL byte"},
        FaultCase{"NulAfterTheLastLineEnd", "[General]\r" + std::string(1, '\0'),
                  "line 2: holds a NUL byte"},
        // Names and values in messages are cut to 100 characters, a UTF-8 sequence kept whole.
        FaultCase{"LongGroupName", "[" + std::string(300, 'g') + "]\n",
                  "line 1, [" + std::string(100, 'g') + "…]: unknown group"},
        FaultCase{
            "LongKeyInALongPrinterGroup",
            "[printer." + std::string(200, 'p') + "]\n" + std::string(150, 'k') + "=1\n",
            "line 2, [printer." + std::string(92, 'p') + "…] " + std::string(100, 'k') +
                "…: unknown key (the keys of this group: offset_x_mm, offset_y_mm, input_slot)"},
        FaultCase{"LongChineseName", "[printer." + repeated("零", 120) + "]\nx=1\n",
                  "line 2, [printer." + repeated("零", 92) +
                      "…] x: unknown key (the keys of this group: offset_x_mm, offset_y_mm, "
                      "input_slot)"},
        FaultCase{"ExactlyAHundredIsNotCut", "[" + std::string(100, 'g') + "]\n",
                  "line 1, [" + std::string(100, 'g') + "]: unknown group"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Which file a run reads.

class SettingsPlaces : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zedi-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes a settings file at folder/ZediRararCY/ZediRararCY.conf; its path.
    std::string place(const std::string& folder, const std::string& text = "") const {
        const fs::path file = root_ / folder / "ZediRararCY" / "ZediRararCY.conf";
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
    EnvLookup env(std::map<std::string, std::string> vars) const {
        return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
            const auto found = vars.find(name);
            return found == vars.end() ? std::nullopt : std::optional(found->second);
        };
    }
    std::string dir(const std::string& name) const { return (root_ / name).string(); }

    fs::path root_;
};

TEST_F(SettingsPlaces, TheConfigOptionWinsEvenWhenTheFileIsMissing) {
    place("home");
    const auto vars = env({{"XDG_CONFIG_HOME", dir("home")}});
    EXPECT_EQ(findSettingsFile(dir("missing.conf"), vars), dir("missing.conf"));
    try {
        loadSettings(dir("missing.conf"), vars);
        FAIL() << "a missing --config file was accepted";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error.what(), "settings file " + dir("missing.conf") +
                                    ": cannot be read: No such file or directory");
    }
}

TEST_F(SettingsPlaces, TheUsersFileComesBeforeTheSystemFolders) {
    const std::string user = place("home", "[General]\nprinter=Mine\n");
    place("system1");
    const auto vars = env({{"XDG_CONFIG_HOME", dir("home")},
                           {"XDG_CONFIG_DIRS", dir("system1") + ":" + dir("system2")}});
    const Settings settings = loadSettings(std::nullopt, vars);
    EXPECT_EQ(settings.sourcePath, user);
    EXPECT_EQ(settings.printer, "Mine");
}

TEST_F(SettingsPlaces, WithoutXdgVariablesTheHomeConfigFolderAndThenEachSystemFolder) {
    EXPECT_EQ(settingsFileCandidates(env({{"HOME", "/home/op"}})),
              (std::vector<std::string>{"/home/op/.config/ZediRararCY/ZediRararCY.conf",
                                        "/etc/xdg/ZediRararCY/ZediRararCY.conf"}));
    const std::string second = place("system2");
    const auto vars = env({{"HOME", dir("nohome")},
                           {"XDG_CONFIG_DIRS", dir("system1") + "::" + dir("system2") + "/"}});
    EXPECT_EQ(findSettingsFile(std::nullopt, vars), second);
}

TEST_F(SettingsPlaces, NoFileAnywhereIsNoSettings) {
    const auto vars = env({{"XDG_CONFIG_HOME", dir("home")}, {"XDG_CONFIG_DIRS", dir("etc")}});
    const Settings settings = loadSettings(std::nullopt, vars);
    EXPECT_EQ(settings.sourcePath, std::nullopt);
    EXPECT_TRUE(settings.printers.empty());
    EXPECT_EQ(settings.printer, std::nullopt);
}

TEST_F(SettingsPlaces, AFileThatCannotBeReadIsAnErrorNotSkipped) {
    // A folder where the file should be is found, and cannot be read.
    fs::create_directories(root_ / "home" / "ZediRararCY" / "ZediRararCY.conf");
    place("etc", "[General]\nprinter=NotThisOne\n");
    const auto vars = env({{"XDG_CONFIG_HOME", dir("home")}, {"XDG_CONFIG_DIRS", dir("etc")}});
    try {
        loadSettings(std::nullopt, vars);
        FAIL() << "a folder was read as the settings file";
    } catch (const SettingsError& error) {
        EXPECT_EQ(error.what(), "settings file " + dir("home") +
                                    "/ZediRararCY/ZediRararCY.conf: cannot be read: Is a "
                                    "directory");
    }
}

TEST_F(SettingsPlaces, ARelativeArchiveFolderIsOneBesideTheSettingsFile) {
    const std::string relative = place("home", "[General]\narchive_dir=copies/2026\n");
    EXPECT_EQ(loadSettings(relative, env({})).archiveDir, dir("home") + "/ZediRararCY/copies/2026");
    const std::string absolute = place("etc", "archive_dir = \"/srv/copies \"\n");
    EXPECT_EQ(loadSettings(absolute, env({})).archiveDir, "/srv/copies ");
    EXPECT_EQ(loadSettings(place("none", "[General]\nprinter=Q\n"), env({})).archiveDir,
              std::nullopt);
}

TEST_F(SettingsPlaces, WhatIsNotASettingsFileIsRefusedBeforeItIsRead) {
    // A FIFO with no writer: opened for reading, it would wait for one for ever.
    ASSERT_EQ(::mkfifo(dir("fifo.conf").c_str(), 0600), 0);
    std::ofstream(dir("large.conf"), std::ios::binary) << "[General]\n"
                                                       << std::string((1 << 20) + 1 - 10, ';');
    std::ofstream(dir("largest.conf"), std::ios::binary) << "[General]\n"
                                                         << std::string((1 << 20) - 10, ';');
    const auto vars = env({});
    for (const auto& [name, reason] :
         {std::pair<std::string, std::string>{"fifo.conf", "not a regular file"},
          {"large.conf", "larger than 1 MiB"}}) {
        try {
            loadSettings(dir(name), vars);
            ADD_FAILURE() << name << " was read as settings";
        } catch (const SettingsError& error) {
            EXPECT_EQ(error.what(), "settings file " + dir(name) + ": cannot be read: " + reason);
        }
    }
    EXPECT_NO_THROW(loadSettings(dir("largest.conf"), vars));
}

}  // namespace
}  // namespace zedi
