// The archive folder: copies on disk before they are named, named without replacing anything,
// gone when never named.
#include "office/ArchiveFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "office/JobError.h"

namespace zedi {
namespace {

namespace fs = std::filesystem;

class ArchiveFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "archive-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    static std::vector<std::string> entries(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string contentOf(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const fs::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    fs::path root_;
};

std::tm noon() {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 4;
    time.tm_hour = 12;
    return time;
}

TEST_F(ArchiveFolderTest, MadeWithItsParentsAndACopyAppearsOnlyWhenNamed) {
    const fs::path dir = root_ / "a" / "b";
    const ArchiveFolder folder = ArchiveFolder::open(dir.string(), "--archive-dir", "certificate");
    {
        StagedArchiveCopy copy = folder.stage("%PDF-1.4 one", "certificate", u"88/01");
        EXPECT_TRUE(entries(dir).empty());  // on disk, but under no name yet
        const std::string path = copy.name(noon());
        EXPECT_EQ(path, (dir / "certificate-88_01-20260304-120000.pdf").string());
        EXPECT_EQ(contentOf(path), "%PDF-1.4 one");
    }
    {
        // A printing that fails never names its copy: nothing is left.
        StagedArchiveCopy discarded = folder.stage("%PDF-1.4 two", "certificate", u"88/01");
    }
    EXPECT_EQ(entries(dir), std::vector<std::string>{"certificate-88_01-20260304-120000.pdf"});
}

// A copy holds a customer's personal data: its owner alone reads it, whatever the umask allows.
TEST_F(ArchiveFolderTest, ACopyIsForItsOwnerAlone) {
    const mode_t before = ::umask(022);
    const ArchiveFolder folder =
        ArchiveFolder::open(root_.string(), "--archive-dir", "certificate");
    StagedArchiveCopy copy = folder.stage("%PDF-1.4 one", "statement", u"1");
    const std::string path = copy.name(noon());
    ::umask(before);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600U);
}

TEST_F(ArchiveFolderTest, ATakenNameIsNeverWrittenOverTheNextNumberIsTaken) {
    const ArchiveFolder folder =
        ArchiveFolder::open(root_.string(), "--archive-dir", "certificate");
    write(root_ / "statement-7-20260304-120000.pdf", "older");
    write(root_ / "statement-7-20260304-120000-2.pdf", "older 2");
    StagedArchiveCopy copy = folder.stage("newer", "statement", u"7");
    EXPECT_EQ(copy.name(noon()), (root_ / "statement-7-20260304-120000-3.pdf").string());
    EXPECT_EQ(contentOf(root_ / "statement-7-20260304-120000.pdf"), "older");
    EXPECT_EQ(contentOf(root_ / "statement-7-20260304-120000-2.pdf"), "older 2");
    EXPECT_EQ(contentOf(root_ / "statement-7-20260304-120000-3.pdf"), "newer");
    // Two copies of one account in one second.
    StagedArchiveCopy again = folder.stage("newest", "statement", u"7");
    EXPECT_EQ(again.name(noon()), (root_ / "statement-7-20260304-120000-4.pdf").string());
}

TEST_F(ArchiveFolderTest, AnAccountTooLongForTheFolderIsNamedWithinItsLimit) {
    const ArchiveFolder folder =
        ArchiveFolder::open(root_.string(), "--archive-dir", "certificate");
    const auto limit = static_cast<std::size_t>(::pathconf(root_.c_str(), _PC_NAME_MAX));
    for (const std::u16string& account :
         {std::u16string(300, u'8'), std::u16string(1000, u'账'), std::u16string(224, u'8')}) {
        StagedArchiveCopy copy = folder.stage("long", "certificate", account);
        const fs::path path = copy.name(noon());
        EXPECT_EQ(path.parent_path(), root_);
        EXPECT_LE(path.filename().string().size(), limit);
        EXPECT_EQ(contentOf(path), "long");
    }
    EXPECT_EQ(entries(root_).size(), 3U);
}

TEST_F(ArchiveFolderTest, ACopyIsNamedOnce) {
    const ArchiveFolder folder =
        ArchiveFolder::open(root_.string(), "--archive-dir", "certificate");
    StagedArchiveCopy copy = folder.stage("x", "statement", u"");
    EXPECT_EQ(copy.name(noon()), (root_ / "statement-unknown-20260304-120000.pdf").string());
    EXPECT_THROW(copy.name(noon()), JobError);
    EXPECT_EQ(entries(root_).size(), 1U);
}

TEST_F(ArchiveFolderTest, AFileInThePlaceOfTheFolderIsRefusedNamingTheSetting) {
    write(root_ / "plain", "not a folder");
    for (const fs::path& path : {root_ / "plain", root_ / "plain" / "below"}) {
        try {
            ArchiveFolder::open(path.string(), "archive_dir in [General] of settings file x.conf",
                                "certificate");
            ADD_FAILURE() << path << " was taken as a folder";
        } catch (const JobError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "cannot use the archive folder " + path.string() +
                          " (archive_dir in [General] of settings file x.conf): not a folder");
        }
    }
    EXPECT_EQ(contentOf(root_ / "plain"), "not a folder");
}

TEST_F(ArchiveFolderTest, AFolderThatTakesNoFileIsRefusedWhenOpened) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder";
    }
    const fs::path dir = root_ / "locked";
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 0555);
    EXPECT_THROW(ArchiveFolder::open(dir.string(), "--archive-dir", "certificate"), JobError);
    ::chmod(dir.c_str(), 0755);
}

}  // namespace
}  // namespace zedi
