// Many documents in one process: one result line each, the same PDFs as single runs, broken
// files left alone, an interruption that leaves every document either out or untouched, and
// printed jobs that reach the spooler in the order of the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "PdfWords.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Runs the program as a separate process on lists of generated data files and judges a batch from
// outside: by its exit status, its result lines and the files it leaves. linesOf splits the
// standard output and lineFor picks a document's line by its data path, so the checks do not
// depend on the order in which two jobs finish. Two tests let a batch run to its end, two send a
// signal once the first output is seen, and one gives lists and options that stop a run before any
// document is touched. The printing tests skip where no private spooler can be had.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The line whose "data" is path, or "" when there is none.
std::string lineFor(const std::vector<std::string>& lines, const std::string& path) {
    // The closing quote and comma belong to the key, so that c1.dat does not also match c10.dat.
    // The path goes in as it is, without JSON escaping, so it must hold no quote or backslash.
    const std::string key = "{\"data\": \"" + path + "\",";
    for (const std::string& line : lines) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        if (line.rfind(key, 0) == 0) {
            return line;
        }
    }
    // Nothing is found in an empty string, so a missing line fails the caller's EXPECT_NE on its
    // status.
    return "";
}

// Compares the two PDFs word by word in reading order of the extractor: text, page and position,
// the last to within 0.01 mm.
void expectSameWords(const fs::path& batch, const fs::path& single) {
    const auto a = test_support::readPdfWords(batch.string());
    const auto b = test_support::readPdfWords(single.string());
    // Fatal, because the loop uses a's size to index b. It leaves only this function; the calling
    // test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].page, b[i].page);
        EXPECT_NEAR(a[i].leftMm, b[i].leftMm, 0.01) << a[i].text;
        EXPECT_NEAR(a[i].topMm, b[i].topMm, 0.01) << a[i].text;
    }
}

TEST(BatchTest, MixedDocumentsWithBrokenOnesAmongThem) {
    TempDir dir;
    // The contents are kept because each document is needed twice, once for the batch and once for
    // the single run. A map goes through them by name, not in the order of the list.
    const std::map<std::string, std::string> good = {
        {"c1.dat", dataFile("0", "1")},  // control line 1 is not read: no preview
        {"s1.dat", statementFile(30)},   // three pages
        {"c2.dat", dataFile("0", "0")},
        {"s2.dat", statementFile(3)},
    };
    for (const auto& [name, content] : good) {
        writeFile(dir / name, content);
    }
    fs::create_directories(dir / "other");
    writeFile(dir / "other" / "c1.dat", dataFile("0", "0"));  // its PDF name is c1's
    std::string nul = dataFile("0", "0");
    // One NUL in the middle of otherwise good data. The error expected below stops before a line
    // number, since the line it falls in depends on the generated text.
    nul.insert(nul.size() / 2, 1, '\0');
    writeFile(dir / "nul.dat", nul);
    // The list also tries its own syntax: blanks around s1.dat and an empty line, neither of which
    // may become part of a name or a document.
    writeFile(dir / "list",
              "c1.dat\n  s1.dat  \n\nmissing.dat\nnul.dat\nc2.dat\nother/c1.dat\n"
              "s2.dat\n");
    const RunResult run =
        runProgram({"--jobs", "2", "--pdf-dir", "out", "--batch", "list"}, dir.path());
    // Three of the seven documents fail, and that alone makes the status 1 although the other four
    // are done.
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    EXPECT_EQ(lines.size(), 7U) << run.out;

    for (const auto& [name, content] : good) {
        SCOPED_TRACE(name);
        // Cuts the four characters of ".dat": c1.dat gives out/c1.pdf.
        const std::string pdf = "out/" + name.substr(0, name.size() - 4) + ".pdf";
        EXPECT_NE(lineFor(lines, name).find("\"status\": \"done\""), std::string::npos);
        EXPECT_NE(lineFor(lines, name).find("\"output\": \"" + pdf + "\""), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / name));
        // The same document as a single run of the same file.
        writeFile(dir / name, content);
        // Fatal, because single.pdf from the round before would still be there and be compared in
        // place of this document's.
        ASSERT_EQ(runProgram({"--pdf", "single.pdf", name}, dir.path()).exitStatus, 0);
        expectSameWords(dir / pdf, dir / "single.pdf");
    }
    EXPECT_NE(lineFor(lines, "s1.dat").find("\"pages\": 3"), std::string::npos);
    for (const auto& [name, error] : std::vector<std::pair<std::string, std::string>>{
             {"missing.dat", "Cannot open file missing.dat"},
             {"nul.dat", "Data file holds a NUL byte in line"},
             {"other/c1.dat", "PDF file out/c1.pdf is already the output of c1.dat"}}) {
        SCOPED_TRACE(name);
        const std::string line = lineFor(lines, name);
        // The fields are matched as one piece, so their order and spacing count too. The error is
        // matched only by its beginning, as no closing quote follows it.
        EXPECT_NE(line.find("\"status\": \"failed\", \"pages\": 0, \"output\": null, \"job\": "
                            "null, \"error\": \"" +
                            error),
                  std::string::npos)
            << line;
    }
    EXPECT_TRUE(fs::exists(dir / "nul.dat"));
    EXPECT_TRUE(fs::exists(dir / "other" / "c1.dat"));
}

TEST(BatchTest, AListOrAFolderThatCannotBeHadTouchesNothing) {
    TempDir dir;
    writeFile(dir / "c.dat", dataFile("0", "0"));
    writeFile(dir / "list", "c.dat\n");
    // A regular file in the place of a parent folder: file/out cannot be made below it, not even
    // by root, whom a folder without write permission would not stop.
    writeFile(dir / "file", "");
    const RunResult noList = runProgram({"--pdf-dir", "out", "--batch", "nolist"}, dir.path());
    EXPECT_EQ(noList.exitStatus, 1);
    EXPECT_NE(noList.err.find("cannot read the list nolist: No such file or directory"),
              std::string::npos)
        << noList.err;
    const RunResult noFolder = runProgram({"--pdf-dir", "file/out", "--batch", "list"}, dir.path());
    EXPECT_EQ(noFolder.exitStatus, 1);
    EXPECT_NE(noFolder.err.find("cannot make the folder file/out"), std::string::npos)
        << noFolder.err;
    EXPECT_TRUE(noList.out.empty() && noFolder.out.empty());
    EXPECT_TRUE(fs::exists(dir / "c.dat"));
    // Wrong use of the options gives 2, unlike the 1 for a list or folder that fails: no jobs at
    // all, and a PDF folder without a batch.
    EXPECT_EQ(runProgram({"--jobs", "0", "--batch", "list"}, dir.path()).exitStatus, 2);
    EXPECT_EQ(runProgram({"--pdf-dir", "out", "c.dat"}, dir.path()).exitStatus, 2);
}

TEST(BatchTest, AnInterruptionLeavesEveryDocumentOutOrUntouched) {
    TempDir dir;
    const std::string certificate = dataFile("0", "0");
    std::string list;
    // Enough documents that the batch is still at work when the signal comes; one that had already
    // ended could not give the status 143 asked for below.
    constexpr int kDocuments = 4000;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "c" + std::to_string(i) + ".dat";
        writeFile(dir / name, certificate);
        list += name + "\n";
    }
    writeFile(dir / "list", list);
    RunningProgram program({"--jobs", "2", "--pdf-dir", "out", "--batch", "list"}, dir.path());
    // Until a document is out, so that the signal meets a batch in full swing. A document
    // being written is a hidden temporary file in the folder: that one is not out yet.
    const auto documentOut = [&dir] {
        std::error_code error;
        // The error_code forms do not throw. The folder may not exist yet, and its entries change
        // while it is read; either failure just means no document is out yet, and waitFor asks
        // again.
        for (fs::directory_iterator entry(dir / "out", error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (!name.starts_with(".") && name.ends_with(".pdf")) {
                return true;
            }
        }
        return false;
    };
    // The wait also ends when the program does, so that an early failure shows its error output at
    // once instead of using up the 120 seconds.
    ASSERT_TRUE(
        waitFor([&] { return documentOut() || !program.running(); }, std::chrono::seconds(120)));
    ASSERT_TRUE(documentOut()) << program.finish().err;
    program.signal(SIGTERM);
    const bool ended = endsWithin(program, std::chrono::seconds(20));
    const RunResult run = program.finish();
    ASSERT_TRUE(ended) << "still running 20 s after SIGTERM";
    // 143 is 128 + 15, the shell's way to report an end by SIGTERM.
    ASSERT_EQ(run.exitStatus, 143) << run.err;

    // Every document has its line: done, or not started with its data file kept.
    const std::vector<std::string> lines = linesOf(run.out);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kDocuments));
    int out = 0;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "c" + std::to_string(i) + ".dat";
        const fs::path pdf = dir / "out" / ("c" + std::to_string(i) + ".pdf");
        const std::string line = lineFor(lines, name);
        // A document must be wholly in one of two states: no PDF and the data file kept, or a
        // complete PDF and the data file gone. A document without a line lands in the else branch
        // and fails there.
        if (line.find("\"status\": \"not started\"") != std::string::npos) {
            EXPECT_TRUE(fs::exists(dir / name)) << name;
            EXPECT_FALSE(fs::exists(pdf)) << name;
        } else {
            ++out;
            EXPECT_NE(line.find("\"status\": \"done\""), std::string::npos) << line;
            EXPECT_FALSE(fs::exists(dir / name)) << name;
            EXPECT_EQ(pdfTitle(pdf), kCertificateTitle) << name;
        }
    }
    // Nothing but whole PDFs in the folder: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), out);
}

TEST(BatchTest, APrintedBatchReachesTheSpoolerInTheOrderOfTheList) {
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    // A disabled queue still takes jobs but does not print them, so they stay there to be listed
    // and compared.
    ASSERT_TRUE(spooler.tool("cupsdisable", "PDF"));
    TempDir dir;
    // A long statement first: rendered side by side, the short ones finish before it.
    const std::vector<std::pair<std::string, std::string>> documents = {
        {"s.dat", statementFile(200)},
        {"c1.dat", dataFile("0", "0")},
        {"c2.dat", dataFile("0", "0")},
        {"t.dat", statementFile(1)}};
    std::string list;
    for (const auto& [name, content] : documents) {
        writeFile(dir / name, content);
        list += name + "\n";
    }
    writeFile(dir / "list", list);
    // The name - makes the program read the list from its standard input, which is the last
    // argument here.
    const RunResult run = runProgram({"--jobs", "2", "--batch", "-"}, dir.path(),
                                     {{"CUPS_SERVER", spooler.socket()}}, list);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<SpooledJob> jobs = spooler.jobs();
    // Fatal, because the loop takes the job at the same index as the document.
    ASSERT_EQ(jobs.size(), documents.size());
    const std::vector<std::string> lines = linesOf(run.out);
    for (std::size_t i = 0; i < documents.size(); ++i) {
        SCOPED_TRACE(documents[i].first);
        const std::string line = lineFor(lines, documents[i].first);
        EXPECT_NE(line.find("\"status\": \"done\""), std::string::npos) << line;
        // Ties the i-th document to the i-th job on the spooler by the job's id. The comma after
        // the number keeps job 1 from matching 12.
        EXPECT_NE(line.find("\"output\": \"PDF\", \"job\": " + std::to_string(jobs[i].id) + ","),
                  std::string::npos)
            << line;
        // Places 1 and 2 in the list are the certificates, 0 and 3 the statements, so a job that
        // overtook the long statement shows by its title.
        EXPECT_EQ(jobs[i].attributes.at("job-name"),
                  i == 1 || i == 2 ? kCertificateTitle : kStatementTitle);
        EXPECT_FALSE(fs::exists(dir / documents[i].first));
    }
}

TEST(BatchTest, AnInterruptedPrintedBatchSendsWhatIsOutAndKeepsTheRest) {
    PrivateSpooler spooler;
    if (!spooler.available()) {
        GTEST_SKIP() << "no private spooler here (cupsd and cups-pdf, as root)";
    }
    ASSERT_TRUE(spooler.tool("cupsdisable", "PDF"));
    TempDir dir;
    constexpr int kDocuments = 400;
    std::string list;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "c" + std::to_string(i) + ".dat";
        writeFile(dir / name, dataFile("0", "0"));
        list += name + "\n";
    }
    writeFile(dir / "list", list);
    RunningProgram program({"--jobs", "2", "--batch", "list"}, dir.path(),
                           {{"CUPS_SERVER", spooler.socket()}});
    // Until a job is on the spooler, so that the signal meets a batch that sends.
    ASSERT_TRUE(waitFor([&] { return !spooler.jobs().empty() || !program.running(); },
                        std::chrono::seconds(120)));
    // Had the program ended by itself, the signal would test nothing; its error output tells why.
    ASSERT_TRUE(program.running()) << program.finish().err;
    program.signal(SIGINT);
    // It ends soon after the signal; bounded so that a hang fails instead of stopping the run.
    const bool ended = endsWithin(program, std::chrono::seconds(20));
    const RunResult run = program.finish();
    ASSERT_TRUE(ended) << "still running 20 s after SIGINT";
    // 130 is 128 + 2, for SIGINT.
    EXPECT_EQ(run.exitStatus, 130) << run.err;

    // Read only after the program has ended, so that the number of jobs is final.
    const std::vector<SpooledJob> jobs = spooler.jobs();
    const std::vector<std::string> lines = linesOf(run.out);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kDocuments));
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "c" + std::to_string(i) + ".dat";
        // In list order: the first documents went out, the rest kept their data files.
        const bool sent = i < static_cast<int>(jobs.size());
        // The number of jobs is the cut in the list. With 7 jobs, c0 to c6 must be done and their
        // data files gone, while c7 to c399 must be not started and still have theirs.
        EXPECT_NE(lineFor(lines, name)
                      .find(sent ? "\"status\": \"done\"" : "\"status\": \"not started\""),
                  std::string::npos)
            << name;
        EXPECT_EQ(fs::exists(dir / name), !sent) << name;
    }
}

}  // namespace
}  // namespace e2e
