// The PDF reader (libqpdf) comes in a module of its own that only runs reading PDFs back load: a
// run that writes a document maps none of it, and without the module such a run still works,
// while a run that needs it fails naming the missing file.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace e2e
