// What another user of the same machine can put in the program's way: a link or a file of theirs
// at a PDF's name, a FIFO, a link to a device or a forged PDF where a batch looks for a document
// it made before, a link at the results file's name. None of it steers what the program writes,
// reads or deletes. The other user is nobody; the test runs as root, the victim.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "JobFiles.h"
#include "ProgramRun.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Lets the account nobody plant something in a folder open to both users, runs the program as root
// and checks what it wrote, refused or left alone. Tests that plant call otherUser first and skip
// where the account cannot be switched; SharedFolder and asOtherUser then set the scene. Three
// parameterised groups cover the name of a single PDF, of a batch's PDF and of the results file.
// The remaining tests need no second account: they check the modes of the program's files and how
// a batch knows its own earlier PDF by a seal.
bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The other fields are filled with x, so the customer's name stands out and can be looked for in
// the text of the finished PDF.
std::string certificateFor(const std::string& customer) {
    std::vector<std::string> fields(43, "x");
    fields[0] = "1";
    fields[6] = customer;
    return dataFile("0", "0", recordLine(fields, ',', '"'));
}

// nobody's user id, where the test can act as another user at all (as root).
std::optional<uid_t> otherUser() {
    // Three things are needed: root, since only it may switch to another account here, an account
    // named nobody, and the setpriv command. Without any one of them the result is empty and the
    // tests skip.
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || nobody == nullptr || !shellOutput("command -v setpriv")) {
        return std::nullopt;
    }
    return nobody->pw_uid;
}

// Runs command through the shell as the other user, in folder; whether it succeeded.
bool asOtherUser(const fs::path& folder, const std::string& command) {
    // Call this only after otherUser has given a value: that is what shows that the account
    // exists.
    const passwd* nobody = ::getpwnam("nobody");
    // The command is quoted as one word, because two shells read it: the outer one starts setpriv,
    // the inner one runs the command as nobody. The cd still happens as root. Without
    // --clear-groups the command would keep root's supplementary groups and might do more than
    // nobody can.
    return shellOutput("cd " + shellWord(folder.string()) +
                       " && setpriv --reuid=" + std::to_string(nobody->pw_uid) +
                       " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups sh -c " +
                       shellWord(command) + " 2>/dev/null")
        .has_value();
}

struct stat lstatOf(const fs::path& path) {
    // Starts as all zeros, so for a path that does not exist the mode stays 0 and a check with
    // S_ISREG fails. lstat describes a link itself, not the file it leads to.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// A test folder the other user may pass through, with a folder in it open to both users.
struct SharedFolder {
    // Must stay declared before shared: members are initialised in the order of declaration, and
    // shared is built from dir.
    TempDir dir;
    fs::path shared;
    explicit SharedFolder(mode_t mode) : shared(dir / "shared") {
        // Lets nobody pass through and read the outer folder but not write in it, so that planting
        // is possible only in shared.
        fs::permissions(dir.path(), fs::perms(0755));
        // The mode is set by a chmod after creation, because the umask would take bits away at
        // creation: with 022, 0777 would become 0755.
        fs::create_directory(shared);
        ::chmod(shared.c_str(), mode);
        // The victim's own file, which nothing the other user plants may reach.
        writeFile(dir / "profile", "the victim's own\n");
        ::chmod((dir / "profile").c_str(), 0644);
    }
};

// ---- --pdf: the document is a new file of the run's own, whatever stands at its name.

enum class AtTheName {
    Nothing,
    LinkToVictimsFile,
    // The target is an empty file of nobody's that anyone may write, so a document written through
    // the link would show in its size.
    LinkToOthersOpenFile,
    OthersOpenFile,
    // Mode 06777 has the set-user-ID and set-group-ID bits. A program that reused the file would
    // leave its owner, and perhaps these bits, on the document.
    OthersSetIdFile
};

// The name becomes the last part of the test's name, so it must be unique in its list and hold
// only letters, digits and underscores.
struct PdfNameCase {
    const char* name;
    mode_t folderMode;
    AtTheName planted;
};

class PdfNameTest : public testing::TestWithParam<PdfNameCase> {};

TEST_P(PdfNameTest, TheDocumentIsTheRunsOwnAndNothingElseIsTouched) {
    if (!otherUser()) {
        GTEST_SKIP() << "needs root and setpriv to act as another user";
    }
    SharedFolder folder(GetParam().folderMode);
    const fs::path& shared = folder.shared;
    const std::string profile = (folder.dir / "profile").string();
    // Whatever is planted is made by nobody, so that the entry in the folder belongs to that
    // account and not to root.
    switch (GetParam().planted) {
        case AtTheName::Nothing:
            break;
        case AtTheName::LinkToVictimsFile:
            ASSERT_TRUE(asOtherUser(shared, "ln -s " + shellWord(profile) + " out.pdf"));
            break;
        case AtTheName::LinkToOthersOpenFile:
            ASSERT_TRUE(asOtherUser(shared, "touch bait && chmod 0666 bait && ln -s bait out.pdf"));
            break;
        case AtTheName::OthersOpenFile:
            ASSERT_TRUE(asOtherUser(shared, "echo x > out.pdf && chmod 0666 out.pdf"));
            break;
        case AtTheName::OthersSetIdFile:
            ASSERT_TRUE(asOtherUser(shared, "echo x > out.pdf && chmod 06777 out.pdf"));
            break;
    }
    writeFile(folder.dir / "job.dat", certificateFor("张三丰"));
    const RunResult run = runProgram({"--pdf", "shared/out.pdf", "job.dat"}, folder.dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    // Looks at the name itself: if the planted link were still there, this would see a link and
    // S_ISREG would fail, even with a good PDF behind it.
    const struct stat pdf = lstatOf(shared / "out.pdf");
    EXPECT_TRUE(S_ISREG(pdf.st_mode));
    EXPECT_EQ(pdf.st_uid, ::geteuid());
    // The mask 07777 takes in the set-ID and sticky bits besides the permissions, so a leftover
    // 06777 would be noticed as well.
    EXPECT_EQ(pdf.st_mode & 07777, 0600U) << std::oct << (pdf.st_mode & 07777);
    EXPECT_TRUE(has(pdfText(shared / "out.pdf").value_or(""), "张三丰"));
    EXPECT_EQ(readFile(folder.dir / "profile"), "the victim's own\n");
    // Only the two cases with a link to nobody's own file make bait; there it must still be empty.
    if (fs::exists(shared / "bait")) {
        EXPECT_EQ(fs::file_size(shared / "bait"), 0U);
    }
    // Beyond the mode bits, nobody really tries to read and to append, and both must fail.
    EXPECT_FALSE(asOtherUser(shared, "cat out.pdf >/dev/null"));
    EXPECT_FALSE(asOtherUser(shared, "echo more >> out.pdf"));
}

// In a sticky folder only an entry's owner, the folder's owner or root may delete or rename it; in
// the open one below, anyone who can write there may.
constexpr mode_t kSticky = 01777;  // as /tmp
constexpr mode_t kOpen = 0777;

// The first four plantings run in both kinds of folder, the set-ID file only in the open one: nine
// tests.
INSTANTIATE_TEST_SUITE_P(
    Folders, PdfNameTest,
    testing::Values(PdfNameCase{"NothingInAStickyFolder", kSticky, AtTheName::Nothing},
                    PdfNameCase{"NothingInAnOpenFolder", kOpen, AtTheName::Nothing},
                    PdfNameCase{"LinkToVictimsFileSticky", kSticky, AtTheName::LinkToVictimsFile},
                    PdfNameCase{"LinkToVictimsFileOpen", kOpen, AtTheName::LinkToVictimsFile},
                    PdfNameCase{"LinkToOthersFileSticky", kSticky, AtTheName::LinkToOthersOpenFile},
                    PdfNameCase{"LinkToOthersFileOpen", kOpen, AtTheName::LinkToOthersOpenFile},
                    PdfNameCase{"OthersOpenFileSticky", kSticky, AtTheName::OthersOpenFile},
                    PdfNameCase{"OthersOpenFileOpen", kOpen, AtTheName::OthersOpenFile},
                    PdfNameCase{"OthersSetIdFileOpen", kOpen, AtTheName::OthersSetIdFile}),
    [](const testing::TestParamInfo<PdfNameCase>& info) { return std::string(info.param.name); });

// An office may let a group read its customers' documents; nothing wider than it says.
TEST(CustomerFileModeTest, TheSettingGivesEveryDocumentItsMode) {
    TempDir dir;
    writeFile(dir / "office.conf", "[General]\ncustomer_file_mode=0640\n");
    writeFile(dir / "job.dat", certificateFor("张三丰"));
    writeFile(dir / "c.dat", certificateFor("李四"));
    const RunResult single =
        runProgram({"--config", "office.conf", "--pdf", "out.pdf", "job.dat"}, dir.path());
    ASSERT_EQ(single.exitStatus, 0) << single.err;
    // Compared for equality, so a mode narrowed by the umask or left at the default 0600 fails
    // too.
    EXPECT_EQ(lstatOf(dir / "out.pdf").st_mode & 07777, 0640U);
    const RunResult batch =
        runProgram({"--config", "office.conf", "--pdf-dir", "pdfs", "--batch", "-"}, dir.path(), {},
                   std::string("c.dat\n"));
    ASSERT_EQ(batch.exitStatus, 0) << batch.err;
    EXPECT_EQ(lstatOf(dir / "pdfs" / "c.pdf").st_mode & 07777, 0640U);

    writeFile(dir / "wide.conf", "[General]\ncustomer_file_mode=0755\n");
    // Written anew, so that the last check, that job.dat is kept, speaks of this run whatever the
    // first one did with the file.
    writeFile(dir / "job.dat", certificateFor("张三丰"));
    const RunResult wide =
        runProgram({"--config", "wide.conf", "--pdf", "wide.pdf", "job.dat"}, dir.path());
    EXPECT_EQ(wide.exitStatus, 1);
    EXPECT_TRUE(has(wide.err, "[General] customer_file_mode: \"0755\" is not a file mode"))
        << wide.err;
    // The setting is refused before anything is written: there is no PDF, not even one with a
    // narrower mode.
    EXPECT_FALSE(fs::exists(dir / "wide.pdf"));
    EXPECT_TRUE(fs::exists(dir / "job.dat"));
}

// ---- A batch's earlier output: believed only when it proves to be the run's own.

// A one-page PDF of nobody's that says it was made from the data whose SHA-256 is digest, as
// this program's own documents say so, with seal as its seal when one is given.
std::string forgedPdf(const std::string& digest, const std::string& seal) {
    // The order matters: an object's number is its index plus one, and the references 1 0 R to 4 0
    // R count on it. The fourth is the information dictionary with the digest and, if given, the
    // seal.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
        "<< /Producer (ZediRararCY) /ZediRararCY.data_sha256 (" + digest + ")" +
            (seal.empty() ? "" : " /ZediRararCY.data_seal (" + seal + ")") + " >>"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is added, so it is the byte where the object begins. The first
        // is 9, the length of the header line with its newline.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // One more than the objects, because the table starts with the free entry 0: four objects give
    // "0 5".
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        const std::string number = std::to_string(offset);
        // An entry of the table is 20 bytes long, its offset padded with zeros to ten digits: 9
        // becomes 0000000009.
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Opening a FIFO to read waits until someone writes, and /dev/zero never ends, so looking into
// either could hold a batch up for good. The forged PDFs can be read at once and carry the right
// digest, one without a seal and one with an invented seal.
enum class AtThePdfName { Fifo, LinkToZeroDevice, ForgedPdf, ForgedPdfWithMadeUpSeal };

struct EarlierCase {
    const char* name;
    AtThePdfName planted;
};

class ForeignOutputTest : public testing::TestWithParam<EarlierCase> {};

TEST_P(ForeignOutputTest, WhatTheOtherUserPutThereFailsTheLineAtOnceAndKeepsTheData) {
    if (!otherUser()) {
        GTEST_SKIP() << "needs root and setpriv to act as another user";
    }
    SharedFolder folder(kOpen);
    const std::string data = certificateFor("张三丰");
    writeFile(folder.dir / "c.dat", data);
    // The real digest of c.dat, so that a comparison of digests alone would take the forged PDF
    // for an earlier output.
    const std::string digest =
        shellOutput("sha256sum " + shellWord((folder.dir / "c.dat").string())).value_or("");
    // sha256sum prints 64 hexadecimal digits and then the file's name; the digits are cut out
    // below. A failed command gives an empty text and stops here.
    ASSERT_GE(digest.size(), 64U);
    switch (GetParam().planted) {
        case AtThePdfName::Fifo:
            ASSERT_TRUE(asOtherUser(folder.shared, "mkfifo c.pdf"));
            break;
        case AtThePdfName::LinkToZeroDevice:
            ASSERT_TRUE(asOtherUser(folder.shared, "ln -s /dev/zero c.pdf"));
            break;
        case AtThePdfName::ForgedPdf:
        case AtThePdfName::ForgedPdfWithMadeUpSeal: {
            const std::string seal =
                GetParam().planted == AtThePdfName::ForgedPdf ? "" : std::string(64, 'a');
            // Root writes the forgery outside the shared folder and makes it readable; nobody then
            // copies it, so that c.pdf belongs to nobody.
            writeFile(folder.dir / "forged", forgedPdf(digest.substr(0, 64), seal));
            ::chmod((folder.dir / "forged").c_str(), 0644);
            ASSERT_TRUE(asOtherUser(folder.shared, "cp ../forged c.pdf"));
            break;
        }
    }
    const struct stat before = lstatOf(folder.shared / "c.pdf");
    // Started without waiting for its end, because a program that opened the FIFO or read the
    // device might never return.
    RunningProgram program({"--pdf-dir", "shared", "--batch", "-"}, folder.dir.path(), {},
                           std::string("c.dat\n"));
    // A bound for a hang only: the line fails as soon as it is reached.
    ASSERT_TRUE(endsWithin(program, std::chrono::seconds(60)));
    const RunResult run = program.finish();
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_TRUE(has(run.out, "\"status\": \"failed\"")) << run.out;
    EXPECT_FALSE(has(run.out, "\"earlier\": true")) << run.out;
    EXPECT_EQ(readFile(folder.dir / "c.dat"), data);
    const struct stat after = lstatOf(folder.shared / "c.pdf");
    // The same inode number and owner as before mean that the planted entry was not replaced by a
    // file of the program's own.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
}

INSTANTIATE_TEST_SUITE_P(
    Planted, ForeignOutputTest,
    testing::Values(EarlierCase{"Fifo", AtThePdfName::Fifo},
                    EarlierCase{"LinkToZeroDevice", AtThePdfName::LinkToZeroDevice},
                    EarlierCase{"ForgedPdf", AtThePdfName::ForgedPdf},
                    EarlierCase{"ForgedPdfWithMadeUpSeal", AtThePdfName::ForgedPdfWithMadeUpSeal}),
    [](const testing::TestParamInfo<EarlierCase>& info) { return std::string(info.param.name); });

// The run's own document, left by a run killed before the data file went, is still known.
TEST(SealedOutputTest, TheRunsOwnSealedDocumentIsDoneEarlier) {
    TempDir dir;
    const std::string data = certificateFor("张三丰");
    writeFile(dir / "c.dat", data);
    ASSERT_EQ(
        runProgram({"--pdf-dir", "out", "--batch", "-"}, dir.path(), {}, std::string("c.dat\n"))
            .exitStatus,
        0);
    const std::string properties =
        shellOutput("pdfinfo -custom " + shellWord((dir / "out" / "c.pdf").string())).value_or("");
    // First makes sure that the document carries a seal at all, so that the rerun below is a test
    // of it.
    EXPECT_TRUE(has(properties, "data_seal")) << properties;
    // With its data file back beside the finished PDF, the document looks as it would after a run
    // that stopped between the two steps.
    writeFile(dir / "c.dat", data);
    const RunResult rerun =
        runProgram({"--pdf-dir", "out", "--batch", "-"}, dir.path(), {}, std::string("c.dat\n"));
    EXPECT_EQ(rerun.exitStatus, 0) << rerun.err;
    EXPECT_TRUE(has(rerun.out, "\"earlier\": true")) << rerun.out;
    EXPECT_FALSE(fs::exists(dir / "c.dat"));

    // Another user's key seals nothing of this user's.
    writeFile(dir / "c.dat", data);
    // Another state folder stands in for another user, since the key is kept there. The PDF, its
    // owner and the data are unchanged, so only the key can turn the result from done earlier to
    // failed.
    const RunResult otherKey =
        runProgram({"--pdf-dir", "out", "--batch", "-"}, dir.path(),
                   {{"XDG_STATE_HOME", (dir / "another-state").string()}}, std::string("c.dat\n"));
    EXPECT_EQ(otherKey.exitStatus, 1) << otherKey.out;
    EXPECT_TRUE(has(otherKey.out, "PDF file out/c.pdf already exists")) << otherKey.out;
    EXPECT_EQ(readFile(dir / "c.dat"), data);
    // The state folder was not there before, so this key was made by the run just ended. Only its
    // owner may read it.
    const struct stat key = lstatOf(dir / "another-state" / "ZediRararCY" / "output.key");
    EXPECT_TRUE(S_ISREG(key.st_mode));
    EXPECT_EQ(key.st_mode & 07777, 0600U);
}

// ---- The results file: never written through a link.

enum class ResultsLink { DanglingIntoVictimsFolder, ToVictimsEmptyFile };

struct ResultsCase {
    const char* name;
    ResultsLink planted;
};

class ResultsLinkTest : public testing::TestWithParam<ResultsCase> {};

TEST_P(ResultsLinkTest, ALinkAtTheResultsNameIsRefusedAndItsTargetUntouched) {
    if (!otherUser()) {
        GTEST_SKIP() << "needs root and setpriv to act as another user";
    }
    SharedFolder folder(kOpen);
    fs::create_directory(folder.dir / "victim");
    // Nobody can look into this folder but not create anything in it, so a file named new could
    // appear there only through the program's own rights.
    fs::permissions(folder.dir / "victim", fs::perms(0755));
    writeFile(folder.dir / "victim" / "empty", "");
    // The file new is never made by the test, which leaves that link dangling: opening it with
    // permission to create would make the file. The other link leads to an existing empty file,
    // where a write would show in the size.
    const fs::path target =
        folder.dir / "victim" /
        (GetParam().planted == ResultsLink::ToVictimsEmptyFile ? "empty" : "new");
    ASSERT_TRUE(asOtherUser(folder.shared, "ln -s " + shellWord(target.string()) + " r.jsonl"));
    writeFile(folder.dir / "c.dat", certificateFor("张三丰"));
    const RunResult run =
        runProgram({"--results", "shared/r.jsonl", "--pdf-dir", "out", "--batch", "-"},
                   folder.dir.path(), {}, std::string("c.dat\n"));
    // Status 4, not the 1 of a failed document: the run stops before it takes any, so c.dat is
    // still there.
    EXPECT_EQ(run.exitStatus, 4);
    EXPECT_TRUE(has(run.err, "the results file shared/r.jsonl is a symbolic link")) << run.err;
    EXPECT_TRUE(fs::exists(folder.dir / "c.dat"));
    EXPECT_FALSE(fs::exists(folder.dir / "victim" / "new"));
    EXPECT_EQ(fs::file_size(folder.dir / "victim" / "empty"), 0U);
    // The link itself stays as well; the program does not clear it away to make room for its file.
    EXPECT_TRUE(fs::is_symlink(folder.shared / "r.jsonl"));
}

INSTANTIATE_TEST_SUITE_P(
    Links, ResultsLinkTest,
    testing::Values(ResultsCase{"DanglingIntoVictimsFolder",
                                ResultsLink::DanglingIntoVictimsFolder},
                    ResultsCase{"ToVictimsEmptyFile", ResultsLink::ToVictimsEmptyFile}),
    [](const testing::TestParamInfo<ResultsCase>& info) { return std::string(info.param.name); });

// A plain TEST, which has testing::Test as its base and not the parameterised class of the same
// name. It needs no second account and so is not skipped.
TEST(ResultsLinkTest, ANewResultsFileIsTheOwnersAlone) {
    TempDir dir;
    writeFile(dir / "c.dat", certificateFor("张三丰"));
    const RunResult run = runProgram({"--results", "r.jsonl", "--pdf-dir", "out", "--batch", "-"},
                                     dir.path(), {}, std::string("c.dat\n"));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(lstatOf(dir / "r.jsonl").st_mode & 07777, 0600U);
}

}  // namespace
}  // namespace e2e
