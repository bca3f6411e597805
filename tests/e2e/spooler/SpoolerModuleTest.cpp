// libcups and the libraries it brings come in the spooler's module, which only runs that need the
// spooler load: the program does not link libcups, a run that writes PDFs maps none of it, and a
// print without the module fails as an unreachable spooler would, naming the file and keeping
// the data file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgramName = "澄屿基金单封打印";

#define NEED_SPOOLER(spooler)                                                    \
    if (!(spooler).available()) {                                                \
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)"; \
    }

TEST(SpoolerModuleTest, TheProgramDoesNotLinkLibcups) {
    const std::optional<std::string> dynamic = shellOutput("readelf -d " + shellWord(ZEDI_PROGRAM));
    ASSERT_TRUE(dynamic.has_value());
    EXPECT_NE(dynamic->find("(NEEDED)"), std::string::npos) << *dynamic;
    EXPECT_EQ(dynamic->find("libcups"), std::string::npos) << *dynamic;
}

struct WritingCase {
    const char* name;
    std::string args;
};
void PrintTo(const WritingCase& c, std::ostream* os) {
    *os << c.name;
}

class WritingRunTest : public ::testing::TestWithParam<WritingCase> {};

TEST_P(WritingRunTest, LoadsNoSpoolerLibrary) {
    TempDir dir;
    writeFile(dir / "job.dat", dataFile("1", "0"));
    writeFile(dir / "list", "job.dat\n");
    fs::create_directory(dir / "pdfs");
    // The dynamic loader names every object it loads, those opened at run time too.
    ASSERT_EQ(runAt(ZEDI_PROGRAM, dir, GetParam().args, {{"LD_DEBUG", "files"}}), 0)
        << readFile(dir / "err");
    const std::string loaded = readFile(dir / "err");
    EXPECT_NE(loaded.find("libQt6Core"), std::string::npos) << loaded;
    for (const char* library : {"libcups", "libgnutls", "libavahi", "zedirararcy-spooler"}) {
        EXPECT_EQ(loaded.find(library), std::string::npos) << library;
    }
    EXPECT_FALSE(fs::exists(dir / "job.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, WritingRunTest,
    ::testing::Values(WritingCase{"Single", "--pdf out.pdf job.dat"},
                      // A batch sets the spooler's stop check and interrupt all the same.
                      WritingCase{"Batch", "--pdf-dir pdfs --batch list"}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard error is in English in every locale; the loader's own words may be in the user's.
class MissingModuleTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MissingModuleTest, APrintFailsNamingTheModuleAndKeepsTheDataFile) {
    PrivateSpooler spooler;
    NEED_SPOOLER(spooler);
    TempDir dir;
    fs::create_directory(dir / "bin");
    const fs::path program = dir / "bin" / "ZediRararCY";
    fs::copy_file(ZEDI_PROGRAM, program);
    writeFile(dir / "job.dat", dataFile("0", "0"));
    const EnvChanges env = {
        {"CUPS_SERVER", spooler.socket()}, {"LANG", GetParam()}, {"LC_ALL", GetParam()}};

    EXPECT_EQ(runAt(program, dir, "--no-error-box job.dat", env), 1);
    const std::string told = readFile(dir / "err");
    EXPECT_EQ(told.rfind(std::string(kProgramName) +
                             ": cannot print: cannot load the print spooler's module: ",
                         0),
              0u)
        << told;
    EXPECT_TRUE(told.ends_with("; the data file is kept\n")) << told;
    // Looked for in the library folder found from the copy's own path.
    EXPECT_NE(told.find((dir / "bin").string() + "/"), std::string::npos) << told;
    EXPECT_NE(told.find("/zedirararcy-spooler.so"), std::string::npos) << told;
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
    EXPECT_TRUE(spooler.jobs().empty());

    // The same run with the module beside the program prints.
    EXPECT_EQ(runAt(ZEDI_PROGRAM, dir, "--no-error-box job.dat", env), 0) << readFile(dir / "err");
    EXPECT_FALSE(fs::exists(dir / "job.dat"));
    EXPECT_EQ(spooler.jobs().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Language, MissingModuleTest, ::testing::Values("C", "zh_CN.UTF-8"),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "C" : "Chinese");
                         });

}  // namespace
}  // namespace e2e
