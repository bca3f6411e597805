// Where the documents go and what becomes of the data files when things around them go wrong:
// a PDF never replaces another document, names are the bytes they came as, a data file that
// stays is told, what is not a plain file is refused at once, a full disk or a lost results pipe
// says so, and a stop signal or a kill leaves every document either out or untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A certificate for the customer named (UTF-8).
std::string certificateFor(const std::string& customer) {
    std::vector<std::string> fields(43, "x");
    fields[0] = "1";
    fields[6] = customer;
    return dataFile("0", "0", recordLine(fields, ',', '"'));
}

// The program through the shell, for what a test cannot hand it as a file (a full device, an
// endless input), with the environment runProgram gives it. Standard error goes to dir/err.
// Returns the exit status.
int runThroughShell(const TempDir& dir, const std::string& args, const std::string& redirections) {
    const std::string folder = shellWord(dir.path().string());
    const auto status = shellOutput(
        "cd " + folder + " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM CUPS_SERVER=" +
        folder + "/no-spooler.sock XDG_CONFIG_HOME=" + folder +
        "/no-config XDG_CONFIG_DIRS=" + folder + "/no-config " + shellWord(ZEDI_PROGRAM) + " " +
        args + " " + redirections + " 2>err; echo $?");
    return status ? std::stoi(*status) : -1;
}

// ---- Who may read what is written.

// Every PDF holds a customer's personal data: for its owner alone, whatever the umask allows,
// a batch's and a single --pdf FILE alike.
TEST(OutputFileTest, ABatchsPdfsAreForTheirOwnerAlone) {
    TempDir dir;
    writeFile(dir / "c.dat", certificateFor("张三丰"));
    writeFile(dir / "d.dat", certificateFor("李四"));
    const mode_t before = ::umask(022);
    const RunResult batch =
        runProgram({"--pdf-dir", "out", "--batch", "-"}, dir.path(), {}, std::string("c.dat\n"));
    const RunResult single = runProgram({"--pdf", "d.pdf", "d.dat"}, dir.path());
    ::umask(before);
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    ASSERT_EQ(single.exitStatus, 0) << single.err;
    EXPECT_EQ(fs::status(dir / "out" / "c.pdf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(dir / "d.pdf").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// ---- A PDF is never written over another document.

TEST(OutputFileTest, ABatchNeverReplacesAPdfAlreadyThere) {
    TempDir dir;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    writeFile(dir / "a" / "c.dat", certificateFor("张三丰"));
    writeFile(dir / "b" / "c.dat", certificateFor("李四"));
    const RunResult first =
        runProgram({"--pdf-dir", "out", "--batch", "-"}, dir.path(), {}, std::string("a/c.dat\n"));
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    const std::string firstPdf = readFile(dir / "out" / "c.pdf");

    const RunResult second =
        runProgram({"--pdf-dir", "out", "--batch", "-"}, dir.path(), {}, std::string("b/c.dat\n"));
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_TRUE(has(second.out, "\"status\": \"failed\"") &&
                has(second.out, "\"error\": \"PDF file out/c.pdf already exists\""))
        << second.out;
    EXPECT_TRUE(fs::exists(dir / "b" / "c.dat"));
    EXPECT_EQ(readFile(dir / "out" / "c.pdf"), firstPdf);
    EXPECT_EQ(folderEntries(dir / "out"), std::vector<std::string>{"c.pdf"});
    const auto madeFrom = shellOutput("pdfinfo -custom " + (dir / "out" / "c.pdf").string());
    EXPECT_TRUE(has(madeFrom.value_or(""), "data_sha256")) << madeFrom.value_or("");

    // The first document's bytes again (its data file kept by a kill after its PDF was out):
    // done earlier, the PDF left as it was.
    writeFile(dir / "a" / "c.dat", certificateFor("张三丰"));
    const RunResult rerun =
        runProgram({"--pdf-dir", "out", "--batch", "-"}, dir.path(), {}, std::string("a/c.dat\n"));
    EXPECT_EQ(rerun.exitStatus, 0) << rerun.err;
    EXPECT_TRUE(has(rerun.out, "\"status\": \"done\", \"earlier\": true")) << rerun.out;
    EXPECT_FALSE(fs::exists(dir / "a" / "c.dat"));
    EXPECT_EQ(readFile(dir / "out" / "c.pdf"), firstPdf);
    // A file under the name that is no PDF at all is someone else's too.
    writeFile(dir / "out" / "x.pdf", "not a PDF");
    writeFile(dir / "a" / "x.dat", certificateFor("张三丰"));
    const RunResult other =
        runProgram({"--pdf-dir", "out", "--batch", "-"}, dir.path(), {}, std::string("a/x.dat\n"));
    EXPECT_TRUE(has(other.out, "PDF file out/x.pdf already exists")) << other.out;
    EXPECT_EQ(readFile(dir / "out" / "x.pdf"), "not a PDF");
    EXPECT_TRUE(fs::exists(dir / "a" / "x.dat"));

    // A single run's --pdf names its file itself, and replaces it as ever.
    const RunResult single = runProgram({"--pdf", "out/c.pdf", "b/c.dat"}, dir.path());
    ASSERT_EQ(single.exitStatus, 0) << single.err;
    EXPECT_TRUE(has(pdfText(dir / "out" / "c.pdf").value_or(""), "李四"));
}

TEST(OutputFileTest, TwoBatchesIntoOneFolderAtOnceEachKeepTheirOwn) {
    TempDir dir;
    constexpr int kNames = 60;
    std::string list;
    for (const char* side : {"a", "b"}) {
        fs::create_directories(dir / side);
    }
    for (int i = 0; i < kNames; ++i) {
        const std::string name = "c" + std::to_string(i) + ".dat";
        writeFile(dir / "a" / name, certificateFor("张三丰"));
        writeFile(dir / "b" / name, certificateFor("李四"));
        list += name + "\n";
    }
    writeFile(dir / "a" / "list", list);
    writeFile(dir / "b" / "list", list);
    fs::create_directories(dir / "out");
    // Each side's names are relative to its folder; the PDFs all go to one.
    const std::string out = (dir / "out").string();
    RunningProgram a({"--jobs", "2", "--pdf-dir", out, "--batch", (dir / "a" / "list").string()},
                     dir / "a");
    RunningProgram b({"--jobs", "2", "--pdf-dir", out, "--batch", (dir / "b" / "list").string()},
                     dir / "b");
    const RunResult runA = a.finish();
    const RunResult runB = b.finish();
    EXPECT_EQ(linesOf(runA.out).size() + linesOf(runB.out).size(), 2U * kNames);
    for (int i = 0; i < kNames; ++i) {
        const std::string name = "c" + std::to_string(i);
        SCOPED_TRACE(name);
        const bool aGone = !fs::exists(dir / "a" / (name + ".dat"));
        const bool bGone = !fs::exists(dir / "b" / (name + ".dat"));
        ASSERT_NE(aGone, bGone) << "exactly one side's document is out";
        const auto text = pdfText(dir / "out" / (name + ".pdf"));
        ASSERT_TRUE(text);
        EXPECT_TRUE(has(*text, aGone ? "张三丰" : "李四")) << *text;
    }
    EXPECT_EQ(folderEntries(dir / "out").size(), static_cast<std::size_t>(kNames));
}

// ---- File names are bytes.

TEST(OutputFileTest, NamesThatAreNotUtf8AreUsedAsTheirBytes) {
    TempDir dir;
    const std::string zhang = "\xd5\xc5\xc8\xfd";  // GBK names, in a UTF-8 locale
    const std::string li = "\xc0\xee\xcb\xc4";
    writeFile(dir / (zhang + ".dat"), certificateFor("张三丰"));
    writeFile(dir / (li + ".dat"), certificateFor("李四"));
    const EnvChanges utf8 = {{"LC_ALL", "C.UTF-8"}};
    const RunResult batch = runProgram({"--pdf-dir", "out", "--batch", "-"}, dir.path(), utf8,
                                       zhang + ".dat\n" + li + ".dat\n");
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    EXPECT_EQ(folderEntries(dir / "out"), (std::vector<std::string>{li + ".pdf", zhang + ".pdf"}));
    EXPECT_TRUE(has(pdfText(dir / "out" / (zhang + ".pdf")).value_or(""), "张三丰"));
    EXPECT_TRUE(has(pdfText(dir / "out" / (li + ".pdf")).value_or(""), "李四"));
    // The result lines, and only they, show replacement characters.
    EXPECT_TRUE(has(batch.out,
                    "\"output\": \"out/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                    ".pdf\""))
        << batch.out;

    writeFile(dir / "c.dat", certificateFor("张三丰"));
    const std::string pdf = "\xd5\xc5.pdf";
    const RunResult single = runProgram({"--pdf", pdf, "c.dat"}, dir.path(), utf8);
    ASSERT_EQ(single.exitStatus, 0) << single.err;
    EXPECT_TRUE(fs::exists(dir / pdf));
    EXPECT_FALSE(fs::exists(dir / "c.dat"));
}

TEST(OutputFileTest, AListLineHoldingANulByteIsRefused) {
    TempDir dir;
    writeFile(dir / "c0.dat", certificateFor("张三丰"));
    const RunResult run = runProgram({"--pdf-dir", "out", "--batch", "-"}, dir.path(), {},
                                     std::string("c0.dat\0junk\n", 12));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(has(run.out, "\"error\": \"list line 1 holds a NUL byte\"")) << run.out;
    EXPECT_TRUE(fs::exists(dir / "c0.dat"));
    EXPECT_FALSE(fs::exists(dir / "out" / "c0.pdf"));
}

// ---- Done means the data file is gone.

// /proc/version can be read and never deleted, whoever runs the test, root too.
TEST(OutputFileTest, ADocumentOutWhoseDataFileStaysIsTold) {
    TempDir dir;
    const std::string kept =
        "the document is out, but its data file could not be deleted: Operation not permitted; "
        "do not print it again";
    const RunResult single = runProgram({"--pdf", "v.pdf", "/proc/version"}, dir.path());
    EXPECT_EQ(single.exitStatus, 3);
    EXPECT_TRUE(has(single.err, kept)) << single.err;
    EXPECT_TRUE(fs::exists(dir / "v.pdf"));

    writeFile(dir / "c.dat", certificateFor("张三丰"));
    const RunResult batch = runProgram({"--pdf-dir", "out", "--batch", "-"}, dir.path(), {},
                                       std::string("c.dat\n/proc/version\n"));
    EXPECT_EQ(batch.exitStatus, 3) << batch.err;
    const std::vector<std::string> lines = linesOf(batch.out);
    ASSERT_EQ(lines.size(), 2U) << batch.out;
    for (const std::string& line : lines) {
        EXPECT_TRUE(has(line, "\"status\": \"done\"")) << line;
    }
    EXPECT_TRUE(has(batch.out, "\"error\": \"" + kept + "\"")) << batch.out;

    // A document that failed outweighs it.
    const RunResult failed = runProgram({"--pdf-dir", "out2", "--batch", "-"}, dir.path(), {},
                                        std::string("/proc/version\nmissing.dat\n"));
    EXPECT_EQ(failed.exitStatus, 1);
}

TEST(OutputFileTest, APrintedBatchRefusesAFileListedTwiceUnderAnySpelling) {
    TempDir dir;
    writeFile(dir / "c.dat", certificateFor("张三丰"));
    fs::create_directories(dir / "sub");
    const RunResult run =
        runProgram({"--batch", "-"}, dir.path(), {}, std::string("c.dat\n./c.dat\nsub/../c.dat\n"));
    EXPECT_EQ(run.exitStatus, 1);
    for (const char* spelling : {"./c.dat", "sub/../c.dat"}) {
        EXPECT_TRUE(has(run.out, "\"error\": \"data file " + std::string(spelling) +
                                     " is already listed as c.dat\""))
            << run.out;
    }
}

// ---- What is not a plain file is refused without waiting for it.

// Runs args until they end, at most 20 s (a run that opened a FIFO would wait for ever).
RunResult runBriefly(const std::vector<std::string>& args, const TempDir& dir) {
    RunningProgram program(args, dir.path());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (program.running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    program.signal(SIGKILL);
    return program.finish();
}

TEST(OutputFileTest, AFifoIsRefusedAsDataFileOrSettingsFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    writeFile(dir / "c.dat", certificateFor("张三丰"));
    const RunResult data = runBriefly({"--pdf", "x.pdf", "fifo"}, dir);
    EXPECT_EQ(data.exitStatus, 1);
    EXPECT_TRUE(has(data.err, "Cannot open file fifo: not a regular file")) << data.err;
    const RunResult config = runBriefly({"--config", "fifo", "--pdf", "x.pdf", "c.dat"}, dir);
    EXPECT_EQ(config.exitStatus, 1);
    EXPECT_TRUE(has(config.err, "settings file fifo: cannot be read: not a regular file"))
        << config.err;
    EXPECT_TRUE(fs::exists(dir / "c.dat"));
    writeFile(dir / "list", "fifo\n");
    const RunResult line = runBriefly({"--pdf-dir", "out", "--batch", "list"}, dir);
    EXPECT_EQ(line.exitStatus, 1);
    EXPECT_TRUE(has(line.out, "Cannot open file fifo: not a regular file")) << line.out;
}

TEST(OutputFileTest, AnEndlessListIsRefused) {
    TempDir dir;
    EXPECT_EQ(runThroughShell(dir, "--pdf-dir out --batch -", "< /dev/zero"), 1);
    EXPECT_TRUE(
        has(readFile(dir / "err"), "cannot read the list from standard input: larger than 1 GiB"))
        << readFile(dir / "err");
}

// ---- Write errors say why.

// A folder on a file system of a few kilobytes, in a mount namespace of the run's own: nothing to
// clean up after, whatever happens. Empty when the machine gives no such namespace.
std::string onAFullDisk(const TempDir& dir, const std::string& args) {
    const std::string folder = shellWord(dir.path().string());
    const auto output = shellOutput(
        "cd " + folder +
        " && mkdir -p small && unshare -m sh -c 'mount -t tmpfs -o size=8k tmpfs "
        "small || exit 77; env -u DISPLAY CUPS_SERVER=none XDG_CONFIG_HOME=none XDG_CONFIG_DIRS=" +
        "none " + std::string(ZEDI_PROGRAM) + " " + args + "; echo status=$?; ls -A small' 2>&1");
    return output.value_or("");
}

TEST(OutputFileTest, AFullDiskIsCalledSo) {
    TempDir dir;
    writeFile(dir / "s.dat", statementFile(30));
    const std::string single = onAFullDisk(dir, "--pdf small/s.pdf s.dat");
    if (single.empty() || has(single, "status=77") || !has(single, "status=")) {
        GTEST_SKIP() << "no private mount here: " << single;
    }
    EXPECT_TRUE(has(single, "Cannot write the PDF file small/s.pdf: No space left on device"))
        << single;
    EXPECT_TRUE(has(single, "status=1\n"));
    EXPECT_TRUE(single.ends_with("status=1\n")) << "something was left in the folder: " << single;
    EXPECT_TRUE(fs::exists(dir / "s.dat"));

    writeFile(dir / "list", "s.dat\n");
    const std::string batch = onAFullDisk(dir, "--pdf-dir small --batch list");
    EXPECT_TRUE(has(batch,
                    "\"error\": \"Cannot write the PDF file small/s.pdf: No space left on "
                    "device\""))
        << batch;
    EXPECT_TRUE(fs::exists(dir / "s.dat"));
}

// ---- Results that cannot be written are a failure.

TEST(OutputFileTest, ResultsThatCannotBeWrittenStopTheBatch) {
    TempDir dir;
    std::string list;
    for (int i = 0; i < 3; ++i) {
        writeFile(dir / ("c" + std::to_string(i) + ".dat"), certificateFor("张三丰"));
        list += "c" + std::to_string(i) + ".dat\n";
    }
    writeFile(dir / "list", list);
    EXPECT_EQ(runThroughShell(dir, "--jobs 1 --pdf-dir out --batch list", "> /dev/full"), 1);
    EXPECT_TRUE(has(readFile(dir / "err"), "cannot write the results: No space left on device"))
        << readFile(dir / "err");
    // The first document was under way and went out; none started after.
    EXPECT_FALSE(fs::exists(dir / "c0.dat"));
    EXPECT_TRUE(fs::exists(dir / "c1.dat") && fs::exists(dir / "c2.dat"));
    EXPECT_EQ(folderEntries(dir / "out"), std::vector<std::string>{"c0.pdf"});

    // A results pipe nobody reads any more: a write error too, never a silent death.
    writeFile(dir / "list", "c1.dat\n");
    const auto closed = shellOutput(
        "cd " + shellWord(dir.path().string()) +
        " && python3 -c 'import os, subprocess, sys\n"
        "r, w = os.pipe()\nos.close(r)\n"
        "print(subprocess.run(sys.argv[1:], stdout=w, stderr=subprocess.PIPE, "
        "env={\"CUPS_SERVER\": "
        "\"none\", \"XDG_CONFIG_HOME\": \"none\", \"XDG_CONFIG_DIRS\": \"none\", \"PATH\": "
        "\"/usr/bin:/bin\"}).stderr.decode())\n"
        "' " +
        shellWord(ZEDI_PROGRAM) + " --pdf-dir out --batch list; echo status=$?");
    ASSERT_TRUE(closed);
    EXPECT_TRUE(has(*closed, "cannot write the results: Broken pipe")) << *closed;

    for (const char* option : {"--help", "--version"}) {
        EXPECT_EQ(runThroughShell(dir, option, "> /dev/full"), 1) << option;
    }
}

// ---- Stop signals.

TEST(OutputFileTest, SighupEndsABatchAsSigtermDoesFromItsFirstInstruction) {
    TempDir dir;
    writeFile(dir / "c.dat", certificateFor("张三丰"));
    ASSERT_EQ(::mkfifo((dir / "list").c_str(), 0600), 0);
    RunningProgram program({"--pdf-dir", "out", "--batch", "list"}, dir.path());
    // Opening the list for writing waits until the batch has opened it for reading: the batch is
    // running then, waiting for its list, before it has had a document.
    const int list = ::open((dir / "list").c_str(), O_WRONLY);
    ASSERT_GE(list, 0);
    program.signal(SIGHUP);
    ASSERT_EQ(::write(list, "c.dat\n", 6), 6);
    ::close(list);
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 129) << run.err;
    // Its one line read is told, and not started.
    EXPECT_EQ(run.out.rfind("{\"data\": \"c.dat\", \"status\": \"not started\"", 0), 0U) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    EXPECT_TRUE(fs::exists(dir / "c.dat"));
}

// ---- Kills.

// Every list line in one state: PDF whole and data gone, or data kept and no PDF, or (a kill
// between the two) both, which a rerun finds done earlier.
TEST(OutputFileTest, AKilledPdfBatchLeavesEveryDocumentOutOrUntouched) {
    TempDir dir;
    constexpr int kDocuments = 400;
    std::string list;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "c" + std::to_string(i) + ".dat";
        writeFile(dir / name, certificateFor(i % 2 == 0 ? "张三丰" : "李四"));
        list += name + "\n";
    }
    writeFile(dir / "list", list);
    fs::create_directories(dir / "tmp");
    const EnvChanges env = {{"TMPDIR", (dir / "tmp").string()}};
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> moment(0, 1500);
    for (int round = 0; round < 4; ++round) {
        RunningProgram program({"--jobs", "2", "--pdf-dir", "out", "--batch", "list"}, dir.path(),
                               env);
        // The moment of the kill is the test's input: every moment must leave the same.
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        program.signal(SIGKILL);
        program.finish();
        EXPECT_TRUE(folderEntries(dir / "tmp").empty()) << "round " << round;
        if (!fs::exists(dir / "out")) {
            continue;
        }
        for (const std::string& name : folderEntries(dir / "out")) {
            ASSERT_TRUE(name.ends_with(".pdf")) << name;
            const std::string pdf = readFile(dir / "out" / name);
            EXPECT_TRUE(pdf.starts_with("%PDF-") && pdf.find("%%EOF") != std::string::npos)
                << name << " is not a whole PDF";
        }
    }
    // The rerun ends what the kills left; a document out whose data file stayed is done earlier.
    std::vector<int> outAndKept;
    std::string rest;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "c" + std::to_string(i);
        if (fs::exists(dir / (name + ".dat"))) {
            rest += name + ".dat\n";
            if (fs::exists(dir / "out" / (name + ".pdf"))) {
                outAndKept.push_back(i);
            }
        }
    }
    writeFile(dir / "list", rest);
    const RunResult rerun =
        runProgram({"--jobs", "2", "--pdf-dir", "out", "--batch", "list"}, dir.path(), env);
    EXPECT_EQ(rerun.exitStatus, 0) << rerun.err;
    for (int i = 0; i < kDocuments; ++i) {
        const std::string name = "c" + std::to_string(i);
        EXPECT_FALSE(fs::exists(dir / (name + ".dat"))) << name;
        EXPECT_TRUE(fs::exists(dir / "out" / (name + ".pdf"))) << name;
    }
    for (const int i : outAndKept) {
        const std::string key = "{\"data\": \"c" + std::to_string(i) +
                                ".dat\", \"status\": "
                                "\"done\", \"earlier\": true";
        EXPECT_TRUE(has(rerun.out, key)) << key;
    }
    EXPECT_TRUE(folderEntries(dir / "tmp").empty());
    EXPECT_EQ(folderEntries(dir / "out").size(), static_cast<std::size_t>(kDocuments));
}

}  // namespace
}  // namespace e2e
