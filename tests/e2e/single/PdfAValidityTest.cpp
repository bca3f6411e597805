// Every kind of PDF the program writes, held to an independent PDF/A-1b validator (PDFBox's
// Preflight): a file the program calls PDF/A and the validator rejects is a fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "PdfAValidator.h"
#include "ProgramRun.h"
#include "driver/Gbk.h"
#include "driver/Text.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// GBK bytes as UTF-8, for the data file helpers (which write GBK again).
std::string utf8OfGbk(const std::string& bytes) {
    return zedi::toUtf8(zedi::decodeGbk(bytes));
}

// Every character of GB2312's two levels of hanzi (rows 16 to 87), 6,763 of them.
std::vector<std::string> gb2312Hanzi() {
    std::vector<std::string> characters;
    for (int lead = 0xb0; lead <= 0xf7; ++lead) {
        for (int trail = 0xa1; trail <= 0xfe; ++trail) {
            if (lead == 0xd7 && trail > 0xf9) {
                continue;  // the end of row 55 is empty
            }
            characters.push_back(
                utf8OfGbk(std::string{static_cast<char>(lead), static_cast<char>(trail)}));
        }
    }
    return characters;
}

// A statement whose lower grid holds every GB2312 hanzi, a few to a cell so that each prints
// whole: some 180 rows over 15 pages.
std::string manyCharactersStatement() {
    const std::vector<std::string> characters = gb2312Hanzi();
    // Field number (1-based) of a lower-grid column and how many characters its cell shows.
    const std::pair<int, int> cells[] = {{9, 6}, {11, 9}, {13, 9}, {14, 9}, {17, 5}};
    std::string rows;
    std::size_t next = 0;
    while (next < characters.size()) {
        std::vector<std::string> fields(32, "");
        fields[0] = "3";
        fields[1] = "20260104";
        for (const auto& [field, count] : cells) {
            for (int k = 0; k < count && next < characters.size(); ++k) {
                fields[static_cast<std::size_t>(field - 1)] += characters[next++];
            }
        }
        rows += "\r\n" + recordLine(fields, ',', '"');
    }
    return dataFile("1", "0", customerRecord() + rows);
}

// A certificate whose name holds characters of GBK's extension that neither AR PL face has
// (刏 845A, 匃 84F7, 厈 857B) and two that no installed face has (FE42, FE43).
std::string extensionCharactersCertificate() {
    std::vector<std::string> fields(43, "x");
    fields[0] = "1";
    fields[6] = "王" + utf8OfGbk("\x84\x5a\x84\xf7\x85\x7b") + "明" + utf8OfGbk("\xfe\x42\xfe\x43");
    return dataFile("0", "0", recordLine(fields, ',', '"'));
}

void copyExample(const std::string& name, const fs::path& to) {
    fs::copy_file(fs::path(EXAMPLES_DIR) / name, to, fs::copy_options::overwrite_existing);
}

void expectAllValid(const std::vector<std::string>& pdfs) {
    const test_support::PdfAVerdicts verdicts = test_support::validatePdfA(pdfs);
    for (const auto& [pdf, violations] : verdicts) {
        std::string said;
        for (const std::string& violation : violations) {
            said += "\n  " + violation;
        }
        EXPECT_TRUE(violations.empty()) << fs::path(pdf).filename().string() << ":" << said;
    }
}

// The third face draws what the AR PL faces lack, the mark stands for what no face has, and
// the document stays with the program's own PDF/A writer.
TEST(MissingCharacters, TheThirdFaceAndTheGetaMarkKeepThePdfAWriter) {
    TempDir dir;
    writeFile(dir / "x.dat", extensionCharactersCertificate());
    const RunResult run = runProgram({"--pdf", "x.pdf", "x.dat"}, dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::string pdf = shellWord((dir / "x.pdf").string());
    EXPECT_NE(shellOutput("pdfinfo " + pdf).value_or("").find("Producer:        ZediRararCY"),
              std::string::npos);
    EXPECT_NE(pdfText(dir / "x.pdf").value_or("").find("王刏匃厈明〓〓"), std::string::npos)
        << pdfText(dir / "x.pdf").value_or("");
    EXPECT_NE(shellOutput("pdffonts " + pdf).value_or("").find("+WenQuanYiZenHei "),
              std::string::npos)
        << shellOutput("pdffonts " + pdf).value_or("");
}

class PdfAValidity : public testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = test_support::pdfAValidatorMissing()) {
            GTEST_SKIP() << "no PDF/A validator: " << *missing;
        }
    }

    // Writes data to the folder and runs the program on it with --pdf NAME.pdf; the PDF's path.
    std::string single(const std::string& name, const std::string& data,
                       const std::vector<std::string>& options = {}) {
        writeFile(dir_ / (name + ".dat"), data);
        std::vector<std::string> args = options;
        args.insert(args.end(), {"--pdf", name + ".pdf", name + ".dat"});
        const RunResult run = runProgram(args, dir_.path());
        EXPECT_EQ(run.exitStatus, 0) << name << ": " << run.err;
        return (dir_ / (name + ".pdf")).string();
    }

    TempDir dir_;
};

TEST_F(PdfAValidity, EveryKindOfDocumentIsPdfA) {
    std::vector<std::string> pdfs;
    copyExample("certificate.dat", dir_ / "certificate.dat");
    pdfs.push_back(single("certificate", readFile(dir_ / "certificate.dat")));
    copyExample("statement.dat", dir_ / "statement.dat");
    pdfs.push_back(single("statement", readFile(dir_ / "statement.dat")));
    pdfs.push_back(single("many-characters", manyCharactersStatement()));
    pdfs.push_back(single("extension-characters", extensionCharactersCertificate()));

    ASSERT_EQ(runProgram({"--test-page", "--pdf", "calibration.pdf"}, dir_.path()).exitStatus, 0);
    pdfs.push_back((dir_ / "calibration.pdf").string());

    // The blank form behind the values: a picture for the certificate, a drawing for the
    // statement.
    fs::create_directories(dir_ / "forms");
    shellOutput("convert -size 1050x1485 xc:'#3366cc' " +
                shellWord((dir_ / "forms/c.png").string()));
    writeFile(dir_ / "forms/s.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" "
              "viewBox=\"0 0 210 297\"><rect x=\"10\" y=\"10\" width=\"190\" height=\"277\" "
              "fill=\"none\" stroke=\"#cc3333\"/></svg>\n");
    writeFile(dir_ / "office.conf",
              "[certificate]\nbackground=forms/c.png\n[statement]\nbackground=forms/s.svg\n");
    const std::vector<std::string> background = {"--config", "office.conf", "--with-background"};
    copyExample("certificate.dat", dir_ / "certificate.dat");
    pdfs.push_back(single("certificate-on-form", readFile(dir_ / "certificate.dat"), background));
    copyExample("statement.dat", dir_ / "statement.dat");
    pdfs.push_back(single("statement-on-form", readFile(dir_ / "statement.dat"), background));

    writeFile(dir_ / "b1.dat", dataFile("0", "0"));
    writeFile(dir_ / "b2.dat", statementFile(30));
    writeFile(dir_ / "b3.dat", extensionCharactersCertificate());
    writeFile(dir_ / "list", "b1.dat\nb2.dat\nb3.dat\n");
    const RunResult batch =
        runProgram({"--jobs", "2", "--pdf-dir", "out", "--batch", "list"}, dir_.path());
    EXPECT_EQ(batch.exitStatus, 0) << batch.err;
    for (const char* name : {"b1", "b2", "b3"}) {
        pdfs.push_back((dir_ / "out" / (std::string(name) + ".pdf")).string());
    }

    for (const std::string& pdf : pdfs) {
        ASSERT_TRUE(fs::exists(pdf)) << pdf;
    }
    expectAllValid(pdfs);
}

// A reprint's job is the archive copy rewritten with its pages moved by the printer's offsets.
TEST_F(PdfAValidity, AReprintsJobIsPdfA) {
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    // A stopped queue keeps its jobs in the spool, where they are read back.
    ASSERT_TRUE(spooler.tool("cupsdisable", "PDF"));
    const EnvChanges environment = {{"CUPS_SERVER", spooler.socket()}};
    copyExample("certificate.dat", dir_ / "job.dat");
    const RunResult printed =
        runProgram({"--archive-dir", "copies", "job.dat"}, dir_.path(), environment);
    ASSERT_EQ(printed.exitStatus, 0) << printed.err;
    const std::vector<std::string> copies = folderEntries(dir_ / "copies");
    ASSERT_EQ(copies.size(), 1U);
    const std::string copy = (dir_ / "copies" / copies[0]).string();

    writeFile(dir_ / "office.conf", "[printer.PDF]\noffset_x_mm=1.5\noffset_y_mm=-2\n");
    const RunResult reprinted = runProgram(
        {"--reprint", "--config", (dir_ / "office.conf").string(), copy}, dir_.path(), environment);
    ASSERT_EQ(reprinted.exitStatus, 0) << reprinted.err;
    const std::vector<SpooledJob> jobs = spooler.jobs();
    ASSERT_EQ(jobs.size(), 2U);
    char spooled[32];
    std::snprintf(spooled, sizeof spooled, "d%05d-001", jobs[1].id);
    const fs::path job = spooler.folder() / "spool" / spooled;
    ASSERT_TRUE(fs::exists(job)) << job;
    expectAllValid({copy, job.string()});
}

// Past 8,191 pages a single list of pages would be longer than PDF/A-1 lets an array be.
TEST_F(PdfAValidity, AStatementOfMoreThan8191PagesIsPdfA) {
    constexpr int kPages = 8200;
    const std::string pdf = single("long", statementFile(12 * kPages));
    const auto info = shellOutput("pdfinfo " + shellWord(pdf));
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->find("Pages:           " + std::to_string(kPages)), std::string::npos) << *info;
    expectAllValid({pdf});
}

}  // namespace
}  // namespace e2e
