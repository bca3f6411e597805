// The PDF reader (libqpdf) comes in a module of its own that only runs reading PDFs back load: a
// run that writes a document maps none of it, and without the module such a run still works,
// while a run that needs it fails naming the missing file.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string certificate() {
    std::vector<std::string> fields(43, "x");
    fields[0] = "1";
    return dataFile("0", "0", recordLine(fields, ',', '"'));
}

TEST(PdfReaderModuleTest, AWrittenDocumentLoadsNoPdfReader) {
    TempDir dir;
    writeFile(dir / "job.dat", certificate());
    // The dynamic loader names every object it loads, those opened at run time too.
    ASSERT_EQ(runAt(ZEDI_PROGRAM, dir, "--pdf out.pdf job.dat", {{"LD_DEBUG", "files"}}), 0)
        << readFile(dir / "err");
    const std::string loaded = readFile(dir / "err");
    EXPECT_NE(loaded.find("libQt6Core"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("libqpdf"), std::string::npos);
    EXPECT_EQ(loaded.find("pdf-files"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "out.pdf"));
}

TEST(PdfReaderModuleTest, WithoutTheModuleAPdfIsWrittenAndAReprintFailsNamingIt) {
    TempDir dir;
    fs::create_directory(dir / "bin");
    const fs::path program = dir / "bin" / "ZediRararCY";
    fs::copy_file(ZEDI_PROGRAM, program);
    writeFile(dir / "job.dat", certificate());
    ASSERT_EQ(runAt(program, dir, "--pdf out.pdf job.dat"), 0) << readFile(dir / "err");
    EXPECT_FALSE(fs::exists(dir / "job.dat"));

    const int status = runAt(program, dir, "--reprint out.pdf");
    EXPECT_EQ(status, 1);
    const std::string told = readFile(dir / "out") + readFile(dir / "err");
    EXPECT_NE(told.find("cannot load the PDF reader"), std::string::npos) << told;
    EXPECT_NE(told.find("zedirararcy-pdf-files.so"), std::string::npos) << told;
    EXPECT_TRUE(fs::exists(dir / "out.pdf"));
}

// ---- A module is loaded only from where nobody but root and the program's owner can put one.

constexpr const char* kModule = "zedirararcy-pdf-files.so";

// A build tree at dir/build (the program and its module beside it) under dir, where
// dir/lib/zedirararcy is where an installed program looks first; and a PDF to read back.
struct BuildTree {
    TempDir dir;
    fs::path program = dir / "build" / "ZediRararCY";
    fs::path planted = dir / "lib" / "zedirararcy" / kModule;

    explicit BuildTree(bool moduleBeside) {
        fs::permissions(dir.path(), fs::perms(0755));
        fs::create_directories(dir / "build");
        fs::create_directories(planted.parent_path());
        fs::permissions(dir / "lib", fs::perms(0755));
        fs::permissions(planted.parent_path(), fs::perms(0755));
        fs::copy_file(ZEDI_PROGRAM, program);
        const fs::path built = fs::path(ZEDI_PROGRAM).parent_path() / kModule;
        if (moduleBeside) {
            fs::copy_file(built, dir / "build" / kModule);
        }
        fs::copy_file(built, planted);
        fs::permissions(planted, fs::perms(0644));
        writeFile(dir / "job.dat", certificate());
    }

    // The reprint that needs the reader, with the dynamic loader naming every object it loads.
    std::string reprintLoads() {
        if (!fs::exists(dir / "out.pdf")) {
            EXPECT_EQ(runAt(program, dir, "--pdf out.pdf job.dat"), 0) << readFile(dir / "err");
        }
        runAt(program, dir, "--reprint out.pdf", {{"LD_DEBUG", "files"}});
        return readFile(dir / "out") + readFile(dir / "err");
    }
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

enum class Planted { OthersFile, FolderOthersMayWrite, OthersFolder };

struct PlantedCase {
    const char* name;
    Planted planted;
};

class PlantedModuleTest : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedModuleTest, AModuleAnotherUserCouldPlantIsNotLoaded) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr) {
        GTEST_SKIP() << "needs root to give files to another user";
    }
    for (const bool beside : {true, false}) {
        BuildTree tree(beside);
        const fs::path folder = tree.planted.parent_path();
        switch (GetParam().planted) {
            case Planted::OthersFile:
                ASSERT_EQ(::chown(tree.planted.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
                break;
            case Planted::FolderOthersMayWrite:
                fs::permissions(folder, fs::perms(0777));
                break;
            case Planted::OthersFolder:
                ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
                break;
        }
        const std::string told = tree.reprintLoads();
        EXPECT_FALSE(has(told, "file=" + tree.planted.string())) << told;
        if (beside) {
            EXPECT_TRUE(has(told, "file=" + (tree.dir / "build" / kModule).string())) << told;
        } else {
            EXPECT_TRUE(has(
                told, "cannot load the PDF reader: " + tree.planted.string() + " is not loaded: "))
                << told;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlantedModuleTest,
    testing::Values(PlantedCase{"OthersFile", Planted::OthersFile},
                    PlantedCase{"FolderOthersMayWrite", Planted::FolderOthersMayWrite},
                    PlantedCase{"OthersFolder", Planted::OthersFolder}),
    [](const testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// As installed: the library folder is root's (or the owner's) alone, and its module is the one.
TEST(PlantedModuleTest, TheOwnersLibraryFolderIsLoadedFirst) {
    BuildTree tree(true);
    const std::string told = tree.reprintLoads();
    EXPECT_TRUE(has(told, "file=" + tree.planted.string())) << told;
}

}  // namespace
}  // namespace e2e
